/*
 * Makes, measures and caches fonts for drawing text. Unless the stock font serves, a request is
 * first looked up in one of the set's two maps; on a miss a font is created, narrowed where given
 * texts must fit, and stored in a holder that deletes it with the set. Callers only borrow the
 * handles and must not delete them. When creation fails, the stock font is returned but not
 * stored, so the next call tries again.
 */
#include "platform/win32/fonts.h"

#include <algorithm>
#include <utility>

#include "platform/scaled_length.h"
#include "platform/win32/dpi.h"
#include "platform/win32/wide_text.h"

namespace pemvora::platform::win32 {
namespace {

// How wide `text` is drawn in `font`, in pixels.
int textWidth(HFONT font, const std::wstring& text) {
    HDC screen = ::GetDC(nullptr);
    // The old font goes back in before the DC is released: a font still selected could not be
    // deleted by narrowedToFit.
    const HGDIOBJ old = ::SelectObject(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return static_cast<int>(size.cx);
}

// `made`, or in its place a font narrower than it, its height kept, in which each text of
// `mustFit` fits its width: one pixel of average character width less at a time.
HFONT narrowedToFit(HFONT made, const std::vector<TextToFit>& mustFit) {
    std::vector<std::pair<std::wstring, int>> texts;
    texts.reserve(mustFit.size());
    for (const TextToFit& text : mustFit) {
        texts.emplace_back(widen(text.text), text.width);
    }
    // With no texts this holds at once, and the font stays as made.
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
    // A width asks for the characters' average width.
    for (LONG width = metrics.tmAveCharWidth - 1; width > 0; --width) {
        // Only the width changes; height, weight and face carry over. From an average width of 7
        // the loop tries 6 down to 1, since 0 would ask for the default width.
        logical.lfWidth = width;
        HFONT narrower = ::CreateFontIndirectW(&logical);
        if (narrower == nullptr) {
            break;
        }
        if (fits(narrower)) {
            ::DeleteObject(made);
            // `made` is gone by now, so the caller may use only the returned handle.
            return narrower;
        }
        ::DeleteObject(narrower);
    }
    return made;
}

HFONT stockGuiFont() {
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

HFONT FontSet::defaultGuiFont(int dpi) {
    HFONT gui = stockGuiFont();
    const int atSystemDpi = systemDpi();
    if (dpi == atSystemDpi) {
        return gui;
    }
    if (const auto found = defaultGui_.find(dpi); found != defaultGui_.end()) {
        return found->second.get();
    }
    LOGFONTW logical{};
    ::GetObjectW(gui, sizeof logical, &logical);
    logical.lfHeight = platform::scaledLength(static_cast<int>(logical.lfHeight), dpi, atSystemDpi);
    // Zero lets Windows choose the width that suits the new height.
    logical.lfWidth = 0;
    HFONT made = ::CreateFontIndirectW(&logical);
    if (made == nullptr) {
        return gui;
    }
    defaultGui_.emplace(dpi, Font(made));
    return made;
}

HFONT FontSet::font(std::string_view face, int pixelHeight, int weight,
                    std::vector<TextToFit> mustFit) {
    // The order of `mustFit` counts: the same texts in another order make a second font.
    auto key = std::make_tuple(std::string(face), pixelHeight, weight, std::move(mustFit));
    if (const auto found = fonts_.find(key); found != fonts_.end()) {
        return found->second.get();
    }
    const std::wstring wideFace = widen(face);
    // A negative height asks for the character height (the em).
    HFONT made = ::CreateFontW(-pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, wideFace.c_str());
    if (made == nullptr) {
        return stockGuiFont();
    }
    made = narrowedToFit(made, std::get<3>(key));
    // The key is moved only now, after narrowedToFit has read its texts.
    fonts_.emplace(std::move(key), Font(made));
    return made;
}

// Measures the whole cell, ascent plus descent, so the result can exceed the `pixelHeight` the
// font was made with.
int textHeight(HFONT font) {
    HDC screen = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(screen, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return static_cast<int>(metrics.tmHeight);
}

}  // namespace pemvora::platform::win32
