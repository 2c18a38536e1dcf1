#include "app/win32/fonts.h"

#include <string>

#include "app/win32/dpi.h"
#include "app/window_scale.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {

HFONT FontSet::font(const FontSpec& wanted, int dpi) {
    auto* gui = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    const int atSystemDpi = systemDpi();
    if (wanted.isDefaultGui() && dpi == atSystemDpi) {
        return gui;
    }
    const auto key = std::make_tuple(wanted.face, wanted.pixelHeight, wanted.weight, dpi);
    if (const auto found = fonts_.find(key); found != fonts_.end()) {
        return found->second.get();
    }
    HFONT made = nullptr;
    if (wanted.isDefaultGui()) {
        LOGFONTW logical{};
        ::GetObjectW(gui, sizeof logical, &logical);
        logical.lfHeight = scaledLength(static_cast<int>(logical.lfHeight), dpi, atSystemDpi);
        logical.lfWidth = 0;
        made = ::CreateFontIndirectW(&logical);
    } else {
        const std::wstring face = platform::win32::widen(wanted.face);
        // A negative height asks for the character height (the em), as the layout stores it.
        made = ::CreateFontW(-scaledFont(wanted, dpi).pixelHeight, 0, 0, 0, wanted.weight, FALSE,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    }
    if (made == nullptr) {
        return gui;
    }
    fonts_.emplace(key, Font(made));
    return made;
}

int textHeight(HFONT font) {
    HDC screen = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(screen, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return static_cast<int>(metrics.tmHeight);
}

}  // namespace pemvora::app::win32
