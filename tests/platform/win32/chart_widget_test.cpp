// The GDI chart painted into a memory bitmap at 96 dpi and at higher DPIs: its markers and
// curve lines grow with the DPI as the window's controls do. Needs an X display for wine.
#include "platform/win32/chart_widget.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

namespace pemvora::platform::win32 {
namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 160;

// The vertical runs of the curve's colour, column by column, in the chart painted at `dpi`: one
// red curve at half the scale, so that its line lies across the plot with a marker on each point.
std::vector<int> redRunsAt(int dpi) {
    platform::LineChart chart;
    chart.setCurveCount(1);
    chart.setCurrentCurve(0);
    chart.setCurveColor(platform::kRed);
    chart.setPointCount(8);
    for (int p = 0; p < 8; ++p) {
        chart.setCurrentPoint(p);
        chart.setPointValue(50);
    }
    registerChartClass();
    HWND window = ::CreateWindowExW(0, kChartClassName, L"", WS_POPUP, 0, 0, kWidth, kHeight,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    std::vector<int> runs;
    {
        ChartWidget view(window, chart);
        view.setDpi(dpi);
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
        const HGDIOBJ old = ::SelectObject(memory, bitmap);
        view.paint(memory, kWidth, kHeight);
        for (int x = 0; x < kWidth; ++x) {
            int run = 0;
            int longest = 0;
            for (int y = 0; y < kHeight; ++y) {
                run = ::GetPixel(memory, x, y) == RGB(255, 0, 0) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            runs.push_back(longest);
        }
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
    }
    ::DestroyWindow(window);
    return runs;
}

TEST(ChartWidget, MarkersAndLinesGrowWithTheDpi) {
    struct Case {
        int dpi;
        int marker;  // the square's side: 5 px at 96 dpi
        int line;    // the curve's pen: 1 px at 96 dpi
    };
    for (const Case c : {Case{96, 5, 1}, Case{144, 8, 2}, Case{192, 10, 2}}) {
        SCOPED_TRACE(c.dpi);
        const std::vector<int> runs = redRunsAt(c.dpi);
        // The markers are the highest runs; between them, most red columns are the line alone.
        EXPECT_EQ(*std::max_element(runs.begin(), runs.end()), c.marker);
        std::map<int, int> columns;  // run length: how many columns
        for (const int run : runs) {
            if (run > 0) {
                ++columns[run];
            }
        }
        const auto commonest =
            std::max_element(columns.begin(), columns.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        ASSERT_NE(commonest, columns.end());
        EXPECT_EQ(commonest->first, c.line);
    }
}

}  // namespace
}  // namespace pemvora::platform::win32
