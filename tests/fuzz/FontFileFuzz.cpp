// Font metrics files of any bytes, read by the three metrics readers. The
// read either fails having freed what it made, or gives a font whose maps
// name only glyphs it holds and whose codes fit 16 bits.
//
// Input: the file's bytes, then optionally a NUL and the texture every name
// answers: a width and a height byte (1 to 64 each) and its 32-bit pixels,
// zero-padded when short.
#include "RwFuzzEngine.h"
#include "render/world/toolkit2d/FontMetricsFiles.h"
#include "support/FuzzSupport.h"

#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DPath.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool OpenToolkitModules() {
    static const bool open = RwFuzz::StartEngine() && Rt2DPathModuleOpen() && Rt2DFontModuleOpen();
    return open;
}

FontMetricsFiles::Texture TextureOf(const uint8_t* data, size_t size) {
    FontMetricsFiles::Texture texture;
    texture.width = size > 0 ? std::clamp<int32_t>(data[0], 1, 64) : 16;
    texture.height = size > 1 ? std::clamp<int32_t>(data[1], 1, 64) : 16;
    texture.pixels.assign(size_t(texture.width * texture.height) * 4, 0);
    if (size > 2)
        std::copy_n(data + 2, std::min(size - 2, texture.pixels.size()), texture.pixels.begin());
    return texture;
}

void CheckMaps(const Rt2DFont* font) {
    for (int16_t index : font->directMap)
        if (index >= font->glyphCount)
            QnFuzz::Violated("the direct map names a glyph the font does not hold");
    if (font->extendedMap) {
        if (font->firstExtendedCode < 128 || font->firstExtendedCode + font->extendedLength - 1 > 0xFFFF)
            QnFuzz::Violated("the extended map covers codes outside 128 to 0xFFFF");
        for (int32_t i = 0; i < font->extendedLength; ++i)
            if (font->extendedMap[i] >= font->glyphCount)
                QnFuzz::Violated("the extended map names a glyph the font does not hold");
    }
    for (int32_t g = 0; g < font->glyphCount; ++g)
        if (Rt2DFontGetGlyph(font, g)->textureIndex >= Rt2DFontTextures)
            QnFuzz::Violated("a glyph of a fifth texture");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!OpenToolkitModules())
        return 0;
    const auto* end = std::find(data, data + size, uint8_t(0));
    FontMetricsFiles::MemoryInput input(std::string(reinterpret_cast<const char*>(data), size_t(end - data)));
    const size_t rest = end < data + size ? size_t(data + size - end - 1) : 0;
    input.AnswerEveryName(TextureOf(end + (rest ? 1 : 0), rest));
    Rt2DFont* font = Rt2DFontCreate();
    if (!font)
        return 0;
    if (FontMetricsFiles::ReadFromFirstLine(font, input))
        CheckMaps(font);
    Rt2DFontDestroy(font);
    return 0;
}
