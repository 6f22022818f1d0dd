/*
 * The clipboard helpers are checked both ways. Text and pictures put on the system clipboard must
 * read back unchanged, and reading a picture when none is there must throw.
 */
#include "platform/gui/Clipboard.h"

#include "GUITestApp.h"
#include "platform/KVError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>

namespace kv {
namespace {

TEST(Clipboard, ReadingAPictureFromAClipboardWithoutOneFails)
{
    test::GUITestApp();
    // The clipboard is emptied first so a picture left by an earlier test cannot make
    // ClipboardHasBitmap true.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(ClipboardHasBitmap());
    EXPECT_THAT([] { ReadClipboardBitmap(); },
                testing::ThrowsMessage<EKorvelaError>(testing::StrEq("The clipboard holds no picture")));
    PutClipboardText("Höhe 1200 m\r\n5\t6");
    EXPECT_EQ(ReadClipboardText(), "Höhe 1200 m\r\n5\t6");
    EXPECT_THROW(ReadClipboardBitmap(), EKorvelaError);
}

TEST(Clipboard, PicturesComeBackWithTheirColours)
{
    test::GUITestApp();
    for (TPixelFormat format : {pf1bit, pf8bit, pf24bit}) {
        SCOPED_TRACE(BitsPerPixel(format));
        TBitmap bitmap(5, 3, format);
        bitmap.SetPixel(0, 0, clWhite);
        bitmap.SetPixel(4, 2, format == pf1bit ? clWhite : clRed);
        PutClipboardBitmap(bitmap);
        ASSERT_TRUE(ClipboardHasBitmap());
        const TBitmap back = ReadClipboardBitmap();
        ASSERT_EQ(back.Width(), 5);
        ASSERT_EQ(back.Height(), 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(back.GetPixel(x, y), bitmap.GetPixel(x, y)) << x << "," << y;
    }
    // Putting a picture replaces the text that was put earlier, so reading text now gives an empty
    // string.
    EXPECT_EQ(ReadClipboardText(), "");
}

} // namespace
} // namespace kv
