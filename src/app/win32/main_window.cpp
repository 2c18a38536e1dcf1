#include "app/win32/main_window.h"

#include <commctrl.h>

#include <stdexcept>

#include "app/win32/chart_view.h"
#include "app/win32/dpi.h"
#include "app/window_scale.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

// The class scripts and tools find the window by, as the Qt window's object name.
constexpr const wchar_t* kClassName = L"WTWindow";
constexpr const wchar_t* kIconName = L"DEFAULT_ICON";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// How far a combo box's list drops below its box: all twenty port numbers.
constexpr int kDroppedListHeight = 20 * 16;
// The widest a tooltip grows before its text wraps.
constexpr int kTipWidth = 600;

// An edit box's alignment styles have the values of a static's.
static_assert(ES_LEFT == SS_LEFT && ES_CENTER == SS_CENTER && ES_RIGHT == SS_RIGHT);
DWORD alignStyle(Align align) {
    switch (align) {
        case Align::Centre:
            return SS_CENTER;
        case Align::Right:
            return SS_RIGHT;
        case Align::Left:
            break;
    }
    return SS_LEFT;
}

// The program's icon (the resource DEFAULT_ICON) at the size of two system metrics; nullptr
// when the program carries none. Shared: the system frees it with the program.
HICON loadIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
    return static_cast<HICON>(::LoadImageW(instance, kIconName, IMAGE_ICON,
                                           ::GetSystemMetrics(widthMetric),
                                           ::GetSystemMetrics(heightMetric), LR_SHARED));
}

}  // namespace

MainWindow::MainWindow(MainForm& form) : form_(form) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&common);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindow::procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The icon's own pictures at the system's two icon sizes: the small one is drawn for 16 px,
    // not the large one shrunk.
    windowClass.hIcon = loadIcon(instance, SM_CXICON, SM_CYICON);
    windowClass.hIconSm = loadIcon(instance, SM_CXSMICON, SM_CYSMICON);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("cannot register the window class " +
                                 platform::win32::lastWindowsError().message());
    }
    registerChartClass();

    // Made at the system DPI, which is the primary monitor's; per monitor, the window then has
    // the DPI of the monitor it went on.
    dpi_ = systemDpi();
    SIZE size = outerSize(dpi_);
    // Centred on the screen by the table's rule, for the window's own outer size.
    const auto centred = [](SIZE outer) {
        return centredPosition(::GetSystemMetrics(SM_CXSCREEN) + (outer.cx - kOuterWidth),
                               ::GetSystemMetrics(SM_CYSCREEN) + (outer.cy - kOuterHeight));
    };
    Point at = centred(size);
    window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kClassName,
                                platform::win32::widen(kWindowTitle).c_str(), kWindowStyle, at.x,
                                at.y, size.cx, size.cy, nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
        // The class is ours and registered: what fails here is the desktop the window would go
        // on (under wine: no X display; it does not say so but "resource data not found").
        throw NoDisplayError("cannot show the window, there is no display to show it on (" +
                             platform::win32::lastWindowsError().message() + ")");
    }
    if (const int onMonitor = windowDpi(window_); onMonitor != dpi_) {
        dpi_ = onMonitor;
        size = outerSize(dpi_);
        at = centred(size);
        ::SetWindowPos(window_, nullptr, at.x, at.y, size.cx, size.cy,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.font(FontSpec{}, dpi_)),
                   FALSE);
    white_ = ::CreateSolidBrush(RGB(255, 255, 255));
    tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                              nullptr, instance, nullptr);
    ::SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, scaledLength(kTipWidth, dpi_));

    // A child made later goes below those made before it: the table's order is the z-order.
    const auto controls = windowControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        makeControl(controls[i], kFirstControlId + static_cast<int>(i));
    }
    addTip(control(findControl(&MainForm::记录数据选择框)->name));
    addTip(control(findControl(&MainForm::外形框1)->name));
}

MainWindow::~MainWindow() {
    views_.clear();
    chart_.reset();
    if (window_ != nullptr && ::IsWindow(window_) != FALSE) {
        ::DestroyWindow(window_);
    }
    ::DeleteObject(white_);
}

void MainWindow::makeControl(const ControlLayout& layout, int id) {
    const ControlKind kind = layout.kind();
    if (kind == ControlKind::Timer || kind == ControlKind::SerialPort) {
        return;
    }
    const wchar_t* className = L"STATIC";
    // Siblings overlap (the labels of the range buttons): the upper one in z-order wins.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (layout.shown ? WS_VISIBLE : 0) |
                  (layout.tabStop ? WS_TABSTOP : 0);
    DWORD exStyle = 0;
    switch (kind) {
        case ControlKind::Label:
            style |= alignStyle(layout.align) | SS_NOPREFIX | SS_CENTERIMAGE;
            break;
        case ControlKind::EditBox: {
            className = L"EDIT";
            style |= alignStyle(layout.align) | ES_AUTOHSCROLL;
            if (!model<platform::EditBox>(layout).acceptsTyping()) {
                style |= ES_READONLY;
            }
            exStyle |= layout.border ? WS_EX_CLIENTEDGE : 0;
            break;
        }
        case ControlKind::ComboBox:
            className = L"COMBOBOX";
            style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            break;
        case ControlKind::CheckBox:
            className = L"BUTTON";
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::RadioBox:
            className = L"BUTTON";
            style |= BS_AUTORADIOBUTTON;
            // The range buttons are one group: the first of them starts it.
            if (layout.member == FormMember{&MainForm::单选框2}) {
                style |= WS_GROUP;
            }
            break;
        case ControlKind::Button:
            className = L"BUTTON";
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::ShapeBox:
            style |= SS_OWNERDRAW;
            break;
        case ControlKind::LineChart:
            className = kChartClassName;
            style |= WS_GROUP;  // ends the radio group above it
            break;
        case ControlKind::Timer:
        case ControlKind::SerialPort:
            return;
    }
    const std::wstring text = platform::win32::widen(layout.text);
    const auto [rect, font] = placement(layout);
    HWND child =
        ::CreateWindowExW(exStyle, className, text.c_str(), style, rect.left, rect.top, rect.width,
                          rect.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          ::GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr) {
        throw std::runtime_error("cannot create the control " + std::string(layout.name));
    }
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (kind == ControlKind::LineChart) {
        chart_ = std::make_unique<ChartView>(child, model<platform::LineChart>(layout));
        chart_->setDpi(dpi_);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    rows_.emplace(child, &layout);
    byName_.emplace(std::string(layout.name), child);
    std::unique_ptr<ControlView> view;
    switch (kind) {
        case ControlKind::EditBox:
            view = std::make_unique<EditBoxView>(child, model<platform::EditBox>(layout));
            break;
        case ControlKind::ComboBox:
            view = std::make_unique<ComboBoxView>(child, model<platform::ComboBox>(layout));
            break;
        case ControlKind::CheckBox:
            view = std::make_unique<CheckBoxView>(child, model<platform::CheckBox>(layout));
            break;
        case ControlKind::RadioBox:
            view = std::make_unique<RadioBoxView>(child, model<platform::RadioBox>(layout));
            break;
        case ControlKind::Button:
            view = std::make_unique<ButtonView>(child, model<platform::Button>(layout));
            break;
        case ControlKind::ShapeBox:
            view = std::make_unique<ShapeBoxView>(child, model<platform::ShapeBox>(layout));
            break;
        default:
            break;
    }
    if (view) {
        views_.emplace(child, std::move(view));
    }
    // After the items: adding them sets the item heights afresh.
    if (kind == ControlKind::ComboBox) {
        fitComboBox(child, scaledRect(layout.rect, dpi_).height);
    }
}

SIZE MainWindow::outerSize(int dpi) {
    const RECT outer = outerRect(scaledLength(kClientWidth, dpi), scaledLength(kClientHeight, dpi),
                                 kWindowStyle, 0, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

MainWindow::Placement MainWindow::placement(const ControlLayout& layout) {
    Placement at{scaledRect(layout.rect, dpi_), fonts_.font(layout.font, dpi_)};
    if (layout.kind() == ControlKind::EditBox) {
        // The system's edit box is never lower than its text plus the 3-D edges.
        at.rect.height = editBoxHeight(at.rect.height, textHeight(at.font));
    } else if (layout.kind() == ControlKind::ComboBox) {
        // A combo box's window includes its dropped list.
        at.rect.height += scaledLength(kDroppedListHeight, dpi_);
    }
    return at;
}

void MainWindow::fitComboBox(HWND box, int height) {
    // The closed box as high as the layout stores it: its height is the selection field's item
    // height plus edges of the system's own, so the item height is corrected by what the box
    // turned out.
    auto asked =
        static_cast<int>(::SendMessageW(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT closed{};
        ::GetWindowRect(box, &closed);
        const int excess = static_cast<int>(closed.bottom - closed.top) - height;
        if (excess == 0) {
            break;
        }
        asked -= excess;
        ::SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), asked);
    }
}

void MainWindow::changeDpi(int dpi, const RECT& suggested) {
    dpi_ = dpi;
    ::SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                   suggested.right - suggested.left, suggested.bottom - suggested.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.font(FontSpec{}, dpi_)),
                   FALSE);
    ::SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, scaledLength(kTipWidth, dpi_));
    for (const auto& [child, layout] : rows_) {
        const auto [rect, font] = placement(*layout);
        // The font first: a combo box sizes its closed box by the font's height.
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        ::SetWindowPos(child, nullptr, rect.left, rect.top, rect.width, rect.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        if (layout->kind() == ControlKind::ComboBox) {
            fitComboBox(child, scaledRect(layout->rect, dpi_).height);
        }
    }
    if (chart_) {
        chart_->setDpi(dpi_);
    }
}

HWND MainWindow::control(std::string_view name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<MainWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const WORD id = LOWORD(wParam);
            if (id == IDCANCEL) {  // Esc, through IsDialogMessage
                ::PostMessageW(window_, WM_CLOSE, 0, 0);
                return 0;
            }
            const auto found = views_.find(reinterpret_cast<HWND>(lParam));
            if (found != views_.end()) {
                found->second->command(HIWORD(wParam));
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            if (HBRUSH brush =
                    colour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam))) {
                return reinterpret_cast<LRESULT>(brush);
            }
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            const auto found = views_.find(item->hwndItem);
            if (found != views_.end()) {
                if (const auto* lamp = dynamic_cast<const ShapeBoxView*>(found->second.get())) {
                    lamp->paint(*item);
                    return TRUE;
                }
            }
            break;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->hwndFrom == tips_ && header->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                tipBuffer_ =
                    platform::win32::widen(tipText(reinterpret_cast<HWND>(info->hdr.idFrom)));
                info->lpszText = tipBuffer_.data();
                return 0;
            }
            break;
        }
        case WM_DPICHANGED:
            // Both words hold the same DPI; the rectangle is the window's at it.
            changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_CLOSE:
            if (onClose_) {
                onClose_();
            }
            ::DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

HBRUSH MainWindow::colour(HWND child, HDC dc) {
    const auto found = rows_.find(child);
    if (found == rows_.end()) {
        return nullptr;
    }
    const ControlLayout& layout = *found->second;
    COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
    if (layout.textColor) {
        text = *layout.textColor;
    }
    if (layout.member == FormMember{&MainForm::记录数据选择框} && logStatus_ != nullptr &&
        logStatus_->losing()) {
        text = platform::kRed;
    }
    ::SetTextColor(dc, text);
    switch (layout.background) {
        case Background::White:
            ::SetBkColor(dc, RGB(255, 255, 255));
            return white_;
        case Background::ButtonFace:
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            return ::GetSysColorBrush(COLOR_BTNFACE);
        case Background::System:
            break;
    }
    return nullptr;
}

void MainWindow::moveFocus(bool backwards) {
    const auto order = tabOrder();
    HWND focus = ::GetFocus();
    // The focus may sit in a child of a control (a combo box's edit part).
    while (focus != nullptr && !rows_.contains(focus)) {
        focus = ::GetParent(focus);
    }
    std::size_t at = order.size() - 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (focus != nullptr && rows_.at(focus) == order[i]) {
            at = i;
        }
    }
    for (std::size_t step = 1; step <= order.size(); ++step) {
        const std::size_t next =
            backwards ? (at + order.size() - step) % order.size() : (at + step) % order.size();
        HWND target = control(order[next]->name);
        if (target != nullptr && ::IsWindowVisible(target) != FALSE &&
            ::IsWindowEnabled(target) != FALSE) {
            ::SetFocus(target);
            if (order[next]->kind() == ControlKind::EditBox) {
                ::SendMessageW(target, EM_SETSEL, 0, -1);
            }
            return;
        }
    }
}

bool MainWindow::handleKey(MSG& message) {
    if (chart_) {
        chart_->cancelTipOn(message);
    }
    if (message.hwnd != window_ && ::IsChild(window_, message.hwnd) == FALSE) {
        return false;
    }
    // Tab follows the table's tab order, which is not the z-order IsDialogMessage would walk.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
        moveFocus(::GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (message.message == WM_CHAR && message.wParam == L'\t') {
        return true;
    }
    return ::IsDialogMessageW(window_, &message) != FALSE;
}

int MainWindow::runMessageLoop(MainWindow& window) {
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!window.handleKey(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

void MainWindow::addTip(HWND control) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // Asked each time the tip shows (TTN_GETDISPINFOW): the log's name changes with the date.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string MainWindow::tipText(HWND control) const {
    if (control == this->control(findControl(&MainForm::记录数据选择框)->name)) {
        std::string tip = logPath_ ? logPath_() : std::string();
        if (logStatus_ != nullptr && logStatus_->losing()) {
            tip = logStatus_->lossText() + (tip.empty() ? "" : "\n" + tip);
        }
        return tip;
    }
    // The lamp, red while the port has failed, tells why.
    if (control == this->control(findControl(&MainForm::外形框1)->name) &&
        form_.端口1.state() == platform::SerialPort::State::Failed) {
        return form_.端口1.failureReason();
    }
    return {};
}

void MainWindow::setLogPathDescriber(std::function<std::string()> logPath) {
    logPath_ = std::move(logPath);
    updateRecordBox();
}

void MainWindow::setLogStatus(history::LogStatus& status) {
    logStatus_ = &status;
    logSubscription_ = status.changed.subscribe([this] { updateRecordBox(); });
    updateRecordBox();
}

// A red caption while lines are lost.
void MainWindow::updateRecordBox() {
    ::InvalidateRect(control(findControl(&MainForm::记录数据选择框)->name), nullptr, TRUE);
}

}  // namespace pemvora::app::win32
