/*
 * Draws a line chart in a Win32 window from two layers. The scale (background, titles, axes, step
 * lines and labels) is kept in a bitmap and redrawn only when its ScaleKey differs; the curves are
 * drawn afresh over a copy of it at every paint, and the finished frame goes to the window in one
 * copy. A change in the chart invalidates the window, and the WM_PAINT that follows reaches paint
 * through the object pointer in the window's user data. The class has to be registered before such
 * a window is created, and the window has to exist before its ChartView.
 */
#include "app/win32/chart_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/window_scale.h"
#include "platform/number_text.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

// Margins around the plot, in px at 96 dpi, as the Qt view keeps them.
constexpr int kLabelGap = 4;
constexpr int kOuterMargin = 8;
constexpr int kTickGap = 2;

// k * max / divisions rounded half up, in whole numbers: the label of scale step k.
std::int64_t stepValue(int k, int max, int divisions) {
    // Doubling both sides lets the half be added without fractions: step 1 of 4 up to 10 is 2.5,
    // computed as (20 + 4) / 8 = 3. The product is taken in 64 bits so that a large maximum cannot
    // overflow. divisions must not be 0.
    const std::int64_t twice = 2 * static_cast<std::int64_t>(k) * max;
    return (twice + divisions) / (2 * static_cast<std::int64_t>(divisions));
}

int textWidth(HDC dc, const std::string& text) {
    // Measures with the font selected into dc, so the result fits the drawing only if the same
    // font is selected there. The size starts at zero, which is the width returned if the call
    // fails.
    const std::wstring wide = platform::win32::widen(text);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
}

void drawText(HDC dc, const std::string& text, RECT box, UINT format) {
    // DT_NOPREFIX keeps an '&' in a title as it is instead of underlining the next letter, and
    // DT_NOCLIP lets a text wider than its box run over the edge rather than be cut.
    std::wstring wide = platform::win32::widen(text);
    ::DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), &box,
                format | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

int lineHeight(HDC dc) {
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    return static_cast<int>(metrics.tmHeight);
}

void fill(HDC dc, const RECT& box, COLORREF colour) {
    // FillRect leaves out the right and bottom edges, so a box from x to x + n is exactly n pixels
    // wide.
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &box, brush);
    ::DeleteObject(brush);
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
}

// A memory DC holding `bitmap`, with the chart's font, given back when it goes.
class MemoryDc {
public:
    MemoryDc(HDC like, HBITMAP bitmap, HFONT font)
        : dc_(::CreateCompatibleDC(like)),
          oldBitmap_(::SelectObject(dc_, bitmap)),
          oldFont_(::SelectObject(dc_, font)) {}
    // The old objects go back in first: a bitmap that is still selected into a DC cannot be
    // deleted, and the callers delete theirs or select them elsewhere afterwards.
    ~MemoryDc() {
        ::SelectObject(dc_, oldFont_);
        ::SelectObject(dc_, oldBitmap_);
        ::DeleteDC(dc_);
    }
    // A copy would restore and delete the same DC twice.
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    [[nodiscard]] HDC dc() const { return dc_; }

private:
    // Declared first because members are initialised in this order, and both selections below need
    // the DC.
    HDC dc_;
    HGDIOBJ oldBitmap_;
    HGDIOBJ oldFont_;
};

}  // namespace

void registerChartClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ChartView::procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kChartClassName;
    // A class that is already registered is accepted, so calling this again does no harm.
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("cannot register the window class of the chart");
    }
}

ChartView::ChartView(HWND window, platform::LineChart& chart) : window_(window), chart_(chart) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The sampling tick rewrites every point; once the chart holds what was painted, nothing
    // needs painting again.
    changed_ = chart_.changed.subscribe([this] {
        if (!painted_ || chart_.revision() != paintedRevision_) {
            ::InvalidateRect(window_, nullptr, FALSE);
        }
    });
}

ChartView::~ChartView() {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    if (scale_ != nullptr) {
        ::DeleteObject(scale_);
    }
}

LRESULT CALLBACK ChartView::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null before the constructor has run and after the destructor; the cases that use it test for
    // that.
    auto* self = reinterpret_cast<ChartView*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // every paint covers the whole window
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            // BeginPaint is called even without an object: it marks the window as painted, and
            // without it Windows would keep sending WM_PAINT.
            HDC dc = ::BeginPaint(window, &paint);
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
                self->font_ = reinterpret_cast<HFONT>(wParam);
            }
            return 0;
        case WM_GETFONT:
            return self == nullptr ? 0 : reinterpret_cast<LRESULT>(self->font_);
        case WM_GETDLGCODE:
            // Tells a dialog's keyboard handling to leave the arrow keys to this window instead of
            // moving the focus with them.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            ::SetFocus(window);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void ChartView::setDpi(int dpi) {
    if (dpi != dpi_) {
        // The dpi is part of the ScaleKey, so the next paint also rebuilds the scale.
        dpi_ = dpi;
        ::InvalidateRect(window_, nullptr, FALSE);
    }
}

int ChartView::px(int length) const {
    return scaledLength(length, dpi_);
}

ChartView::ScaleKey ChartView::scaleKey(int width, int height) const {
    // Collects what plotArea and paintScale take from the chart, besides the size and the dpi.
    // Anything new that they read from the chart has to be added here, or the kept bitmap goes on
    // showing the old state.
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
    // The system colour is stored as its current value, so a change of the system's colours also
    // makes the key differ.
    key.back = chart_.backColor().value_or(::GetSysColor(COLOR_BTNFACE));
    return key;
}

RECT ChartView::plotArea(HDC dc, int width, int height) const {
    const int text = lineHeight(dc);
    int top = text / 2 + px(4);  // half a label above the top step, and a little air
    if (chart_.showTitle() || chart_.showLegend() || !chart_.verticalTitle().empty()) {
        // One row at the top serves the title, the legend and the vertical title together, so it
        // is added once whichever of them are shown.
        top += text + px(2);
    }
    // The left margin follows the widest step label; "0" is the label of the lowest step. With a
    // widest label of 20 px at 96 dpi the plot starts at 8 + 20 + 4 = 32.
    int widest = textWidth(dc, "0");
    const int divisions = chart_.verticalDivisions();
    for (int k = 1; k <= divisions; ++k) {
        widest = std::max(
            widest,
            textWidth(dc, platform::intToText(stepValue(k, chart_.verticalMax(), divisions))));
    }
    const int left = px(kOuterMargin) + widest + px(kLabelGap);
    int right = width - px(kOuterMargin);
    if (!chart_.horizontalTitle().empty()) {
        right -= textWidth(dc, chart_.horizontalTitle()) + px(kLabelGap);
    }
    const int bottom = height - text - px(kTickGap) - px(2);
    // Keeps the plot at least one pixel wide and high when the window is smaller than its margins.
    return {left, top, std::max(left + 1, right), std::max(top + 1, bottom)};
}

void ChartView::paint(HDC dc, int width, int height) {
    // Noted before the size test, so an empty window counts as painted too, and the subscription
    // stays quiet until the chart's revision moves on.
    paintedRevision_ = chart_.revision();
    painted_ = true;
    if (width <= 0 || height <= 0) {
        return;
    }
    HFONT font = font_;
    if (font == nullptr) {
        // A stock font, which needs no deleting.
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    ScaleKey key = scaleKey(width, height);
    if (scale_ == nullptr || !(key == scaleKey_)) {
        if (scale_ != nullptr) {
            ::DeleteObject(scale_);
        }
        // Made from the window's DC: a fresh memory DC holds a monochrome bitmap, and one made to
        // match it would have no colours.
        scale_ = ::CreateCompatibleBitmap(dc, width, height);
        // This DC lives only to the end of the block. It has to be gone before the scale is
        // selected again below, as a bitmap can be in one DC at a time.
        const MemoryDc layer(dc, scale_, font);
        scalePlot_ = plotArea(layer.dc(), width, height);
        paintScale(layer.dc(), width, height, scalePlot_);
        scaleKey_ = std::move(key);
        ++scaleDrawings_;
    }
    HBITMAP back = ::CreateCompatibleBitmap(dc, width, height);
    {
        // The inner block ends both DCs before the frame's bitmap is deleted. The curves use the
        // plot area stored with the scale, so the two layers line up even when the scale was not
        // redrawn.
        const MemoryDc frame(dc, back, font);
        const MemoryDc scale(dc, scale_, font);
        ::BitBlt(frame.dc(), 0, 0, width, height, scale.dc(), 0, 0, SRCCOPY);
        paintCurves(frame.dc(), scalePlot_);
        ::BitBlt(dc, 0, 0, width, height, frame.dc(), 0, 0, SRCCOPY);
    }
    ::DeleteObject(back);
}

void ChartView::paintScale(HDC dc, int width, int height, const RECT& plot) const {
    const RECT whole{0, 0, width, height};
    fill(dc, whole, scaleKey(width, height).back);
    ::SetBkMode(dc, TRANSPARENT);
    const COLORREF axis = chart_.axisColor();
    ::SetTextColor(dc, axis);
    const int text = lineHeight(dc);
    HPEN axisPen = ::CreatePen(PS_SOLID, px(1), axis);
    // GDI dots a pen only one pixel wide.
    HPEN stepPen = ::CreatePen(PS_DOT, 1, platform::kGrey);
    const HGDIOBJ oldPen = ::SelectObject(dc, axisPen);

    if (chart_.showBorder()) {
        // Rectangle also fills its inside with the current brush; the null brush leaves the
        // background as it is.
        const HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, 0, 0, width, height);
        ::SelectObject(dc, oldBrush);
    }
    if (chart_.showTitle()) {
        drawText(dc, chart_.chartTitle(), {0, px(2), width, px(2) + text}, DT_CENTER | DT_TOP);
    }
    if (!chart_.verticalTitle().empty()) {
        drawText(dc, chart_.verticalTitle(), {px(kOuterMargin), px(2), width, px(2) + text},
                 DT_LEFT | DT_TOP);
    }
    // Labels right-aligned against the axis, each centred on its step level, and a dotted grey
    // line across the plot at every step.
    const int divisions = chart_.verticalDivisions();
    const int plotHeight = plot.bottom - plot.top;
    for (int k = 0; k <= divisions; ++k) {
        // Multiplying before dividing keeps the rounding from adding up: with a height of 203 and
        // 5 divisions, step 1 lies 40 px up and step 5 the full 203, exactly at the top of the
        // plot.
        const int y = plot.bottom - plotHeight * k / divisions;
        const std::string label =
            k == 0 ? "0" : platform::intToText(stepValue(k, chart_.verticalMax(), divisions));
        drawText(dc, label, {0, y - text / 2, plot.left - px(kLabelGap), y - text / 2 + text},
                 DT_RIGHT | DT_VCENTER);
        // Step 0 gets no grey line, because the horizontal axis runs there.
        if (k > 0) {
            ::SelectObject(dc, stepPen);
            ::SetBkMode(dc, TRANSPARENT);
            line(dc, plot.left, y, plot.right, y);
            ::SelectObject(dc, axisPen);
        }
    }
    // Drawn after the step lines, so the axes lie over the ends of the dotted lines.
    line(dc, plot.left, plot.bottom, plot.left, plot.top);
    line(dc, plot.left, plot.bottom, plot.right, plot.bottom);
    if (!chart_.horizontalTitle().empty()) {
        drawText(
            dc, chart_.horizontalTitle(),
            {plot.right + px(kLabelGap), plot.bottom - text / 2, width, plot.bottom + text / 2},
            DT_LEFT | DT_VCENTER);
    }
    const int points = chart_.pointCount();
    const double slot = static_cast<double>(plot.right - plot.left) / points;
    for (int p = 0; p < points; ++p) {
        const std::string& label = chart_.labelAt(p);
        if (!label.empty()) {
            // Each slot starts from the unrounded width: 100 px for 3 points gives 0, 33 and 66
            // rather than a growing error.
            const int left = plot.left + static_cast<int>(p * slot);
            drawText(dc, label,
                     {left, plot.bottom + px(kTickGap), left + static_cast<int>(slot),
                      plot.bottom + px(kTickGap) + text},
                     DT_CENTER | DT_TOP);
        }
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(stepPen);
    ::DeleteObject(axisPen);
}

void ChartView::paintCurves(HDC dc, const RECT& plot) const {
    const int points = chart_.pointCount();
    const double slot = static_cast<double>(plot.right - plot.left) / points;
    const int plotHeight = plot.bottom - plot.top;
    const int text = lineHeight(dc);
    ::SetBkMode(dc, TRANSPARENT);
    std::vector<POINT> at(static_cast<std::size_t>(points));
    const int marker = px(kMarkerSize);
    const int half = marker / 2;
    for (int curve = 0; curve < chart_.curveCount(); ++curve) {
        const COLORREF colour = chart_.colorOf(curve);
        for (int p = 0; p < points; ++p) {
            const double value = chart_.valueAt(curve, p);
            // A value at or over the maximum is drawn on the top edge: 12 on a scale up to 10
            // gives 1.0.
            const double fraction =
                value >= chart_.verticalMax() ? 1.0 : value / chart_.verticalMax();
            // Points sit in the middle of their slots, over the centred labels: 300 px for 3
            // points puts them at 50, 150 and 250 from the left edge.
            at[static_cast<std::size_t>(p)] = {
                plot.left + static_cast<int>(std::lround((p + 0.5) * slot)),
                plot.bottom - static_cast<int>(std::lround(fraction * plotHeight))};
        }
        HPEN pen = ::CreatePen(PS_SOLID, px(1), colour);
        const HGDIOBJ oldPen = ::SelectObject(dc, pen);
        ::Polyline(dc, at.data(), points);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
        // The box is built from its left edge plus the full marker size, so an odd size keeps its
        // width: 5 px runs from 2 left of the point to 3 right of it, the last edge not filled.
        for (const POINT& point : at) {
            fill(dc,
                 {point.x - half, point.y - half, point.x - half + marker, point.y - half + marker},
                 colour);
        }
        if (chart_.showPointValues()) {
            ::SetTextColor(dc, chart_.axisColor());
            for (int p = 0; p < points; ++p) {
                const POINT& point = at[static_cast<std::size_t>(p)];
                // The text may reach a whole slot to either side and ends just above the marker.
                // It shows the value itself, even where the point was held at the top edge.
                const int reach = static_cast<int>(slot);
                drawText(dc,
                         platform::fixedDecimals(chart_.valueAt(curve, p), chart_.valueDecimals()),
                         {point.x - reach, point.y - half - text, point.x + reach, point.y - half},
                         DT_CENTER | DT_BOTTOM);
            }
        }
    }
    if (chart_.showLegend()) {
        // Laid out from the right edge leftwards, last curve first, so that the names read in
        // curve order from left to right. For each curve x moves past the name, then past the gap
        // and marker, then past a double gap to the next entry.
        int x = plot.right;
        for (int curve = chart_.curveCount() - 1; curve >= 0; --curve) {
            const std::string& name = chart_.nameOf(curve);
            x -= textWidth(dc, name);
            ::SetTextColor(dc, chart_.axisColor());
            drawText(dc, name, {x, px(2), x + textWidth(dc, name), px(2) + text}, DT_LEFT | DT_TOP);
            x -= marker + px(kLabelGap);
            const int top = px(2) + (text - marker) / 2;
            fill(dc, {x, top, x + marker, top + marker}, chart_.colorOf(curve));
            x -= 2 * px(kLabelGap);
        }
    }
}

}  // namespace pemvora::app::win32
