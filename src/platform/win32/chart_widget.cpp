/*
 * Draws a line chart with GDI in a window and shows a tracking tooltip for the marker the pointer
 * rests on. The window procedure finds its widget through GWLP_USERDATA, which the constructor
 * sets and the destructor clears. A paint copies a kept bitmap of the scale, redrawn only when its
 * key changes, and draws the curves over the copy. The plot rectangle found while drawing the
 * scale then places the curves, the marker test and the tip, so the tip logic depends on an
 * earlier paint. Two window timers carry a tip from resting pointer to shown to hidden.
 */
#include "platform/win32/chart_widget.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/scaled_length.h"
#include "platform/win32/wide_text.h"

namespace pemvora::platform::win32 {
namespace {

// The point tip's timers, on the chart's window.
constexpr UINT_PTR kTipDelayTimer = 1;
constexpr UINT_PTR kTipExpiryTimer = 2;
constexpr int kTipMaxWidth = 600;  // px; a longer tip breaks into lines

// Starts from the rounded plot rectangle, so the curves and the marker test use the same edges as
// the axes on screen.
platform::PlotArea plotAreaOf(const RECT& plot) {
    return {static_cast<double>(plot.left), static_cast<double>(plot.top),
            static_cast<double>(plot.right), static_cast<double>(plot.bottom)};
}

// GDI counts UTF-16 units, so the length passed is that of the widened text, not of the UTF-8 one.
// A failed measurement gives 0, because `size` starts zeroed.
int textWidth(HDC dc, const std::string& text) {
    const std::wstring wide = widen(text);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
}

// DT_SINGLELINE is also what makes the DT_VCENTER and DT_BOTTOM of formatOf() work. DT_NOPREFIX
// keeps an '&' in a title as it is, and DT_NOCLIP lets a text run past its box instead of being
// cut.
void drawText(HDC dc, const std::string& text, RECT box, UINT format) {
    std::wstring wide = widen(text);
    ::DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), &box,
                format | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

int lineHeight(HDC dc) {
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    return static_cast<int>(metrics.tmHeight);
}

// The chart's texts measured in the font selected into `dc`.
platform::ChartTextMetrics metricsOf(HDC dc) {
    // The lambda keeps only the DC handle: use the metrics while that DC lives and still has the
    // font selected, as both callers do within one scene call.
    return {lineHeight(dc), [dc](const std::string& text) { return textWidth(dc, text); }};
}

// The scene's places on whole pixels, as GDI takes them.
int whole(double place) {
    // Rounds to the nearest pixel, halves away from zero: 2.5 gives 3, where a plain cast would
    // give 2.
    return static_cast<int>(std::lround(place));
}

RECT rectOf(const platform::ChartBox& box) {
    // Rounds the two edges rather than the size, so boxes that share an edge still meet. With x
    // 10.4 and width 5.4 the edges are 10 and 16, six pixels wide, although the width alone would
    // round to 5.
    return {whole(box.x), whole(box.y), whole(box.x + box.width), whole(box.y + box.height)};
}

UINT formatOf(const platform::ChartText& text) {
    UINT format = 0;
    switch (text.horizontal) {
        case platform::ChartAlign::Start:
            format |= DT_LEFT;
            break;
        case platform::ChartAlign::Centre:
            format |= DT_CENTER;
            break;
        case platform::ChartAlign::End:
            format |= DT_RIGHT;
            break;
    }
    switch (text.vertical) {
        case platform::ChartAlign::Start:
            format |= DT_TOP;
            break;
        case platform::ChartAlign::Centre:
            format |= DT_VCENTER;
            break;
        case platform::ChartAlign::End:
            format |= DT_BOTTOM;
            break;
    }
    return format;
}

void drawText(HDC dc, const platform::ChartText& text) {
    drawText(dc, text.text, rectOf(text.box), formatOf(text));
}

// FillRect leaves out the right column and the bottom row: a box from 10 to 14 colours pixels 10
// to 13.
void fill(HDC dc, const RECT& box, COLORREF colour) {
    const Brush brush(::CreateSolidBrush(colour));
    ::FillRect(dc, &box, brush.get());
}

// Uses the pen selected into `dc`. LineTo leaves out the end point itself, so the start is the end
// that is sure to be painted.
void line(HDC dc, int x0, int y0, int x1, int y1) {
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
}

// A memory DC holding `bitmap`, with the chart's font, given back when it goes.
class MemoryDc {
public:
    // Keeps the objects the new DC came with, since they must be selected again before it is
    // deleted. A bitmap can be in only one DC at a time, so no other MemoryDc may hold `bitmap`
    // now.
    MemoryDc(HDC like, HBITMAP bitmap, HFONT font)
        : dc_(::CreateCompatibleDC(like)),
          oldBitmap_(::SelectObject(dc_, bitmap)),
          oldFont_(::SelectObject(dc_, font)) {}
    // Putting the old bitmap back frees the chart's one, which can then be selected into another
    // DC or deleted.
    ~MemoryDc() {
        ::SelectObject(dc_, oldFont_);
        ::SelectObject(dc_, oldBitmap_);
        ::DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    [[nodiscard]] HDC dc() const { return dc_; }

private:
    // Must stay the first member: members are initialised in declaration order, and the other two
    // are selected out of this DC.
    HDC dc_;
    HGDIOBJ oldBitmap_;
    HGDIOBJ oldFont_;
};

}  // namespace

// Call it before creating a window of this class. A class that is already registered counts as
// success, so a second call does no harm. No background brush is set, because the window procedure
// answers WM_ERASEBKGND itself.
void registerChartClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ChartWidget::procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kChartClassName;
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("cannot register the window class of the chart");
    }
}

ChartWidget::ChartWidget(HWND window, platform::LineChart& chart) : window_(window), chart_(chart) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A tracking tip: this view decides when it shows, where and for which point, as the
    // Qt view does, rather than the tooltip's own idea of resting on a tool.
    tip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, ::GetAncestor(window_, GA_ROOT), nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    // A tooltip that could not be created is no error: the chart works without tips, and the later
    // uses of tip_ allow for null.
    if (tip_ != nullptr) {
        TTTOOLINFOW tool = tipTool();
        // TTF_TRACK leaves showing and moving the tip to the TTM_TRACK messages; TTF_ABSOLUTE puts
        // it exactly at the point given instead of beside the tool.
        tool.uFlags |= TTF_TRACK | TTF_ABSOLUTE;
        tool.lpszText = tipText_.data();
        ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, kTipMaxWidth);
    }
    // The sampling tick rewrites every point; once the chart holds what was painted, nothing
    // needs painting again.
    changed_ = chart_.changed.subscribe([this] {
        // Before the first paint paintedRevision_ means nothing, so any change asks for a paint.
        // Several requests before the next WM_PAINT end in a single one.
        if (!painted_ || chart_.revision() != paintedRevision_) {
            ::InvalidateRect(window_, nullptr, FALSE);
        }
    });
}

// The window may outlive the widget. With the pointer cleared first, messages that still arrive
// find a null `self` and get default handling.
ChartWidget::~ChartWidget() {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::KillTimer(window_, kTipDelayTimer);
    ::KillTimer(window_, kTipExpiryTimer);
    // Gone already when its owner, the main window, was destroyed first.
    if (tip_ != nullptr && ::IsWindow(tip_) != FALSE) {
        ::DestroyWindow(tip_);
    }
}

LRESULT CALLBACK ChartWidget::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ChartWidget*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // every paint covers the whole window
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = ::BeginPaint(window, &paint);
            // Without a widget nothing is drawn, but BeginPaint and EndPaint still run: they
            // validate the window, which would otherwise be sent WM_PAINT again and again.
            if (self != nullptr) {
                RECT client{};
                ::GetClientRect(window, &client);
                self->paint(dc, client.right, client.bottom);
            }
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_SETFONT:
            if (self != nullptr) {
                // Only the handle is kept; the font still belongs to the sender and must live as
                // long as the chart draws with it.
                self->font_ = reinterpret_cast<HFONT>(wParam);
            }
            return 0;
        case WM_GETFONT:
            return self == nullptr ? 0 : reinterpret_cast<LRESULT>(self->font_);
        case WM_GETDLGCODE:
            // Keeps a dialog's keyboard handling from using the arrow keys to move the focus to
            // another control.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            ::SetFocus(window);
            return 0;
        case WM_MOUSEMOVE:
            if (self != nullptr) {
                // The macros keep the sign of the coordinates; LOWORD would turn -1 into 65535.
                self->mouseMoved({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            }
            return 0;
        case WM_MOUSELEAVE:
            if (self != nullptr) {
                // A leave request is used up by this message, so the next move must make a new
                // one. Forgetting the last position lets a return to the very same pixel count as
                // a move.
                self->trackingLeave_ = false;
                self->lastMove_.reset();
                self->cancelTip();
            }
            return 0;
        case WM_TIMER:
            // A window timer repeats until it is killed; showTip() and cancelTip() do that, so
            // each timer acts once per start.
            if (self != nullptr && wParam == kTipDelayTimer) {
                self->showTip();
                return 0;
            }
            if (self != nullptr && wParam == kTipExpiryTimer) {
                self->cancelTip();
                return 0;
            }
            break;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Invalidating is enough to redraw the scale too: the dpi is part of its key, so the next paint
// finds the kept bitmap out of date.
void ChartWidget::setDpi(int dpi) {
    if (dpi != dpi_) {
        dpi_ = dpi;
        if (tip_ != nullptr) {
            ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, px(kTipMaxWidth));
        }
        ::InvalidateRect(window_, nullptr, FALSE);
    }
}

int ChartWidget::px(int length) const {
    return platform::scaledLength(length, dpi_, USER_DEFAULT_SCREEN_DPI);
}

// Collects what decides whether the kept scale bitmap can be used again. The curves' values are
// left out, so new samples under unchanged labels redraw only the curves. When paintScale() comes
// to depend on another property, add it here, or the old picture stays.
ChartWidget::ScaleKey ChartWidget::scaleKey(int width, int height) const {
    ScaleKey key;
    key.dpi = dpi_;
    key.width = width;
    key.height = height;
    key.verticalMax = chart_.verticalMax();
    key.divisions = chart_.verticalDivisions();
    key.points = chart_.pointCount();
    for (int p = 0; p < key.points; ++p) {
        key.labels.push_back(chart_.labelAt(p));
    }
    key.title = chart_.chartTitle();
    key.horizontalTitle = chart_.horizontalTitle();
    key.verticalTitle = chart_.verticalTitle();
    key.showTitle = chart_.showTitle();
    key.showLegend = chart_.showLegend();
    key.showBorder = chart_.showBorder();
    key.axis = chart_.axisColor();
    // Resolved to a real colour, as paintScale() does, so that a change of the system colours also
    // changes the key.
    key.back = chart_.backColor().value_or(::GetSysColor(COLOR_BTNFACE));
    return key;
}

platform::ChartPixels ChartWidget::pixels() const {
    return {dpi_, true};
}

void ChartWidget::paint(HDC dc, int width, int height) {
    // Recorded before the size check, so a paint of an empty window counts as well; growing the
    // window brings its own paint.
    paintedRevision_ = chart_.revision();
    painted_ = true;
    if (width <= 0 || height <= 0) {
        return;
    }
    HFONT font = font_;
    if (font == nullptr) {
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    ScaleKey key = scaleKey(width, height);
    if (!scale_ || !(key == scaleKey_)) {
        // Made to match the window's DC: a new memory DC holds a monochrome bitmap, and one made
        // to match that would have no colours.
        scale_.reset(::CreateCompatibleBitmap(dc, width, height));
        // Lives only to the end of this block, which frees the bitmap for the MemoryDc that
        // selects it again below.
        const MemoryDc layer(dc, scale_.get(), font);
        scalePlot_ = paintScale(layer.dc(), width, height);
        scaleKey_ = std::move(key);
        ++scaleDrawings_;
        tracePlot();
    }
    // The frame is put together off screen and reaches the window in one copy, so no half-drawn
    // chart flickers. The curves go on this copy, never on the kept scale.
    const Bitmap back(::CreateCompatibleBitmap(dc, width, height));
    {
        const MemoryDc frame(dc, back.get(), font);
        const MemoryDc scale(dc, scale_.get(), font);
        ::BitBlt(frame.dc(), 0, 0, width, height, scale.dc(), 0, 0, SRCCOPY);
        paintCurves(frame.dc(), scalePlot_);
        ::BitBlt(dc, 0, 0, width, height, frame.dc(), 0, 0, SRCCOPY);
    }
}

// Returns the plot rectangle in whole pixels, which paint() keeps for the curves and the tips.
// Pens are put back before they go out of scope, since GDI does not delete a selected one.
RECT ChartWidget::paintScale(HDC dc, int width, int height) const {
    const platform::ChartScaleScene scene =
        platform::chartScaleScene(chart_, width, height, pixels(), metricsOf(dc));
    const RECT control = rectOf(scene.whole);
    fill(dc, control, scene.back.value_or(::GetSysColor(COLOR_BTNFACE)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, scene.axis);
    const Pen axisPen(::CreatePen(PS_SOLID, whole(scene.lineWidth), scene.axis));
    // GDI dots a pen only one pixel wide.
    const Pen stepPen(::CreatePen(PS_DOT, 1, scene.stepColor));
    const HGDIOBJ oldPen = ::SelectObject(dc, axisPen.get());

    if (scene.border) {
        // Rectangle fills its inside with the current brush; the null brush keeps the background
        // just painted.
        const HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, control.left, control.top, control.right, control.bottom);
        ::SelectObject(dc, oldBrush);
    }
    for (const auto* title : {&scene.title, &scene.verticalTitle}) {
        if (*title) {
            drawText(dc, **title);
        }
    }
    const RECT plot = rectOf({scene.plot.left, scene.plot.top, scene.plot.right - scene.plot.left,
                              scene.plot.bottom - scene.plot.top});
    for (const platform::ChartStep& step : scene.steps) {
        drawText(dc, step.label);
        // The axis pen returns after each dotted line, so the axes drawn after the loop are solid
        // and lie over the step lines.
        if (step.line) {
            ::SelectObject(dc, stepPen.get());
            ::SetBkMode(dc, TRANSPARENT);
            const int y = whole(step.y);
            line(dc, plot.left, y, plot.right, y);
            ::SelectObject(dc, axisPen.get());
        }
    }
    // Both axes start in the bottom left corner, because a line's end point is not painted and the
    // corner would otherwise be missing.
    line(dc, plot.left, plot.bottom, plot.left, plot.top);
    line(dc, plot.left, plot.bottom, plot.right, plot.bottom);
    if (scene.horizontalTitle) {
        drawText(dc, *scene.horizontalTitle);
    }
    for (const platform::ChartText& label : scene.pointLabels) {
        drawText(dc, label);
    }
    ::SelectObject(dc, oldPen);
    return plot;
}

// Draws each curve as line, markers, then values, so a later curve covers an earlier one; the
// legend comes last, on top of them all.
void ChartWidget::paintCurves(HDC dc, const RECT& plot) const {
    const platform::ChartCurvesScene scene =
        platform::chartCurvesScene(chart_, plotAreaOf(plot), pixels(), metricsOf(dc));
    ::SetBkMode(dc, TRANSPARENT);
    std::vector<POINT> at;
    for (const platform::ChartCurveScene& curve : scene.curves) {
        at.clear();
        for (const platform::ChartPoint& point : curve.line) {
            at.push_back({whole(point.x), whole(point.y)});
        }
        const Pen pen(::CreatePen(PS_SOLID, whole(scene.lineWidth), curve.color));
        const HGDIOBJ oldPen = ::SelectObject(dc, pen.get());
        ::Polyline(dc, at.data(), static_cast<int>(at.size()));
        ::SelectObject(dc, oldPen);
        for (const platform::ChartBox& marker : curve.markers) {
            fill(dc, rectOf(marker), curve.color);
        }
        ::SetTextColor(dc, scene.axis);
        for (const platform::ChartText& value : curve.values) {
            drawText(dc, value);
        }
    }
    for (const platform::ChartLegendEntry& entry : scene.legend) {
        ::SetTextColor(dc, scene.axis);
        drawText(dc, entry.name);
        fill(dc, rectOf(entry.marker), entry.color);
    }
}

// The tooltip knows a tool by its window and id together. Every message must carry the same pair
// as the registration, which is why all of them start from here.
TTTOOLINFOW ChartWidget::tipTool() {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    return tool;
}

std::optional<platform::MarkerHit> ChartWidget::markerUnder(POINT at) const {
    return platform::chartMarkerUnder(chart_, plotAreaOf(scalePlot_), pixels(), at.x, at.y);
}

// A real move hides the tip and restarts the wait, so a tip comes only once the pointer has rested
// on a marker for the whole delay.
void ChartWidget::mouseMoved(POINT at) {
    // The system also says "moved" when a window came or went under a pointer that stayed.
    if (lastMove_ && lastMove_->x == at.x && lastMove_->y == at.y) {
        return;
    }
    lastMove_ = at;
    if (!trackingLeave_) {
        TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, window_, 0};
        // Stays false when the request fails, so the next move tries again.
        trackingLeave_ = ::TrackMouseEvent(&leave) != FALSE;
    }
    cancelTip();
    // The markers as they were painted: before the first paint there are none.
    if (painted_ && markerUnder(at)) {
        restingAt_ = at;
        ::SetTimer(window_, kTipDelayTimer, platform::kChartTipDelayMs, nullptr);
    }
}

void ChartWidget::showTip() {
    ::KillTimer(window_, kTipDelayTimer);
    // A tick may have scrolled the marker away while the pointer rested, or brought another
    // one under it: the tip is for the marker under the pointer now, if any.
    const std::optional<platform::ChartTip> tip =
        platform::chartTipAt(chart_, plotAreaOf(scalePlot_), pixels(), restingAt_.x, restingAt_.y);
    if (!tip || tip_ == nullptr) {
        return;
    }
    tipText_ = widen(tip->text);
    TTTOOLINFOW tool = tipTool();
    tool.lpszText = tipText_.data();
    ::SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // The tip's place is in window coordinates, but the tooltip wants screen ones. Text and
    // position are sent before activation, so the tip does not appear first with its old text or
    // place.
    POINT below{whole(tip->x), whole(tip->y)};
    ::ClientToScreen(window_, &below);
    ::SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(below.x, below.y));
    ::SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    tipShown_ = true;
    ::SetTimer(window_, kTipExpiryTimer, platform::kChartTipDurationMs, nullptr);
    if (trace_) {
        trace_("shown\t" + narrow(tipText_) + '\t' + std::to_string(below.x) + ' ' +
               std::to_string(below.y));
    }
}

// Also ends a wait that has not yet shown a tip, so it can be called at any time; killing a timer
// that is not running does nothing.
void ChartWidget::cancelTip() {
    ::KillTimer(window_, kTipDelayTimer);
    ::KillTimer(window_, kTipExpiryTimer);
    if (tipShown_) {
        TTTOOLINFOW tool = tipTool();
        ::SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        tipShown_ = false;
        if (trace_) {
            trace_("hidden");
        }
    }
}

// Looks only at the kind of message, not at its window, so a click or wheel turn elsewhere also
// hides the tip. These end a pending wait too, unlike keys.
void ChartWidget::cancelTipOn(const MSG& message) {
    switch (message.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // While the pointer rests, before the tip shows, typing goes on as it was.
            if (tipShown_) {
                cancelTip();
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            cancelTip();
            break;
        default:
            break;
    }
}

void ChartWidget::setTrace(std::function<void(const std::string&)> trace) {
    trace_ = std::move(trace);
    // A scale drawn before the trace was set is reported now, since the next report comes only
    // when the scale is redrawn.
    if (scale_) {
        tracePlot();
    }
}

void ChartWidget::tracePlot() const {
    if (trace_) {
        // Left, top, right and bottom, then the point count, with tabs between the parts: "plot",
        // "40 10 300 200", "12".
        trace_("plot\t" + std::to_string(scalePlot_.left) + ' ' + std::to_string(scalePlot_.top) +
               ' ' + std::to_string(scalePlot_.right) + ' ' + std::to_string(scalePlot_.bottom) +
               '\t' + std::to_string(chart_.pointCount()));
    }
}

}  // namespace pemvora::platform::win32
