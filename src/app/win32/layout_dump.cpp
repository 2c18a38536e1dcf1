#include "app/win32/layout_dump.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "app/win32/control_views.h"
#include "app/win32/icon_picture.h"
#include "app/window_scale.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {

std::string dumpLayout(HWND window, int dpi) {
    std::string out;
    if (dpi != kTableDpi) {
        RECT client{};
        ::GetClientRect(window, &client);
        RECT outer{};
        ::GetWindowRect(window, &outer);
        out += "dpi\t" + std::to_string(dpi) + "\tclient\t" + std::to_string(client.right) + ' ' +
               std::to_string(client.bottom) + "\twindow\t" +
               std::to_string(outer.right - outer.left) + ' ' +
               std::to_string(outer.bottom - outer.top) + '\n';
    }
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        std::array<wchar_t, 64> className{};
        ::GetClassNameW(child, className.data(), static_cast<int>(className.size()));
        RECT box{};
        ::GetWindowRect(child, &box);
        ::MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&box), 2);
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
        LOGFONTW font{};
        if (auto* handle = reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0))) {
            ::GetObjectW(handle, sizeof font, &font);
        }
        const DWORD kind = style & BS_TYPEMASK;
        const bool checkable = std::wstring_view(className.data()) == L"Button" &&
                               (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON);
        const LRESULT check = checkable ? ::SendMessageW(child, BM_GETCHECK, 0, 0) : 0;
        HWND focus = ::GetFocus();
        const bool focused = focus == child || (focus != nullptr && ::IsChild(child, focus));
        std::string text = windowText(child);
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
               (focused ? "focus" : "-") + '\t' + text + '\n';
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

}  // namespace pemvora::app::win32
