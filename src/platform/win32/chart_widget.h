#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/chart_geometry.h"
#include "platform/chart_scene.h"
#include "platform/line_chart.h"
#include "platform/notifier.h"
#include "platform/win32/gdi_object.h"

namespace pemvora::platform::win32 {

inline constexpr const wchar_t* kChartClassName = L"PemvoraLineChart";
// Registers the chart's window class once per process; throws when it cannot.
void registerChartClass();

// The view of a LineChart on GDI, painted as the Qt view paints it: the vertical scale with its
// labels and dotted grey step lines, one slot per point, each curve as straight segments with a
// square marker on every point. Every paint is composed in a memory bitmap and copied to the
// screen in one piece, so nothing flickers. What lies under the curves (background, scale,
// labels, titles) is drawn once into a bitmap of its own and copied from there as long as the
// chart's settings and the window's size stay as they were. A write that leaves the chart as it
// was painted asks for no repaint. Its margins, marker and lines are drawn at the window's DPI.
//
// Resting the pointer 0.3 s on a marker shows the chart's tipText for that point below the
// pointer, in a tracking tooltip (TOOLTIPS_CLASS), for the marker found under the pointer when
// the 0.3 s end (the curves may have scrolled meanwhile); moving the mouse, a key or a mouse
// button anywhere in the program (cancelTipOn), leaving the chart, or 8 s hide it.
class ChartWidget {
public:
    static constexpr int kMarkerSize = platform::kChartMarkerSize;  // px at 96 dpi

    ChartWidget(HWND window, platform::LineChart& chart);
    ~ChartWidget();
    ChartWidget(const ChartWidget&) = delete;
    ChartWidget& operator=(const ChartWidget&) = delete;

    [[nodiscard]] HWND handle() const { return window_; }
    // Draws at `dpi` from the next paint on.
    void setDpi(int dpi);
    // Paints into `dc` the whole picture of a client area of that size.
    void paint(HDC dc, int width, int height);
    // How many times the scale was drawn afresh, for the benchmarks and tests.
    [[nodiscard]] int scaleDrawings() const { return scaleDrawings_; }

    // Hides the point tip when `message`, of any window of the program, is a key or a mouse
    // button pressed, or the wheel turned.
    void cancelTipOn(const MSG& message);
    // Hands `trace` one line (UTF-8, no line end) for each change of what the pointer can meet:
    // "plot\t<left> <top> <right> <bottom>\t<points>" (client pixels) when the scale is drawn,
    // "shown\t<text>\t<x> <y>" (the tip's top left on the screen) and "hidden" for the tip. A
    // scale drawn before is traced at once.
    void setTrace(std::function<void(const std::string&)> trace);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    friend void registerChartClass();

    // A length of the picture at 96 dpi, at the chart's DPI.
    [[nodiscard]] int px(int length) const;

    struct ScaleKey {
        int dpi = 0;
        int width = 0;
        int height = 0;
        int verticalMax = 0;
        int divisions = 0;
        int points = 0;
        std::vector<std::string> labels;
        std::string title;
        std::string horizontalTitle;
        std::string verticalTitle;
        bool showTitle = false;
        bool showLegend = false;
        bool showBorder = false;
        platform::Color axis = 0;
        platform::Color back = 0;
        friend bool operator==(const ScaleKey&, const ScaleKey&) = default;
    };
    [[nodiscard]] ScaleKey scaleKey(int width, int height) const;
    // The scene's arithmetic: lengths at the chart's DPI, places on whole pixels.
    [[nodiscard]] platform::ChartPixels pixels() const;
    // Draws what lies under the curves with the font selected into `dc`; returns the plot area.
    RECT paintScale(HDC dc, int width, int height) const;
    void paintCurves(HDC dc, const RECT& plot) const;
    // The marker under a point of the window, found at the table's 96 dpi, where a marker's
    // size and slack are given.
    [[nodiscard]] std::optional<platform::MarkerHit> markerUnder(POINT at) const;
    void mouseMoved(POINT at);
    void showTip();
    void cancelTip();
    void tracePlot() const;
    [[nodiscard]] TTTOOLINFOW tipTool();

    HWND window_;
    platform::LineChart& chart_;
    platform::Notifier::Subscription changed_;
    std::uint64_t paintedRevision_ = 0;
    bool painted_ = false;
    HFONT font_ = nullptr;  // WM_SETFONT's; the window does not own it
    Bitmap scale_;
    ScaleKey scaleKey_;
    RECT scalePlot_{};
    int scaleDrawings_ = 0;
    int dpi_ = 96;
    HWND tip_ = nullptr;  // the point tip's tooltip window, owned by this view
    std::wstring tipText_;
    bool tipShown_ = false;
    bool trackingLeave_ = false;  // TrackMouseEvent asked for WM_MOUSELEAVE
    std::optional<POINT> lastMove_;
    POINT restingAt_{};
    std::function<void(const std::string&)> trace_;
};

}  // namespace pemvora::platform::win32
