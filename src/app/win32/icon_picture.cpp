/*
 * Turns an icon handle into plain values that can be compared: the colour bitmap is read through
 * GDI in one fixed pixel format and its bytes are folded into one number, so equal pictures give
 * equal results whatever their handles.
 */
#include "app/win32/icon_picture.h"

#include <vector>

#include "platform/win32/gdi_object.h"

namespace pemvora::app::win32 {

std::optional<IconPicture> iconPicture(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || ::GetIconInfo(icon, &info) == FALSE) {
        return std::nullopt;
    }
    // GetIconInfo hands over copies of the icon's bitmaps.
    const platform::win32::Bitmap colourCopy(info.hbmColor);
    // The mask takes no part in the digest: icons that differ only there compare equal.
    const platform::win32::Bitmap maskCopy(info.hbmMask);
    BITMAP colour{};
    // A black-and-white icon has no colour bitmap, so it ends here too.
    if (info.hbmColor == nullptr || ::GetObjectW(info.hbmColor, sizeof colour, &colour) == 0) {
        return std::nullopt;
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = colour.bmWidth;
    format.bmiHeader.biHeight = -colour.bmHeight;  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels need no padding: 16 by 16 takes exactly 1024 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(colour.bmWidth) *
                                     static_cast<std::size_t>(colour.bmHeight) * 4);
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(colour.bmHeight),
                                 pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    // Rows left unread would stay zero and be digested as if they were the icon's.
    if (rows != colour.bmHeight) {
        return std::nullopt;
    }
    std::uint64_t digest = 14695981039346656037ULL;
    for (const std::uint8_t byte : pixels) {
        digest = (digest ^ byte) * 1099511628211ULL;
    }
    return IconPicture{static_cast<int>(colour.bmWidth), static_cast<int>(colour.bmHeight), digest};
}

}  // namespace pemvora::app::win32
