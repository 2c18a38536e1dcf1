// Starts pemvora-meter.exe with --dump-layout and compares every control the system holds with
// its row of the layout table: z-order, class, rectangle, visibility, tab stop, font and text;
// with --dump-icons, the window class's icons with the program's icon resource. Needs an X
// display for wine (scripts/wine-display.sh gives it one).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/icon_picture.h"
#include "app/window_layout.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app {
namespace {

struct DumpedControl {
    int id = 0;
    std::string className;
    Rect rect;
    bool shown = false;
    bool tabStop = false;
    std::string face;
    int height = 0;
    int weight = 0;
    bool checked = false;
    std::string text;
};

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    if (!line.empty() && line.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

// pemvora-meter.exe, beside this test.
std::wstring meterProgram() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"pemvora-meter.exe";
}

// What pemvora-meter.exe prints with `arguments`, and its exit status.
std::string runMeter(const std::wstring& arguments, int& status) {
    const std::wstring program = meterProgram();
    std::FILE* pipe = ::_wpopen((L"\"" + program + L"\" " + arguments).c_str(), L"rb");
    if (pipe == nullptr) {
        status = -1;
        return {};
    }
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, n);
    }
    status = ::_pclose(pipe);
    return out;
}

// What the program's dump says: the DPI it was laid out at (96 when it does not say), its client
// area's size when it says so, and every control.
struct Dump {
    int dpi = 96;
    SIZE client{};
    SIZE window{};  // outer, frame and caption included
    std::vector<DumpedControl> controls;
};

// The program's dump with `arguments`, and its exit status.
Dump dumpOfProgram(const std::wstring& arguments, int& status) {
    const std::string out = runMeter(arguments, status);
    Dump dump;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> f = split(line, '\t');
        if (f.size() == 6 && f[0] == "dpi" && f[2] == "client" && f[4] == "window" &&
            dump.controls.empty()) {
            dump.dpi = std::stoi(f[1]);
            std::istringstream client(f[3]);
            client >> dump.client.cx >> dump.client.cy;
            std::istringstream window(f[5]);
            window >> dump.window.cx >> dump.window.cy;
            continue;
        }
        if (f.size() != 12) {
            ADD_FAILURE() << "a dump line of " << f.size() << " fields: " << line;
            continue;
        }
        DumpedControl c;
        c.id = std::stoi(f[0]);
        c.className = f[1];
        std::istringstream rect(f[2]);
        rect >> c.rect.left >> c.rect.top >> c.rect.width >> c.rect.height;
        c.shown = f[3] == "shown";
        c.tabStop = f[4] == "tab";
        c.face = f[5];
        c.height = std::stoi(f[6]);
        c.weight = std::stoi(f[7]);
        c.checked = f[8] == "checked";
        c.text = f[10];
        dump.controls.push_back(c);
    }
    return dump;
}

// The DPI of the screen, at which the system made its stock objects.
int screenDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

// A length of the table at `dpi`, to the nearest pixel; halves away from zero.
int atDpi(int length, int dpi, int from = 96) {
    return static_cast<int>(std::lround(length * static_cast<double>(dpi) / from));
}

const char* classOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::EditBox:
            return "Edit";
        case ControlKind::ComboBox:
            return "ComboBox";
        case ControlKind::CheckBox:
        case ControlKind::RadioBox:
        case ControlKind::Button:
            return "Button";
        case ControlKind::LineChart:
            return "PemvoraLineChart";
        default:
            return "Static";
    }
}

// The font the system makes of a wanted font at `dpi`: its LOGFONT and its text height. The
// default is the stock GUI font, made at the screen's DPI, and its height scaled at another.
struct MadeFont {
    std::string face;
    int height = 0;
    int weight = 0;
    int textHeight = 0;
};

// The caller deletes the font unless it is the stock one.
HFONT fontAt(const FontSpec& wanted, int dpi) {
    auto* gui = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (wanted.isDefaultGui()) {
        if (dpi == screenDpi()) {
            return gui;
        }
        LOGFONTW logical{};
        ::GetObjectW(gui, sizeof logical, &logical);
        logical.lfHeight = atDpi(static_cast<int>(logical.lfHeight), dpi, screenDpi());
        return ::CreateFontIndirectW(&logical);
    }
    return ::CreateFontW(-atDpi(wanted.pixelHeight, dpi), 0, 0, 0, wanted.weight, FALSE, FALSE,
                         FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         platform::win32::widen(wanted.face).c_str());
}

MadeFont madeFont(const FontSpec& wanted, int dpi) {
    HFONT font = fontAt(wanted, dpi);
    LOGFONTW logical{};
    ::GetObjectW(font, sizeof logical, &logical);
    HDC screen = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(screen, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    if (font != ::GetStockObject(DEFAULT_GUI_FONT)) {
        ::DeleteObject(font);
    }
    return {platform::win32::narrow(logical.lfFaceName),
            static_cast<int>(logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight),
            static_cast<int>(logical.lfWeight), static_cast<int>(metrics.tmHeight)};
}

// The least height the system gives a drop-down list in the GUI font at `dpi`: a probe list asked
// for a selection field of one pixel. The port list is as high as the table says unless the
// system refuses a box that low for its font (wine does with the GUI font linked to Noto Sans
// CJK).
int leastComboHeight(int dpi) {
    HFONT font = fontAt(FontSpec{}, dpi);
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    HWND probe = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 50, 200,
                                   parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SendMessageW(probe, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"1"));
    ::SendMessageW(probe, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 1);
    RECT box{};
    ::GetWindowRect(probe, &box);
    ::DestroyWindow(parent);
    if (font != ::GetStockObject(DEFAULT_GUI_FONT)) {
        ::DeleteObject(font);
    }
    return static_cast<int>(box.bottom - box.top);
}

// The window's outer size for a client area of the table's size at `dpi`, by the system's
// metrics at that DPI, as far as the screen lets a window grow (the system keeps a window
// within its largest tracking size: under wine the screen plus 12 px).
SIZE outerSizeAt(int dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjust == nullptr) {
        ADD_FAILURE() << "no AdjustWindowRectExForDpi";
        return {};
    }
    RECT outer{0, 0, atDpi(kClientWidth, dpi), atDpi(kClientHeight, dpi)};
    // The window's style: a fixed frame with caption, system menu and minimize box.
    adjust(&outer, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0,
           static_cast<UINT>(dpi));
    return {
        std::min(outer.right - outer.left, static_cast<LONG>(::GetSystemMetrics(SM_CXMAXTRACK))),
        std::min(outer.bottom - outer.top, static_cast<LONG>(::GetSystemMetrics(SM_CYMAXTRACK)))};
}

// Every control of the dump against its row of the table at `dpi`: the rectangle's edges and the
// fonts' heights scaled by dpi / 96 (the table's own at 96).
void expectTheTableAt(const Dump& dump, int dpi) {
    EXPECT_EQ(dump.dpi, dpi);
    if (dpi != 96) {
        // The window took the rectangle it was given for the DPI.
        const SIZE outer = outerSizeAt(dpi);
        EXPECT_EQ(dump.window.cx, outer.cx);
        EXPECT_EQ(dump.window.cy, outer.cy);
    }
    const std::vector<DumpedControl>& dumped = dump.controls;
    const int leastCombo = leastComboHeight(dpi);
    std::vector<std::pair<int, const ControlLayout*>> expected;  // id and row, in z-order
    const auto rows = windowControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ControlKind kind = rows[i].kind();
        if (kind != ControlKind::Timer && kind != ControlKind::SerialPort) {
            expected.emplace_back(1000 + static_cast<int>(i), &rows[i]);
        }
    }
    ASSERT_EQ(dumped.size(), expected.size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const DumpedControl& got = dumped[i];
        const ControlLayout& row = *expected[i].second;
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(dpi) + " dpi");
        // The z-order: the i-th child from the top is the i-th row of the table.
        EXPECT_EQ(got.id, expected[i].first);
        EXPECT_EQ(got.className, classOf(row.kind()));
        const MadeFont font = madeFont(row.font, dpi);
        const int left = atDpi(row.rect.left, dpi);
        const int top = atDpi(row.rect.top, dpi);
        EXPECT_EQ(got.rect.left, left);
        EXPECT_EQ(got.rect.top, top);
        EXPECT_EQ(got.rect.width, atDpi(row.rect.left + row.rect.width, dpi) - left);
        int height = atDpi(row.rect.top + row.rect.height, dpi) - top;
        if (row.kind() == ControlKind::EditBox) {
            height = editBoxHeight(height, font.textHeight);
        } else if (row.kind() == ControlKind::ComboBox) {
            height = std::max(height, leastCombo);
        }
        EXPECT_EQ(got.rect.height, height);
        EXPECT_EQ(got.shown, row.shown);
        // A radio button is a tab stop while it is checked (the system moves WS_TABSTOP to the
        // checked button of a group): 单选框1 starts checked.
        const bool tabStop = row.kind() == ControlKind::RadioBox
                                 ? row.member == FormMember{&MainForm::单选框1}
                                 : row.tabStop;
        EXPECT_EQ(got.tabStop, tabStop);
        EXPECT_EQ(got.face, font.face);
        EXPECT_EQ(got.height, font.height);
        EXPECT_EQ(got.weight, font.weight);
        if (!row.font.isDefaultGui()) {
            EXPECT_EQ(got.face, row.font.face);
            EXPECT_EQ(got.height, atDpi(row.font.pixelHeight, dpi));
            EXPECT_EQ(got.weight, row.font.weight);
        }
        EXPECT_EQ(got.text, row.text);
        // The range buttons and the record box start as the form holds them.
        EXPECT_EQ(got.checked, row.member == FormMember{&MainForm::单选框1});
    }
}

// At the screen's DPI: 96 in the tests' wine prefix, where the window is the table itself; the
// DPI test runs this again in a prefix of 144 dpi (HKCU\Control Panel\Desktop\LogPixels).
TEST(MeterWindowLayout, EveryControlAsTheTableDrawsIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "wine needs an X display: run the tests through scripts/wine-display.sh";
    int status = -1;
    const Dump dump = dumpOfProgram(L"--dump-layout", status);
    EXPECT_EQ(status, 0);
    const int dpi = screenDpi();
    if (const char* wanted = std::getenv("PEMVORA_SCREEN_DPI")) {
        ASSERT_EQ(dpi, std::stoi(wanted)) << "the wine prefix has not the DPI it was given";
    }
    expectTheTableAt(dump, dpi);
    // Made at the screen's DPI, the frame is the system's own at that DPI and the client area is
    // the table's scaled (the DPI test gives it a screen large enough).
    if (dpi != 96) {
        EXPECT_EQ(dump.client.cx, atDpi(kClientWidth, dpi));
        EXPECT_EQ(dump.client.cy, atDpi(kClientHeight, dpi));
    }
}

// Moved to a monitor of another DPI, the window lays itself out afresh there, and back at the
// table's 96 it is the table again. 120 dpi rounds a quarter of a pixel either way.
TEST(MeterWindowLayout, LaidOutAfreshOnAMoveToAnotherDpi) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "wine needs an X display: run the tests through scripts/wine-display.sh";
    for (const int dpi : {96, 120, 144, 192}) {
        int status = -1;
        const Dump dump = dumpOfProgram(L"--dump-layout-at-dpi " + std::to_wstring(dpi), status);
        EXPECT_EQ(status, 0);
        expectTheTableAt(dump, dpi);
    }
}

// The pictures of the program's icon resource DEFAULT_ICON at the system's two icon sizes, read
// from pemvora-meter.exe as a file of resources, without running it.
std::vector<std::optional<win32::IconPicture>> iconsOfTheProgramFile() {
    HMODULE file = ::LoadLibraryExW(meterProgram().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read pemvora-meter.exe's resources";
        return {};
    }
    std::vector<std::optional<win32::IconPicture>> pictures;
    for (const auto& [width, height] :
         {std::pair{SM_CXICON, SM_CYICON}, std::pair{SM_CXSMICON, SM_CYSMICON}}) {
        auto* icon = static_cast<HICON>(::LoadImageW(file, L"DEFAULT_ICON", IMAGE_ICON,
                                                     ::GetSystemMetrics(width),
                                                     ::GetSystemMetrics(height), 0));
        pictures.push_back(win32::iconPicture(icon));
        if (icon != nullptr) {
            ::DestroyIcon(icon);
        }
    }
    ::FreeLibrary(file);
    return pictures;
}

// The dump's lines: "icon" and "small icon", their size and the digest of their pixels.
TEST(MeterWindowLayout, TheWindowClassCarriesTheProgramsIconAtBothSizes) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "wine needs an X display: run the tests through scripts/wine-display.sh";
    int status = -1;
    const std::string out = runMeter(L"--dump-icons", status);
    EXPECT_EQ(status, 0);
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(split(line, '\t'));
    }
    const std::vector<std::optional<win32::IconPicture>> resource = iconsOfTheProgramFile();
    ASSERT_EQ(resource.size(), 2U);
    ASSERT_EQ(lines.size(), 2U) << out;
    const struct {
        const char* name;
        int width;
        int height;
    } sizes[] = {{"icon", ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)},
                 {"small icon", ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sizes[i].name);
        ASSERT_TRUE(resource[i].has_value()) << "the program file carries the icon at this size";
        EXPECT_EQ(resource[i]->width, sizes[i].width);
        EXPECT_EQ(resource[i]->height, sizes[i].height);
        ASSERT_EQ(lines[i].size(), 3U) << out;
        EXPECT_EQ(lines[i][0], sizes[i].name);
        EXPECT_EQ(lines[i][1],
                  std::to_string(sizes[i].width) + " " + std::to_string(sizes[i].height));
        std::ostringstream digest;
        digest << std::hex << resource[i]->digest;
        EXPECT_EQ(lines[i][2], digest.str()) << "the class's icon is the resource's picture";
    }
}

}  // namespace
}  // namespace pemvora::app
