// The Win32 main window built in this process over a form of its own, at the screen's DPI and
// moved to monitors of others as Windows moves it (WM_DPICHANGED): the class scripts find it by,
// the lamp's pixels as its control paints them (WM_PRINTCLIENT into a bitmap), and the label
// "COM" against its client area. Needs an X display for wine.
#include "app/win32/main_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/main_form.h"
#include "app/window_layout.h"
#include "app/window_scale.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

// The DPIs the window is moved to after it was made at the screen's: the table's, and those of
// monitors at 125 % to 200 %.
constexpr int kDpis[] = {96, 120, 144, 192};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr)
            << "wine needs an X display: run the tests through scripts/wine-display.sh";
        // The DPI test runs this in a wine prefix whose screen has 144 dpi.
        if (const char* wanted = std::getenv("PEMVORA_SCREEN_DPI")) {
            ASSERT_EQ(window.dpi(), std::stoi(wanted)) << "not made at the screen's DPI";
        }
    }

    // The DPIs to check the window at, the one it was made at first.
    [[nodiscard]] std::vector<int> dpis() const {
        std::vector<int> all{window.dpi()};
        for (const int dpi : kDpis) {
            if (dpi != all.front()) {
                all.push_back(dpi);
            }
        }
        return all;
    }

    // Tells the window what Windows tells a per-monitor aware window moved onto a monitor of
    // `dpi`: the DPI and the window's rectangle there.
    void moveToDpi(int dpi) {
        if (dpi == window.dpi()) {
            return;
        }
        RECT place{};
        ::GetWindowRect(window.handle(), &place);
        const SIZE size = MainWindow::outerSize(dpi);
        place.right = place.left + size.cx;
        place.bottom = place.top + size.cy;
        ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&place));
        ASSERT_EQ(window.dpi(), dpi);
    }

    MainForm form;
    MainWindow window{form};
};

// Scripts and tools find the window by its class, as the Qt window is found by its object name.
// Windows of other programs' tests may be about: this one is among those found.
TEST_F(MainWindowTest, IsFoundByItsClassWTWindow) {
    const std::wstring title = platform::win32::widen(kWindowTitle);
    std::vector<HWND> found;
    for (HWND at = ::FindWindowExW(nullptr, nullptr, L"WTWindow", title.c_str()); at != nullptr;
         at = ::FindWindowExW(nullptr, at, L"WTWindow", title.c_str())) {
        found.push_back(at);
    }
    EXPECT_NE(std::find(found.begin(), found.end(), window.handle()), found.end());
    std::wstring name(64, L'\0');
    name.resize(static_cast<std::size_t>(
        ::GetClassNameW(window.handle(), name.data(), static_cast<int>(name.size()))));
    EXPECT_EQ(platform::win32::narrow(name), "WTWindow");
}

// The pixels of a control's client area as the control paints itself into a bitmap, each as
// 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                      static_cast<std::size_t>(x)];
    }
};

Picture paintedPicture(HWND control) {
    RECT client{};
    ::GetClientRect(control, &client);
    Picture picture{static_cast<int>(client.right), static_cast<int>(client.bottom), {}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                   PRF_CLIENT | PRF_ERASEBKGND);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        picture.pixels.push_back(pixels[i] & 0x00FFFFFFU);
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return picture;
}

// A COLORREF (0x00BBGGRR) as a DIB's pixel (0x00RRGGBB).
std::uint32_t dibPixel(COLORREF colour) {
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16U) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8U) | GetBValue(colour);
}

// The picture as text, a line a row: '#' for `fill`, '.' for `face`, '?' for any other colour.
std::string art(const Picture& picture, std::uint32_t fill, std::uint32_t face) {
    std::string text;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.at(x, y);
            text += pixel == fill ? '#' : pixel == face ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

// Where the picture's `mark`s lie along one row (or column, `across` false) at `at`: the first
// and the one past the last, {0, 0} for none; {-1, -1} when they are not one run.
std::pair<int, int> run(const std::string& art, int width, int height, int at, bool across) {
    const int length = across ? width : height;
    int first = -1;
    int last = -1;
    int count = 0;
    for (int i = 0; i < length; ++i) {
        const int x = across ? i : at;
        const int y = across ? at : i;
        if (art[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width + 1)) +
                static_cast<std::size_t>(x)] == '#') {
            first = first < 0 ? i : first;
            last = i;
            ++count;
        }
    }
    if (count == 0) {
        return {0, 0};
    }
    return count == last - first + 1 ? std::pair{first, last + 1} : std::pair{-1, -1};
}

// The lamp is the largest circle centred in its rectangle (16 px across in 24 × 16 at 96 dpi),
// as the Qt window draws it: its pixels span exactly the circle's square, each row and column
// of it is one run, centred in the square, the rows mirrored top to bottom, and they cover
// about π/4 of the square; the rest of the rectangle is button face.
TEST_F(MainWindowTest, TheLampIsTheLargestCircleCentredInItsRectangle) {
    const ControlLayout& row = *findControl(&MainForm::外形框1);
    const std::uint32_t fill = dibPixel(form.外形框1.fillColor());
    const std::uint32_t face = dibPixel(::GetSysColor(COLOR_BTNFACE));
    for (const int dpi : dpis()) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        moveToDpi(dpi);
        const Picture lamp = paintedPicture(window.control(row.name));
        const Rect box = scaledRect(row.rect, dpi);
        ASSERT_EQ(lamp.width, box.width);
        ASSERT_EQ(lamp.height, box.height);
        const std::string picture = art(lamp, fill, face);
        const int diameter = std::min(box.width, box.height);
        const int left = (box.width - diameter) / 2;
        const int top = (box.height - diameter) / 2;
        std::vector<std::string> problems;
        if (picture.find('?') != std::string::npos) {
            problems.emplace_back("colours that are neither the lamp's nor the button face's");
        }
        // Along the rows, then down the columns: the square's lines hold one centred run, the
        // others none.
        for (const bool across : {true, false}) {
            const int lines = across ? lamp.height : lamp.width;
            const int from = across ? top : left;  // the square's first line
            const int side = across ? left : top;  // and its first pixel along a line
            for (int at = 0; at < lines; ++at) {
                const auto [first, end] = run(picture, lamp.width, lamp.height, at, across);
                const std::string line = (across ? "row " : "column ") + std::to_string(at);
                if (at < from || at >= from + diameter) {
                    if (end != 0) {
                        problems.push_back(line + " is outside the circle's square");
                    }
                } else if (first < 0 || end == 0) {
                    problems.push_back(line + " is not one run");
                } else if (first - side != side + diameter - end) {
                    problems.push_back(line + " is not centred");
                } else if (first < side) {
                    problems.push_back(line + " reaches outside the circle's square");
                }
            }
        }
        for (int y = top; y < top + diameter; ++y) {
            if (run(picture, lamp.width, lamp.height, y, true) !=
                run(picture, lamp.width, lamp.height, 2 * top + diameter - 1 - y, true)) {
                problems.push_back("row " + std::to_string(y) + " is not mirrored");
            }
        }
        const auto filled = static_cast<double>(std::count(picture.begin(), picture.end(), '#'));
        const double circle = std::numbers::pi * diameter * diameter / 4;
        if (std::abs(filled - circle) > 0.08 * circle) {
            problems.push_back(std::to_string(filled) + " pixels for a circle of " +
                               std::to_string(circle));
        }
        std::string all;
        for (const std::string& problem : problems) {
            all += problem + "\n";
        }
        EXPECT_TRUE(problems.empty()) << all << picture;
    }
}

// The label "COM" in its bold 19 px font, whose face the system chooses, fits its control at
// every DPI: the face may be wider than the one the table was drawn with.
TEST_F(MainWindowTest, TheLabelCOMFitsItsControl) {
    const ControlLayout& row = *findControl("标签3");
    ASSERT_EQ(row.text, "COM");
    for (const int dpi : dpis()) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        moveToDpi(dpi);
        HWND label = window.control(row.name);
        RECT client{};
        ::GetClientRect(label, &client);
        auto* font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW logical{};
        ::GetObjectW(font, sizeof logical, &logical);
        EXPECT_EQ(logical.lfHeight, -scaledLength(19, dpi)) << "the table's height is kept";
        EXPECT_EQ(logical.lfWeight, FW_BOLD);
        HDC dc = ::GetDC(label);
        const HGDIOBJ old = ::SelectObject(dc, font);
        SIZE text{};
        ::GetTextExtentPoint32W(dc, L"COM", 3, &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        EXPECT_LE(text.cx, client.right) << "the text is wider than its label";
        EXPECT_LE(text.cy, client.bottom) << "the text is higher than its label";
    }
}

}  // namespace
}  // namespace pemvora::app::win32
