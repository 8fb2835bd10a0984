// The icon loader: the 1-bit mask of a 24-bit icon makes its pixels transparent.
#include "iconfile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>

namespace {

// Appends the low `bytes` bytes of value, least significant first: 0x0118 with 2 bytes gives 0x18
// then 0x01.
void putLe(QByteArray& data, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// An 8 x 8, 24-bit icon: red everywhere, the left half masked out.
QByteArray maskedIcon()
{
    const int side = 8;
    // Colour rows are padded to 32 bits: (8 * 24 + 31) / 32 = 6 words, so 24 bytes, which leaves
    // no padding at this width.
    const int colourRow = ((side * 24 + 31) / 32) * 4;
    // The 8 mask bits of a row fit in one byte, padded to 4.
    const int maskRow = 4;
    // 40 + 24 * 8 + 4 * 8 = 264 bytes of image after the header.
    const int imageBytes = 40 + colourRow * side + maskRow * side;
    QByteArray ico;
    putLe(ico, 0, 2); putLe(ico, 1, 2); putLe(ico, 1, 2);                 // ICONDIR
    ico.append(char(side)); ico.append(char(side)); ico.append('\0'); ico.append('\0');
    // Offset 22 is the 6-byte directory header plus the single 16-byte entry.
    putLe(ico, 1, 2); putLe(ico, 24, 2); putLe(ico, imageBytes, 4); putLe(ico, 22, 4);
    // The height field is doubled because it covers the colour rows and the mask rows together.
    putLe(ico, 40, 4); putLe(ico, side, 4); putLe(ico, side * 2, 4);     // BITMAPINFOHEADER
    putLe(ico, 1, 2); putLe(ico, 24, 2); putLe(ico, 0, 4);
    putLe(ico, colourRow * side + maskRow * side, 4);
    putLe(ico, 0, 4); putLe(ico, 0, 4); putLe(ico, 0, 4); putLe(ico, 0, 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < colourRow; ++x)
            ico.append(x < side * 3 && x % 3 == 2 ? char(0xff) : '\0');      // BGR: red
    for (int y = 0; y < side; ++y) {
        // 0xf0 sets the bits of the four leftmost pixels, and a set bit marks a pixel transparent;
        // all rows are alike, so the bottom-up order does not matter.
        ico.append(char(0xf0));                                          // left four masked
        ico.append(3, '\0');
    }
    return ico;
}

} // namespace

TEST(IconFile, MaskedPixelsAreTransparentAndTheOthersKeepTheirColour)
{
    const QImage image = IconImageFromData(maskedIcon());
    ASSERT_EQ(image.size(), QSize(8, 8));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const QColor pixel = image.pixelColor(x, y);
            if (x < 4) {
                EXPECT_EQ(pixel.alpha(), 0);
            } else {
                EXPECT_EQ(pixel.alpha(), 255);
                EXPECT_EQ(pixel.red(), 255);
                // A zero blue channel shows the BGR bytes were not read as RGB.
                EXPECT_EQ(pixel.blue(), 0);
            }
        }
    }
}

TEST(IconFile, WhatIsNotAnIconGivesNothing)
{
    EXPECT_TRUE(IconImageFromData(QByteArray("not an icon")).isNull());
    // A path that cannot be opened also gives a null image.
    EXPECT_TRUE(LoadIconFile(QStringLiteral("/nonexistent/orvane.ico")).isNull());
}
