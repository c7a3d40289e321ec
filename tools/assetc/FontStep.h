#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QNTools {

// Pixel glyphs of our own (data/menu/fonts/src/PixelGlyphs.txt): "size W H D"
// gives glyphs of W x H pixels whose lowest D rows lie below the writing
// line; each "glyph CODE" line (decimal, 32 to 255) is followed by H rows of
// W characters, '#' for ink and '.' for none. '#' starts a comment line.
struct CPixelGlyphs {
    int32_t width = 0;
    int32_t height = 0;
    int32_t descent = 0;
    std::vector<std::pair<uint32_t, std::vector<std::string>>> glyphs;  // in the order given
};

// False with the line and the reason in `error`.
bool ParsePixelGlyphs(const std::string& text, CPixelGlyphs& glyphs, std::string& error);

// A file of a font: its name and bytes.
using CFontFile = std::pair<std::string, std::string>;

// The two bitmap fonts drawn from the glyphs at twice their size, white with
// the ink in an "m"-prefixed mask (24-bit BMP files): "<name1>.met", a
// METRICS1 font over "<name1>.bmp" and "m<name1>.bmp"; "<name2>.met", a
// METRICS2 font over "<name2>0.bmp" and "<name2>1.bmp" (with their masks),
// the glyphs split between the two, their cells marked by separator pixels.
// The same glyphs give the same bytes. Empty with the reason in `error`
// when the glyphs do not fit the 256 x 256 textures.
std::vector<CFontFile> WritePixelFonts(const CPixelGlyphs& glyphs, const std::string& name1,
                                       const std::string& name2, std::string& error);

// One METRICS1 font of the glyphs: "<name>.met", "<name>.bmp" and
// "m<name>.bmp"; empty with the reason in `error` when they do not fit.
std::vector<CFontFile> WriteBitmapFont(const CPixelGlyphs& glyphs, const std::string& name, std::string& error);

// qnassetc --fonts <glyphs> <folder> [name...]: without names the fonts
// "pixel" (METRICS1) and "pixelcells" (METRICS2), else one METRICS1 font of
// each name, from the glyph source into the folder; 0, or 1 with the reason on stderr.
int WritePixelFontFolder(const char* source, const char* folder, const std::vector<std::string>& names = {});

}  // namespace QNTools
