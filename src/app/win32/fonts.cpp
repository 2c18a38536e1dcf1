#include "app/win32/fonts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/dpi.h"
#include "app/window_scale.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

// How wide `text` is drawn in `font`, in pixels.
int textWidth(HFONT font, const std::wstring& text) {
    HDC screen = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return static_cast<int>(size.cx);
}

// A face the system chooses may draw wider than the one the table was drawn with (on a Chinese
// Windows that is SimSun, whose Latin letters are half-width; wine gives Liberation Sans, in
// which "COM" is 45 px of its label's 40): such a font is made narrower, its height kept, until
// each text the table sets in it fits its control at `dpi`. Returns `made` or the narrower font
// in its place.
HFONT narrowedToFit(HFONT made, const FontSpec& wanted, int dpi) {
    std::vector<std::pair<std::wstring, int>> texts;  // and the width of each one's control
    for (const ControlLayout& row : windowControls()) {
        if (row.font.face == wanted.face && row.font.pixelHeight == wanted.pixelHeight &&
            row.font.weight == wanted.weight && !row.text.empty()) {
            texts.emplace_back(platform::win32::widen(row.text), scaledRect(row.rect, dpi).width);
        }
    }
    const auto fits = [&texts](HFONT font) {
        return std::all_of(texts.begin(), texts.end(), [font](const auto& text) {
            return textWidth(font, text.first) <= text.second;
        });
    };
    if (fits(made)) {
        return made;
    }
    LOGFONTW logical{};
    ::GetObjectW(made, sizeof logical, &logical);
    HDC screen = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(screen, made);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    // A width asks for the characters' average width: one pixel narrower at a time.
    for (LONG width = metrics.tmAveCharWidth - 1; width > 0; --width) {
        logical.lfWidth = width;
        HFONT narrower = ::CreateFontIndirectW(&logical);
        if (narrower == nullptr) {
            break;
        }
        if (fits(narrower)) {
            ::DeleteObject(made);
            return narrower;
        }
        ::DeleteObject(narrower);
    }
    return made;
}

}  // namespace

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
        if (made != nullptr && wanted.face.empty()) {
            made = narrowedToFit(made, wanted, dpi);
        }
    }
    if (made == nullptr) {
        return gui;
    }
    fonts_.emplace(key, Font(made));
    return made;
}

int textHeight(HFONT font) {
    HDC screen = ::GetDC(nullptr);
    // The old font goes back before the DC is released, so that `font` is not left selected.
    const HGDIOBJ old = ::SelectObject(screen, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return static_cast<int>(metrics.tmHeight);
}

}  // namespace pemvora::app::win32
