/*
 * Describes a live window as text and keeps such text in a file. One walk over the children asks
 * the system, and for tips the window itself, and builds a line per control; the class's icons are
 * described apart from it. The periodic dump takes its text from a function the caller gives and
 * hands it to the file writer on each timer tick. Its path and function are shared by the whole
 * process, so a later call redirects a dump already running.
 */
#include "app/win32/layout_dump.h"

#include <commctrl.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/win32/icon_picture.h"
#include "app/window_scale.h"
#include "platform/win32/control_views.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

// The tooltip controls of the thread of `window`.
std::vector<HWND> tooltipsOf(HWND window) {
    // Tooltips are popups, not children, so the walk over the children would not meet them. The
    // callback captures nothing, as the API takes a plain function pointer: the list travels in
    // LPARAM.
    std::vector<HWND> tooltips;
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(window, nullptr),
        [](HWND candidate, LPARAM param) -> BOOL {
            std::array<wchar_t, 64> className{};
            ::GetClassNameW(candidate, className.data(), static_cast<int>(className.size()));
            if (std::wstring_view(className.data()) == TOOLTIPS_CLASSW) {
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(candidate);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tooltips));
    return tooltips;
}

// The tip of `child` as its tooltip would show it now: asked of the window as the tooltip that
// holds the child as a tool asks (TTN_GETDISPINFOW); empty when it has none.
std::string tipOf(HWND window, const std::vector<HWND>& tooltips, HWND child) {
    for (HWND tooltip : tooltips) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = window;
        // A tool is known by its window and id together; MainWindow::addTip registers the child's
        // handle as the id.
        tool.uId = reinterpret_cast<UINT_PTR>(child);
        if (::SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) == 0) {
            continue;
        }
        // Filled in as the tooltip would: MainWindow answers only when hwndFrom is its own
        // tooltip, and finds the control by idFrom.
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = tooltip;
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(child);
        info.hdr.code = TTN_GETDISPINFOW;
        // The window may write into szText or point lpszText at a buffer of its own. Starting at
        // the zeroed szText, a request nobody answers gives an empty tip.
        info.lpszText = info.szText;
        ::SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText != nullptr ? platform::win32::narrow(info.lpszText) : std::string();
    }
    return {};
}

// A tip as one field: its line breaks as \n, "-" for none.
std::string tipField(const std::string& tip) {
    if (tip.empty()) {
        return "-";
    }
    std::string field;
    // A raw line break would split the child's line in two.
    for (const char c : tip) {
        field += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return field;
}

}  // namespace

std::string dumpLayout(HWND window, int dpi) {
    std::string out;
    if (dpi != kTableDpi) {
        RECT client{};
        ::GetClientRect(window, &client);
        RECT outer{};
        ::GetWindowRect(window, &outer);
        // A client rectangle starts at 0 0, so right and bottom are its size; the window's is in
        // screen coordinates and needs the subtraction.
        out += "dpi\t" + std::to_string(dpi) + "\tclient\t" + std::to_string(client.right) + ' ' +
               std::to_string(client.bottom) + "\twindow\t" +
               std::to_string(outer.right - outer.left) + ' ' +
               std::to_string(outer.bottom - outer.top) + '\n';
    }
    const std::vector<HWND> tooltips = tooltipsOf(window);
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        std::array<wchar_t, 64> className{};
        ::GetClassNameW(child, className.data(), static_cast<int>(className.size()));
        // Comes in screen coordinates: with the client area's corner at 100 50, a child at 110 60
        // is listed at 10 10.
        RECT box{};
        ::GetWindowRect(child, &box);
        ::MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&box), 2);
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
        LOGFONTW font{};
        // A control that was given no font answers null, and its face stays empty, its height and
        // weight 0.
        if (auto* handle = reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0))) {
            ::GetObjectW(handle, sizeof font, &font);
        }
        // These bits mean a button's type only in the Button class: CBS_DROPDOWNLIST has the same
        // value, 3, as BS_AUTOCHECKBOX.
        const DWORD kind = style & BS_TYPEMASK;
        const bool checkable = std::wstring_view(className.data()) == L"Button" &&
                               (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON);
        const LRESULT check = checkable ? ::SendMessageW(child, BM_GETCHECK, 0, 0) : 0;
        HWND focus = ::GetFocus();
        const bool focused = focus == child || (focus != nullptr && ::IsChild(child, focus));
        std::string text = platform::win32::windowText(child);
        // Visibility is the child's own style bit, so a shown control counts as shown even while
        // its parent is hidden. The font height loses its sign: -12 is written as 12.
        out += std::to_string(::GetDlgCtrlID(child)) + '\t' +
               platform::win32::narrow(className.data()) + '\t' + std::to_string(box.left) + ' ' +
               std::to_string(box.top) + ' ' + std::to_string(box.right - box.left) + ' ' +
               std::to_string(box.bottom - box.top) + '\t' +
               ((style & WS_VISIBLE) != 0 ? "shown" : "hidden") + '\t' +
               ((style & WS_TABSTOP) != 0 ? "tab" : "notab") + '\t' +
               platform::win32::narrow(font.lfFaceName) + '\t' +
               std::to_string(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight) + '\t' +
               std::to_string(font.lfWeight) + '\t' +
               (checkable ? (check == BST_CHECKED ? "checked" : "unchecked") : "-") + '\t' +
               (focused ? "focus" : "-") + '\t' + text + '\t' +
               tipField(tipOf(window, tooltips, child)) + '\n';
    }
    return out;
}

std::string dumpClassIcons(HWND window) {
    std::string out;
    for (const auto& [name, index] :
         {std::pair{"icon", GCLP_HICON}, {"small icon", GCLP_HICONSM}}) {
        out += name;
        const auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(window, index));
        if (const std::optional<IconPicture> picture = iconPicture(icon)) {
            // 64 bits take at most 16 hexadecimal digits; leading zeros are not written.
            std::array<char, 16> digest{};
            const auto end = std::to_chars(digest.begin(), digest.end(), picture->digest, 16).ptr;
            out += '\t' + std::to_string(picture->width) + ' ' + std::to_string(picture->height) +
                   '\t' + std::string(digest.begin(), end) + '\n';
        } else {
            out += "\tnone\n";
        }
    }
    return out;
}

void replaceFile(const std::string& path, const std::string& text) {
    const std::wstring target = platform::win32::widen(path);
    // In the target's own directory, so the move is a rename and copies no data.
    const std::wstring part = target + L".part";
    std::FILE* file = ::_wfopen(part.c_str(), L"wb");
    if (file == nullptr) {
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes what is still buffered and can fail as well, so it comes before the move.
    // After any failure the target keeps its former content.
    if (std::fclose(file) == 0 && written) {
        ::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

namespace {

// The timer of dumpEvery, on the main window beside the window's own.
constexpr UINT_PTR kDumpTimer = 0x5044;
// Of the one window a process dumps.
std::string dumpPath;
std::function<std::string()> dumpText;

// Runs on the window's thread, from its message loop, so a slow dump holds up the window.
void CALLBACK dumpNow(HWND /*window*/, UINT /*message*/, UINT_PTR /*timer*/, DWORD /*time*/) {
    replaceFile(dumpPath, dumpText());
}

}  // namespace

void dumpEvery(HWND window, const std::string& path, UINT period,
               std::function<std::string()> dump) {
    dumpPath = path;
    dumpText = std::move(dump);
    // The first dump does not wait for a period to pass; the path and function must be set by now.
    dumpNow(window, WM_TIMER, kDumpTimer, 0);
    ::SetTimer(window, kDumpTimer, period, &dumpNow);
}

}  // namespace pemvora::app::win32
