// Loads a Windows icon file with its transparency mask applied.
#include "iconfile.h"

#include <QFile>

namespace {

// Reads an unsigned little-endian value of 1 to 4 bytes: bytes 01 02 give 0x0201.
quint32 readLe(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

} // namespace

QImage IconImageFromData(const QByteArray& ico)
{
    QImage image = QImage::fromData(ico, "ICO");
    // The first entry only; anything but an uncompressed 24-bit image is left to Qt as it is.
    if (image.isNull() || ico.size() < 6 + 16 || readLe(ico, 2, 2) != 1 || readLe(ico, 4, 2) < 1)
        return image;
    // The first entry's data offset is the last field of that entry, at byte 18.
    const qsizetype offset = readLe(ico, 18, 4);
    if (offset + 40 > ico.size())
        return image;
    const int width = static_cast<int>(readLe(ico, offset + 4, 4));
    // The stored height counts colour rows and mask rows together, so it is halved.
    const int height = static_cast<int>(readLe(ico, offset + 8, 4)) / 2;
    const int bitCount = static_cast<int>(readLe(ico, offset + 14, 2));
    const quint32 compression = readLe(ico, offset + 16, 4);
    if (bitCount != 24 || compression != 0 || width != image.width() || height != image.height())
        return image;
    // Rows are padded to 4 bytes: a 16-pixel row takes 48 colour bytes and 4 mask bytes.
    const qsizetype colourRow = ((width * 24 + 31) / 32) * 4;
    const qsizetype maskRow = ((width + 31) / 32) * 4;
    // The mask follows the header, whose size is its first field, and then the colour rows.
    const qsizetype mask = offset + readLe(ico, offset, 4) + colourRow * height;
    if (mask + maskRow * height > ico.size())
        return image;

    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const qsizetype row = mask + maskRow * (height - 1 - y); // rows run bottom-up
        for (int x = 0; x < width; ++x) {
            // Bits run from the high one: pixel 0 is bit 0x80 of the row's first byte, and a set
            // bit makes the pixel fully transparent.
            if (static_cast<unsigned char>(ico[row + x / 8]) & (0x80 >> (x % 8)))
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return image;
}

QIcon LoadIconFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    const QImage image = IconImageFromData(file.readAll());
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
