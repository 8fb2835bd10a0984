// Draws Orvane's application icon and its two small pictures and writes them as files.
// Usage: iconmaker OUTDIR   (writes orvane.ico, binoculars.bmp and close.png into OUTDIR)
//
// All drawing is integer arithmetic, so the bytes are the same on every compiler and machine:
// the checked-in files in src/app/res are compared with a fresh run by the tests.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba rgb(std::uint32_t hex, std::uint8_t alpha = 255)
{
    return {std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex), alpha};
}

// Top-down canvas; (0, 0) is the top-left pixel.
class Canvas {
public:
    Canvas(int width, int height, Rgba background)
        : m_width(width), m_height(height), m_pixels(std::size_t(width) * std::size_t(height), background) {}

    int width() const { return m_width; }
    int height() const { return m_height; }

    const Rgba& at(int x, int y) const { return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }

    void set(int x, int y, Rgba c)
    {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = c;
    }

    // Inclusive corners.
    void fillRect(int x0, int y0, int x1, int y1, Rgba c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y, c);
    }

    void hLine(int x0, int x1, int y, Rgba c) { fillRect(x0, y, x1, y, c); }
    void vLine(int x, int y0, int y1, Rgba c) { fillRect(x, y0, x, y1, c); }

    // Disc of the pixels whose centres lie within the radius; centre and radius in half pixels,
    // so a disc can sit between pixels.
    void fillDisc(int cx2, int cy2, int r2, Rgba c)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const int dx = 2 * x + 1 - cx2;
                const int dy = 2 * y + 1 - cy2;
                if (dx * dx + dy * dy <= r2 * r2)
                    set(x, y, c);
            }
    }

private:
    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels;
};

// --- little-endian byte writer ---

class Bytes {
public:
    void u8(unsigned v) { m_data.push_back(std::uint8_t(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void be32(std::uint32_t v) { u8(v >> 24); u8((v >> 16) & 0xFF); u8((v >> 8) & 0xFF); u8(v & 0xFF); }
    void append(const std::vector<std::uint8_t>& more) { m_data.insert(m_data.end(), more.begin(), more.end()); }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::size_t size() const { return m_data.size(); }

private:
    std::vector<std::uint8_t> m_data;
};

void bitmapInfoHeader(Bytes& out, int width, int heightField, int bitCount, std::uint32_t imageSize)
{
    out.u32(40);
    out.u32(std::uint32_t(width));
    out.u32(std::uint32_t(heightField));
    out.u16(1);         // planes
    out.u16(unsigned(bitCount));
    out.u32(0);         // BI_RGB, uncompressed
    out.u32(imageSize);
    out.u32(0);         // pixels per metre: unspecified
    out.u32(0);
    out.u32(0);         // no palette
    out.u32(0);
}

// 24-bit BGR rows, bottom-up, each padded to a multiple of 4 bytes.
std::vector<std::uint8_t> bgrRows(const Canvas& c)
{
    Bytes out;
    const int pad = (4 - (c.width() * 3) % 4) % 4;
    for (int y = c.height() - 1; y >= 0; --y) {
        for (int x = 0; x < c.width(); ++x) {
            // A transparent pixel carries black so that the AND/XOR pair leaves the screen untouched.
            const Rgba& p = c.at(x, y);
            const bool clear = p.a == 0;
            out.u8(clear ? 0 : p.b);
            out.u8(clear ? 0 : p.g);
            out.u8(clear ? 0 : p.r);
        }
        for (int i = 0; i < pad; ++i)
            out.u8(0);
    }
    return out.data();
}

// --- the application icon: a green ledger with ruled pages and a gold coin ---

Canvas drawLedgerIcon()
{
    const Rgba clear{};
    Canvas c(48, 48, clear);

    const Rgba coverDark = rgb(0x0E4D2C);
    const Rgba cover = rgb(0x17703F);
    const Rgba coverLight = rgb(0x2E9457);
    const Rgba paper = rgb(0xFBF6E4);
    const Rgba paperEdge = rgb(0xD9D2B8);
    const Rgba rule = rgb(0x8FB4E0);
    const Rgba margin = rgb(0xD0463C);
    const Rgba header = rgb(0x3A6FB5);

    // Cover with a darker spine and a light edge on top.
    c.fillRect(4, 3, 37, 44, cover);
    c.fillRect(4, 3, 9, 44, coverDark);
    c.hLine(10, 37, 3, coverLight);
    // Stacked page edges below and to the right of the page.
    c.fillRect(11, 5, 36, 42, paperEdge);
    c.fillRect(11, 5, 35, 41, paper);
    c.hLine(12, 36, 42, paper);
    // Spine bands.
    c.hLine(4, 9, 8, coverLight);
    c.hLine(4, 9, 39, coverLight);

    // The page: a heading bar, ruled lines, a red margin and an amount column.
    c.fillRect(13, 7, 33, 8, header);
    for (int y = 12; y <= 40; y += 4)
        c.hLine(12, 34, y, rule);
    c.vLine(17, 10, 40, margin);
    c.vLine(28, 10, 40, rule);
    // A few entries written on the lines.
    const Rgba ink = rgb(0x33415C);
    const std::array<std::array<int, 2>, 6> entries{{{19, 25}, {19, 23}, {19, 26}, {19, 22}, {19, 24}, {19, 21}}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int y = 11 + 4 * int(i);
        c.hLine(entries[i][0], entries[i][1], y, ink);
        c.hLine(30, 33, y, ink);
    }

    // Gold coin at the lower right, overlapping the book.
    const Rgba rim = rgb(0x9C6B0C);
    const Rgba gold = rgb(0xE5B22B);
    const Rgba goldLight = rgb(0xF8D86A);
    const Rgba goldDark = rgb(0xB8860F);
    c.fillDisc(74, 72, 22, rim);
    c.fillDisc(74, 72, 19, gold);
    c.fillDisc(72, 70, 13, goldLight);
    c.fillDisc(74, 72, 13, gold);
    // A dollar sign stamped in the middle.
    static const char* const dollar[] = {
        "..#..",
        ".####",
        "##.#.",
        "##.#.",
        ".###.",
        "..###",
        "..#.#",
        "####.",
        "..#..",
    };
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 5; ++col)
            if (dollar[row][col] == '#')
                c.set(35 + col, 31 + row, goldDark);
    return c;
}

std::vector<std::uint8_t> icoFile(const Canvas& c)
{
    const std::vector<std::uint8_t> xorBits = bgrRows(c);

    // 1-bit AND mask, bottom-up, rows padded to 32 bits; a set bit is transparent.
    Bytes mask;
    const int rowBytes = ((c.width() + 31) / 32) * 4;
    for (int y = c.height() - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(std::size_t(rowBytes), 0);
        for (int x = 0; x < c.width(); ++x)
            if (c.at(x, y).a == 0)
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        mask.append(row);
    }

    const std::uint32_t imageBytes = std::uint32_t(40 + xorBits.size() + mask.size());

    Bytes out;
    out.u16(0);         // ICONDIR: reserved
    out.u16(1);         // type: icon
    out.u16(1);         // one image
    out.u8(unsigned(c.width()));
    out.u8(unsigned(c.height()));
    out.u8(0);          // no palette
    out.u8(0);
    out.u16(1);         // planes
    out.u16(24);        // bits per pixel
    out.u32(imageBytes);
    out.u32(6 + 16);    // image offset: right after the one directory entry
    bitmapInfoHeader(out, c.width(), 2 * c.height(), 24, std::uint32_t(xorBits.size() + mask.size()));
    out.append(xorBits);
    out.append(mask.data());
    return out.data();
}

// --- the search button's picture: blue binoculars on black ---

Canvas drawBinoculars()
{
    Canvas c(16, 16, rgb(0x000000));
    const Rgba navy = rgb(0x0A2A7A);
    const Rgba blue = rgb(0x1F55C8);
    const Rgba light = rgb(0x5C9BF0);
    const Rgba glint = rgb(0xBFDBFF);

    // Eyepieces, bodies and the hinge between them.
    c.fillRect(3, 1, 5, 3, light);
    c.fillRect(10, 1, 12, 3, light);
    c.fillRect(2, 4, 6, 8, blue);
    c.fillRect(9, 4, 13, 8, blue);
    c.vLine(2, 4, 8, navy);
    c.vLine(9, 4, 8, navy);
    c.fillRect(7, 5, 8, 7, navy);
    // Objective lenses: a navy rim around a lighter glass with a glint.
    c.fillDisc(9, 23, 7, navy);
    c.fillDisc(23, 23, 7, navy);
    c.fillDisc(9, 23, 5, light);
    c.fillDisc(23, 23, 5, light);
    c.set(3, 10, glint);
    c.set(10, 10, glint);
    return c;
}

std::vector<std::uint8_t> bmpFile(const Canvas& c)
{
    const std::vector<std::uint8_t> pixels = bgrRows(c);
    Bytes out;
    out.u8('B');
    out.u8('M');
    out.u32(std::uint32_t(14 + 40 + pixels.size()));
    out.u32(0);
    out.u32(14 + 40);
    bitmapInfoHeader(out, c.width(), c.height(), 24, std::uint32_t(pixels.size()));
    out.append(pixels);
    return out.data();
}

// --- the close picture: a red cross with soft edges on a transparent ground ---

Canvas drawClose()
{
    Canvas c(16, 16, Rgba{});
    // Strokes along the diagonals from (3.5, 3.5) to (12.5, 12.5) and mirrored, half width 1.25 px,
    // with round caps. Coordinates in eighths of a pixel; 4 x 4 samples per pixel give the coverage.
    constexpr int lo = 28, hi = 100, halfWidth = 10;
    auto inStroke = [&](int sx, int sy, bool falling) {
        // u runs along the stroke, v across it (both scaled by sqrt 2).
        const int u = falling ? sx + sy : sx + (128 - sy);
        const int v = falling ? sx - sy : sx - (128 - sy);
        const int uClamped = u < 2 * lo ? 2 * lo : (u > 2 * hi ? 2 * hi : u);
        const int du = u - uClamped;
        return du * du + v * v <= 2 * halfWidth * halfWidth;
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int covered = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const int sx = 8 * x + 1 + 2 * i;
                    const int sy = 8 * y + 1 + 2 * j;
                    if (inStroke(sx, sy, true) || inStroke(sx, sy, false))
                        ++covered;
                }
            if (covered > 0)
                c.set(x, y, rgb(0xC62828, std::uint8_t((covered * 255 + 8) / 16)));
        }
    return c;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void pngChunk(Bytes& out, const char type[4], const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.be32(std::uint32_t(body.size()));
    out.append(typed);
    out.be32(crc32(typed.data(), typed.size()));
}

// 8-bit RGBA PNG; the image data is one stored (uncompressed) deflate block, which needs no zlib.
std::vector<std::uint8_t> pngFile(const Canvas& c)
{
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < c.height(); ++y) {
        raw.push_back(0);   // filter: none
        for (int x = 0; x < c.width(); ++x) {
            const Rgba& p = c.at(x, y);
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }

    Bytes ihdr;
    ihdr.be32(std::uint32_t(c.width()));
    ihdr.be32(std::uint32_t(c.height()));
    ihdr.u8(8);     // bit depth
    ihdr.u8(6);     // colour type: RGBA
    ihdr.u8(0);     // deflate
    ihdr.u8(0);     // adaptive filtering
    ihdr.u8(0);     // no interlace

    Bytes zlib;
    zlib.u8(0x78);
    zlib.u8(0x01);
    zlib.u8(0x01);  // final block, stored
    zlib.u16(unsigned(raw.size()));
    zlib.u16(unsigned(~raw.size() & 0xFFFF));
    zlib.append(raw);
    zlib.be32(adler32(raw));

    Bytes out;
    out.append({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    pngChunk(out, "IHDR", ihdr.data());
    pngChunk(out, "IDAT", zlib.data());
    pngChunk(out, "IEND", {});
    return out.data();
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "%s: write failed\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const bool ok = writeFile(dir + "orvane.ico", icoFile(drawLedgerIcon()))
                    && writeFile(dir + "binoculars.bmp", bmpFile(drawBinoculars()))
                    && writeFile(dir + "close.png", pngFile(drawClose()));
    return ok ? 0 : 1;
}
