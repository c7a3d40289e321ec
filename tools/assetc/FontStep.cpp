/*
 * Turns a text of pixel glyphs into bitmap font files. ParsePixelGlyphs checks the text and fills
 * the glyph list; the METRICS1 and METRICS2 writers then lay the glyphs out on sheets 256 pixels
 * wide, add the metrics text that describes the layout, and return names and bytes in memory. Only
 * WritePixelFontFolder touches the disk, and it writes nothing until every font has been made. The
 * writers rely on the limits the parser enforces: sizes of 1 to 16 pixels and codes of 32 to 255.
 */
#include "tools/assetc/FontStep.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace QNTools {

namespace {

// Texture pixels for each glyph pixel, both ways. Cell sizes and the descent are multiplied by it
// too, so the metrics stay in texture pixels.
constexpr int32_t Scale = 2;
constexpr int32_t TextureWidth = 256;
constexpr int32_t LargestTexture = 256;

struct Rgb {
    uint8_t red, green, blue;
};
constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};
constexpr Rgb SeparatorColour{255, 0, 255};

// An RGB image held top row first; only Bmp turns it upside down.
class Picture {
public:
    Picture(int32_t width, int32_t height, Rgb fill)
        : m_width(width), m_height(height), m_pixels(size_t(width * height), fill) {}
    // The point must lie inside the picture. The writers ensure this by working out cells per row
    // and sheet height before they draw.
    void Set(int32_t x, int32_t y, Rgb colour) { m_pixels[size_t(y * m_width + x)] = colour; }

    // A 24-bit BMP, rows bottom-up.
    std::string Bmp() const {
        // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and is rounded
        // up to 16, while 256 takes 768 and needs no padding.
        const uint32_t rowBytes = (uint32_t(m_width) * 3 + 3) & ~3u;
        const uint32_t pixelBytes = rowBytes * uint32_t(m_height);
        std::string out = "BM";
        // The 54 bytes are the 14-byte file header and the 40-byte info header, after which the
        // pixels begin.
        Put32(out, 54 + pixelBytes);
        Put32(out, 0);
        Put32(out, 54);
        Put32(out, 40);
        Put32(out, uint32_t(m_width));
        Put32(out, uint32_t(m_height));
        Put16(out, 1);
        Put16(out, 24);
        // The last six header fields stay zero: no compression, then image size, two resolutions
        // and two palette counts that an uncompressed 24-bit image can leave unset.
        for (int i = 0; i < 6; ++i)
            Put32(out, 0);
        for (int32_t y = m_height - 1; y >= 0; --y) {
            std::string row(rowBytes, '\0');
            for (int32_t x = 0; x < m_width; ++x) {
                const Rgb& p = m_pixels[size_t(y * m_width + x)];
                row[size_t(x) * 3] = char(p.blue);
                row[size_t(x) * 3 + 1] = char(p.green);
                row[size_t(x) * 3 + 2] = char(p.red);
            }
            out += row;
        }
        return out;
    }

private:
    // Writes the low byte first, as BMP requires, whatever the byte order of the machine.
    static void Put16(std::string& out, uint32_t value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    }
    static void Put32(std::string& out, uint32_t value) {
        Put16(out, value & 0xFFFF);
        Put16(out, value >> 16);
    }

    int32_t m_width;
    int32_t m_height;
    std::vector<Rgb> m_pixels;
};

// A texture and its mask, drawn together.
struct Sheet {
    Sheet(int32_t width, int32_t height) : colour(width, height, White), mask(width, height, Black) {}
    // The glyph's ink at (x, y), each pixel Scale x Scale.
    void Draw(const std::vector<std::string>& rows, int32_t x, int32_t y) {
        for (size_t row = 0; row < rows.size(); ++row)
            for (size_t column = 0; column < rows[row].size(); ++column)
                if (rows[row][column] == '#')
                    for (int32_t dy = 0; dy < Scale; ++dy)
                        for (int32_t dx = 0; dx < Scale; ++dx)
                            mask.Set(x + int32_t(column) * Scale + dx, y + int32_t(row) * Scale + dy, White);
    }
    void Separator(int32_t x, int32_t y) { colour.Set(x, y, SeparatorColour); }

    Picture colour;
    Picture mask;
};

// The smallest power of two not below the size: 136 gives 256, 256 stays 256, and 0 gives 1, so a
// sheet without glyphs still has one row.
int32_t PowerOfTwo(int32_t size) {
    int32_t power = 1;
    while (power < size)
        power *= 2;
    return power;
}

// Two bytes are enough because the parser stops at 255. Code 233 (0xE9) becomes 0xC3 0xA9.
std::string Utf8(uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += char(code);
    } else {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

using Glyph = std::pair<uint32_t, std::vector<std::string>>;

// Cells of the glyph size plus a one-pixel margin each side, one pixel apart.
bool WriteMetrics1(const CPixelGlyphs& glyphs, const std::string& name, std::vector<CFontFile>& files,
                   std::string& error) {
    const int32_t cellWidth = glyphs.width * Scale + 2;
    const int32_t cellHeight = glyphs.height * Scale;
    // The extra pixel is the gap between cells. Glyphs 8 pixels wide give cells of 18, so 256 / 19
    // = 13 fit in a row; the widest, 16, still gives 7, so this is never zero.
    const int32_t perRow = TextureWidth / (cellWidth + 1);
    const int32_t rows = (int32_t(glyphs.glyphs.size()) + perRow - 1) / perRow;
    // For glyphs 16 pixels high a row takes 33: seven rows need 231 and get a height of 256, but
    // eight need 264, which rounds to 512 and is refused.
    const int32_t height = PowerOfTwo(rows * (cellHeight + 1));
    if (height > LargestTexture)
        return error = "too many glyphs for a 256 x 256 texture", false;
    Sheet sheet(TextureWidth, height);
    std::ostringstream met;
    met << "METRICS1\n" << name << ".bmp\n" << glyphs.descent * Scale << "\n";
    for (size_t i = 0; i < glyphs.glyphs.size(); ++i) {
        // With 8 x 8 glyphs, the glyph at index 13 starts the second row: left 0, top 17, right
        // 18, bottom 33. Right and bottom lie just past the cell.
        const int32_t left = int32_t(i) % perRow * (cellWidth + 1);
        const int32_t top = int32_t(i) / perRow * (cellHeight + 1);
        sheet.Draw(glyphs.glyphs[i].second, left + 1, top);
        met << glyphs.glyphs[i].first << ' ' << left << ' ' << top << ' ' << left + cellWidth << ' '
            << top + cellHeight << "\n";
    }
    files.push_back({name + ".met", met.str()});
    files.push_back({name + ".bmp", sheet.colour.Bmp()});
    files.push_back({"m" + name + ".bmp", sheet.mask.Bmp()});
    return true;
}

// One texture of a METRICS2 font: cell rows of height r, each cell w wide
// from separator to separator, the glyph two pixels in from its top-left
// separator; rows left over are marked empty. Appends its lines to `met`.
bool WriteCells(const std::vector<Glyph>& glyphs, const CPixelGlyphs& size, const std::string& name,
                std::ostringstream& met, std::vector<CFontFile>& files, std::string& error) {
    // Two pixels of margin on each side of the ink plus one column for the separator: 8 pixels
    // wide gives 16 + 5 = 21.
    const int32_t w = size.width * Scale + 2 + 3;
    const int32_t r = size.height * Scale + 3;
    // One column is held back for the separator that closes the last cell. At w = 21 there are 12
    // cells, and the closing separator falls on column 252.
    const int32_t perRow = (TextureWidth - 1) / w;
    const int32_t rows = (int32_t(glyphs.size()) + perRow - 1) / perRow;
    const int32_t height = PowerOfTwo(rows * r);
    if (height > LargestTexture)
        return error = "too many glyphs for a 256 x 256 texture", false;
    Sheet sheet(TextureWidth, height);
    met << name << ".bmp m" << name << ".bmp\n" << size.descent * Scale << "\n";
    // Runs over the whole sheet, not just the rows in use, because rounding the height up can
    // leave room for more rows, and these need their empty mark. The last one may be cut off, but
    // only its top line is drawn on.
    for (int32_t row = 0; row * r < height; ++row) {
        const int32_t y = row * r;
        sheet.Separator(0, y);
        const size_t first = size_t(row * perRow);
        if (first >= glyphs.size()) {
            sheet.Separator(1, y);  // an empty row
            continue;
        }
        std::string text;
        for (size_t i = first; i < glyphs.size() && i < first + size_t(perRow); ++i) {
            const int32_t x0 = int32_t(i - first) * w;
            // Closes this cell and opens the next, so a row of n glyphs has n + 1 separators
            // counting the one at column 0.
            sheet.Separator(x0 + w, y);
            sheet.Draw(glyphs[i].second, x0 + 3, y + 2);
            text += Utf8(glyphs[i].first);
        }
        // One line of text for each used row, its characters in cell order; empty rows add no
        // line.
        met << text << "\n";
    }
    files.push_back({name + ".bmp", sheet.colour.Bmp()});
    files.push_back({"m" + name + ".bmp", sheet.mask.Bmp()});
    return true;
}

bool WriteMetrics2(const CPixelGlyphs& glyphs, const std::string& name, std::vector<CFontFile>& files,
                   std::string& error) {
    // An odd count puts the extra glyph in the first texture: 95 split into 48 and 47. A single
    // glyph leaves the second list empty, which WriteCells turns into a sheet one pixel high.
    const size_t half = (glyphs.glyphs.size() + 1) / 2;
    const std::vector<Glyph> first(glyphs.glyphs.begin(), glyphs.glyphs.begin() + long(half));
    const std::vector<Glyph> second(glyphs.glyphs.begin() + long(half), glyphs.glyphs.end());
    std::ostringstream met;
    met << "METRICS2\n";
    // Held apart so that the .met file, complete only after both textures are laid out, can still
    // come first in the list.
    std::vector<CFontFile> textures;
    if (!WriteCells(first, glyphs, name + "0", met, textures, error) ||
        !WriteCells(second, glyphs, name + "1", met, textures, error))
        return false;
    files.push_back({name + ".met", met.str()});
    files.insert(files.end(), textures.begin(), textures.end());
    return true;
}

}  // namespace

// Reads line by line in two states: while the last glyph lacks rows, each line must be one of its
// rows; otherwise it is a blank, a comment or a directive. On failure the glyphs read so far stay
// in the output.
bool ParsePixelGlyphs(const std::string& text, CPixelGlyphs& glyphs, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int32_t number = 0;
    // Points at the rows of the last glyph in the vector. Adding a glyph can move them all, so it
    // is set again straight after each push_back.
    std::vector<std::string>* open = nullptr;
    const auto fail = [&](const char* reason) {
        error = "line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Must come before the comment test, since a row of ink may also begin with '#'. Blank
        // lines and comments are therefore refused between a glyph's rows.
        if (open && int32_t(open->size()) < glyphs.height) {
            if (int32_t(line.size()) != glyphs.width || line.find_first_not_of("#.") != std::string::npos)
                return fail("a glyph row is the glyph width of '#' and '.'");
            open->push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        int32_t a = 0, b = 0, c = 0;
        char extra = 0;
        // The trailing %c catches extra words: "size 8 8 2 x" converts four items, not three, and
        // ends as an unknown line. Blanks at the end are harmless.
        if (std::sscanf(line.c_str(), "size %d %d %d %c", &a, &b, &c, &extra) == 3) {
            // The size is fixed once a glyph exists, because the rows already read were checked
            // against it.
            if (!glyphs.glyphs.empty() || a < 1 || a > 16 || b < 1 || b > 16 || c < 0 || c >= b)
                return fail("a size of 1 to 16 pixels, before the glyphs");
            glyphs.width = a;
            glyphs.height = b;
            glyphs.descent = c;
        } else if (std::sscanf(line.c_str(), "glyph %d %c", &a, &extra) == 1) {
            if (glyphs.width == 0)
                return fail("a glyph before the size");
            if (a < 32 || a > 255)
                return fail("glyph codes are 32 to 255");
            for (const Glyph& glyph : glyphs.glyphs)
                if (glyph.first == uint32_t(a))
                    return fail("a glyph given twice");
            glyphs.glyphs.push_back({uint32_t(a), {}});
            open = &glyphs.glyphs.back().second;
        } else {
            return fail("neither \"size\" nor \"glyph\"");
        }
    }
    // The loop notices missing rows only when another line follows, so the end of the text needs
    // its own test.
    if (open && int32_t(open->size()) < glyphs.height)
        return fail("the last glyph has too few rows");
    if (glyphs.glyphs.empty())
        return fail("no glyphs");
    return true;
}

std::vector<CFontFile> WritePixelFonts(const CPixelGlyphs& glyphs, const std::string& name1,
                                       const std::string& name2, std::string& error) {
    std::vector<CFontFile> files;
    // A failure in the second font also drops the finished first one, so callers never get half a
    // set.
    if (!WriteMetrics1(glyphs, name1, files, error) || !WriteMetrics2(glyphs, name2, files, error))
        return {};
    return files;
}

std::vector<CFontFile> WriteBitmapFont(const CPixelGlyphs& glyphs, const std::string& name, std::string& error) {
    std::vector<CFontFile> files;
    if (!WriteMetrics1(glyphs, name, files, error))
        return {};
    return files;
}

int WritePixelFontFolder(const char* source, const char* folder, const std::vector<std::string>& names) {
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qnassetc: cannot read %s\n", source);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    CPixelGlyphs glyphs;
    std::string error;
    std::vector<CFontFile> files;
    if (ParsePixelGlyphs(text, glyphs, error)) {
        if (names.empty())
            files = WritePixelFonts(glyphs, "pixel", "pixelcells", error);
        for (const std::string& name : names) {
            const std::vector<CFontFile> font = WriteBitmapFont(glyphs, name, error);
            if (font.empty()) {
                // One font that does not fit cancels those before it; the empty list then leads to
                // the error exit below.
                files.clear();
                break;
            }
            files.insert(files.end(), font.begin(), font.end());
        }
    }
    // Covers both a parse failure and a layout failure, as each leaves the list empty and the
    // reason in error.
    if (files.empty()) {
        std::fprintf(stderr, "qnassetc: %s: %s\n", source, error.c_str());
        return 1;
    }
    std::error_code ignored;
    // A failure here is not reported by itself: the files then fail to open and the write test
    // below names the path.
    std::filesystem::create_directories(folder, ignored);
    for (const CFontFile& font : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / font.first;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(font.second.data(), std::streamsize(font.second.size()));
        // A stream that failed to open or write stays failed, so this one test covers opening,
        // writing and flushing. Files written earlier remain.
        if (!out.flush()) {
            std::fprintf(stderr, "qnassetc: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace QNTools
