#include "platform/win32/gdi_object.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>

namespace pemvora::platform::win32 {
namespace {

// Whether GDI still holds `object`.
bool alive(HGDIOBJ object) {
    return ::GetObjectType(object) != 0;
}

TEST(GdiObject, GivesItsObjectBackWhenItGoesOrTakesAnother) {
    HBRUSH first = ::CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH second = ::CreateSolidBrush(RGB(0, 255, 0));
    ASSERT_TRUE(alive(first));
    {
        Brush held(first);
        EXPECT_EQ(held.get(), first);
        held.reset(second);
        EXPECT_FALSE(alive(first)) << "the first given back when the holder took another";
        EXPECT_TRUE(alive(second));
    }
    EXPECT_FALSE(alive(second)) << "given back when the holder went";
}

TEST(GdiObject, AMoveHandsTheObjectOverOnce) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HPEN other = ::CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    Pen target(other);
    {
        Pen source(pen);
        target = std::move(source);
        EXPECT_FALSE(alive(other)) << "what the target held is given back";
        EXPECT_FALSE(source);  // NOLINT(bugprone-use-after-move): moved-from is empty
        Pen moved(std::move(target));
        EXPECT_EQ(moved.get(), pen);
        target = std::move(moved);
    }
    EXPECT_TRUE(alive(pen)) << "the moved-from holders gave nothing back";
    EXPECT_EQ(target.get(), pen);
    target.reset();
    EXPECT_FALSE(alive(pen));
    EXPECT_FALSE(target);
}

TEST(GdiObject, FontsAndBitmapsAreDeletedAndIconsDestroyed) {
    HFONT font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HBITMAP bitmap = ::CreateBitmap(4, 4, 1, 32, nullptr);
    {
        const Font heldFont(font);
        const Bitmap heldBitmap(bitmap);
        EXPECT_TRUE(alive(font));
        EXPECT_TRUE(alive(bitmap));
    }
    EXPECT_FALSE(alive(font));
    EXPECT_FALSE(alive(bitmap));

    // A 16 x 16 monochrome icon: AND mask, then XOR mask, a bit a pixel.
    std::array<std::uint8_t, 32> andMask{};
    std::array<std::uint8_t, 32> xorMask{};
    xorMask.fill(0xFF);
    HICON icon = ::CreateIcon(nullptr, 16, 16, 1, 1, andMask.data(), xorMask.data());
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_NE(::GetIconInfo(icon, &info), FALSE);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    { const GdiObject<HICON> held(icon); }
    EXPECT_EQ(::GetIconInfo(icon, &info), FALSE) << "the icon was destroyed";
}

}  // namespace
}  // namespace pemvora::platform::win32
