#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/line_chart.h"
#include "platform/notifier.h"

namespace pemvora::app::win32 {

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
class ChartView {
public:
    static constexpr int kMarkerSize = 5;  // px at 96 dpi, side of the filled square on each point

    ChartView(HWND window, platform::LineChart& chart);
    ~ChartView();
    ChartView(const ChartView&) = delete;
    ChartView& operator=(const ChartView&) = delete;

    [[nodiscard]] HWND handle() const { return window_; }
    // Draws at `dpi` from the next paint on.
    void setDpi(int dpi);
    // Paints into `dc` the whole picture of a client area of that size.
    void paint(HDC dc, int width, int height);
    // How many times the scale was drawn afresh, for the benchmarks and tests.
    [[nodiscard]] int scaleDrawings() const { return scaleDrawings_; }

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
    [[nodiscard]] RECT plotArea(HDC dc, int width, int height) const;
    void paintScale(HDC dc, int width, int height, const RECT& plot) const;
    void paintCurves(HDC dc, const RECT& plot) const;

    HWND window_;
    platform::LineChart& chart_;
    platform::Notifier::Subscription changed_;
    std::uint64_t paintedRevision_ = 0;
    bool painted_ = false;
    HFONT font_ = nullptr;  // WM_SETFONT's; the window does not own it
    HBITMAP scale_ = nullptr;
    ScaleKey scaleKey_;
    RECT scalePlot_{};
    int scaleDrawings_ = 0;
    int dpi_ = 96;
};

}  // namespace pemvora::app::win32
