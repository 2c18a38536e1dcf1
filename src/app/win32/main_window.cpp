#include "app/win32/main_window.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/window_scale.h"
#include "platform/win32/chart_widget.h"
#include "platform/win32/dpi.h"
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

// A font of the table at `dpi`, from the window's set: the default GUI font is the system's
// own. A face the table leaves to the system may draw wider than the one the table was drawn
// with (on a Chinese Windows that is SimSun, whose Latin letters are half-width; wine gives
// Liberation Sans, in which "COM" is 45 px of its label's 40): such a font is made narrower, its
// height kept, until each text the table sets in it fits its control at `dpi`.
HFONT tableFont(platform::win32::FontSet& fonts, const FontSpec& wanted, int dpi) {
    if (wanted.isDefaultGui()) {
        return fonts.defaultGuiFont(dpi);
    }
    std::vector<platform::win32::TextToFit> mustFit;
    if (wanted.face.empty()) {
        for (const ControlLayout& row : windowControls()) {
            if (row.font.face == wanted.face && row.font.pixelHeight == wanted.pixelHeight &&
                row.font.weight == wanted.weight && !row.text.empty()) {
                mustFit.push_back({std::string(row.text), scaledRect(row.rect, dpi).width});
            }
        }
    }
    return fonts.font(wanted.face, scaledFont(wanted, dpi).pixelHeight, wanted.weight,
                      std::move(mustFit));
}

// The form's control of a row that is not a label.
template <class Control>
Control& modelOf(MainForm& form, const ControlLayout& layout) {
    return form.*std::get<Control MainForm::*>(layout.member);
}

template <class View, class Control>
std::unique_ptr<platform::win32::ControlView> viewOf(HWND child, const ControlLayout& layout,
                                                     MainForm& form) {
    return std::make_unique<View>(child, modelOf<Control>(form, layout));
}

// A kind's own styles for a row, beside those every child has.
struct KindStyles {
    DWORD style = 0;
    DWORD exStyle = 0;
};

// How a kind of control is made: its window class, its styles for a row, and the view that
// binds the child to its model control (none for a label, which the form does not hold, and for
// the chart, whose view the window keeps apart). Timers and the serial port have no row: no
// window.
struct ControlMaker {
    ControlKind kind;
    const wchar_t* className;
    KindStyles (*styles)(const ControlLayout& layout, MainForm& form);
    std::unique_ptr<platform::win32::ControlView> (*view)(HWND child, const ControlLayout& layout,
                                                          MainForm& form);
};

const ControlMaker kControlMakers[] = {
    {ControlKind::Label, L"STATIC",
     [](const ControlLayout& layout, MainForm&) {
         return KindStyles{alignStyle(layout.align) | SS_NOPREFIX | SS_CENTERIMAGE};
     },
     nullptr},
    {ControlKind::EditBox, L"EDIT",
     [](const ControlLayout& layout, MainForm& form) {
         const DWORD readOnly =
             modelOf<platform::EditBox>(form, layout).acceptsTyping() ? 0 : ES_READONLY;
         return KindStyles{alignStyle(layout.align) | ES_AUTOHSCROLL | readOnly,
                           layout.border ? static_cast<DWORD>(WS_EX_CLIENTEDGE) : 0};
     },
     &viewOf<platform::win32::EditBoxView, platform::EditBox>},
    {ControlKind::ComboBox, L"COMBOBOX",
     [](const ControlLayout&, MainForm&) { return KindStyles{CBS_DROPDOWNLIST | WS_VSCROLL}; },
     &viewOf<platform::win32::ComboBoxView, platform::ComboBox>},
    {ControlKind::CheckBox, L"BUTTON",
     [](const ControlLayout&, MainForm&) { return KindStyles{BS_AUTOCHECKBOX}; },
     &viewOf<platform::win32::CheckBoxView, platform::CheckBox>},
    {ControlKind::RadioBox, L"BUTTON",
     [](const ControlLayout& layout, MainForm&) {
         // The range buttons are one group: the first of them starts it.
         const bool first = layout.member == FormMember{&MainForm::单选框2};
         return KindStyles{BS_AUTORADIOBUTTON | (first ? static_cast<DWORD>(WS_GROUP) : 0)};
     },
     &viewOf<platform::win32::RadioBoxView, platform::RadioBox>},
    {ControlKind::Button, L"BUTTON",
     [](const ControlLayout&, MainForm&) { return KindStyles{BS_PUSHBUTTON}; },
     &viewOf<platform::win32::ButtonView, platform::Button>},
    {ControlKind::ShapeBox, L"STATIC",
     [](const ControlLayout&, MainForm&) { return KindStyles{SS_OWNERDRAW}; },
     &viewOf<platform::win32::ShapeBoxView, platform::ShapeBox>},
    {ControlKind::LineChart, platform::win32::kChartClassName,
     // Ends the radio group above it.
     [](const ControlLayout&, MainForm&) { return KindStyles{WS_GROUP}; }, nullptr},
};

// The maker of a kind, or nullptr for a kind that has no window.
const ControlMaker* makerOf(ControlKind kind) {
    for (const ControlMaker& maker : kControlMakers) {
        if (maker.kind == kind) {
            return &maker;
        }
    }
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(MainForm& form) : form_(form), texts_(form) {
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
    platform::win32::registerChartClass();

    // Made at the system DPI, which is the primary monitor's; per monitor, the window then has
    // the DPI of the monitor it went on.
    dpi_ = platform::win32::systemDpi();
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
    if (const int onMonitor = platform::win32::windowDpi(window_); onMonitor != dpi_) {
        dpi_ = onMonitor;
        size = outerSize(dpi_);
        at = centred(size);
        ::SetWindowPos(window_, nullptr, at.x, at.y, size.cx, size.cy,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.defaultGuiFont(dpi_)),
                   FALSE);
    white_.reset(::CreateSolidBrush(RGB(255, 255, 255)));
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
}

void MainWindow::makeControl(const ControlLayout& layout, int id) {
    const ControlKind kind = layout.kind();
    const ControlMaker* maker = makerOf(kind);
    if (maker == nullptr) {
        return;
    }
    const KindStyles own = maker->styles(layout, form_);
    // Siblings overlap (the labels of the range buttons): the upper one in z-order wins.
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (layout.shown ? WS_VISIBLE : 0) |
                        (layout.tabStop ? WS_TABSTOP : 0) | own.style;
    const std::wstring text = platform::win32::widen(layout.text);
    const auto [rect, font] = placement(layout);
    HWND child = ::CreateWindowExW(own.exStyle, maker->className, text.c_str(), style, rect.left,
                                   rect.top, rect.width, rect.height, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr) {
        throw std::runtime_error("cannot create the control " + std::string(layout.name));
    }
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (kind == ControlKind::LineChart) {
        chart_ = std::make_unique<platform::win32::ChartWidget>(
            child, modelOf<platform::LineChart>(form_, layout));
        chart_->setDpi(dpi_);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    rows_.emplace(child, &layout);
    byName_.emplace(std::string(layout.name), child);
    if (maker->view != nullptr) {
        views_.emplace(child, maker->view(child, layout, form_));
    }
    // After the items: adding them sets the item heights afresh.
    if (kind == ControlKind::ComboBox) {
        fitComboBox(child, scaledRect(layout.rect, dpi_).height);
    }
}

SIZE MainWindow::outerSize(int dpi) {
    const RECT outer = platform::win32::outerRect(
        scaledLength(kClientWidth, dpi), scaledLength(kClientHeight, dpi), kWindowStyle, 0, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

MainWindow::Placement MainWindow::placement(const ControlLayout& layout) {
    Placement at{scaledRect(layout.rect, dpi_), tableFont(fonts_, layout.font, dpi_)};
    if (layout.kind() == ControlKind::EditBox) {
        // The system's edit box is never lower than its text plus the 3-D edges.
        at.rect.height = editBoxHeight(at.rect.height, platform::win32::textHeight(at.font));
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
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.defaultGuiFont(dpi_)),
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
                if (const auto* lamp =
                        dynamic_cast<const platform::win32::ShapeBoxView*>(found->second.get())) {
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
    ::SetTextColor(dc, texts_.textColor(layout).value_or(::GetSysColor(COLOR_WINDOWTEXT)));
    switch (layout.background) {
        case Background::White:
            ::SetBkColor(dc, RGB(255, 255, 255));
            return white_.get();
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
    const auto found = rows_.find(control);
    return found == rows_.end() ? std::string() : texts_.tip(found->second->member);
}

void MainWindow::setLogPathDescriber(std::function<std::string()> logPath) {
    texts_.setLogPath(std::move(logPath));
    updateRecordBox();
}

void MainWindow::setLogStatus(history::LogStatus& status) {
    texts_.setLogStatus(status);
    logSubscription_ = status.changed.subscribe([this] { updateRecordBox(); });
    updateRecordBox();
}

void MainWindow::setLinkDescriber(std::function<std::string()> describe) {
    texts_.setLink(std::move(describe));
}

// A red caption while lines are lost.
void MainWindow::updateRecordBox() {
    ::InvalidateRect(control(findControl(&MainForm::记录数据选择框)->name), nullptr, TRUE);
}

}  // namespace pemvora::app::win32
