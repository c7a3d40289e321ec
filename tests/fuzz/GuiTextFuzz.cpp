// RenderText over any UTF-8 bytes with markup, in an 8-bit and a 16-bit
// font made by the asset tool from glyphs drawn here.
//
// Input: a control byte (bit 0 the wide font, bit 1 scaled, bits 2 to 7 the
// right edge in steps of 16 GUI units, 0 for none), then the text.
#include "GuiFuzzEngine.h"
#include "support/FuzzSupport.h"

#include "gui/engine/Color.h"
#include "tools/assetc/FontStep.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Box glyphs of 3 x 5 pixels for the printable ASCII codes and, in the wide
// font, a few Latin-1 letters.
std::string Glyphs(bool wide) {
    std::string text = "size 3 5 1\n";
    const auto add = [&text](int code) {
        text += "glyph " + std::to_string(code) + "\n###\n#.#\n#.#\n###\n...\n";
    };
    for (int code = 32; code < 127; ++code)
        add(code);
    if (wide)
        for (int code : {196, 214, 220, 223, 228, 246, 252})
            add(code);
    return text;
}

void AddFont(const char* name, bool wide) {
    QNTools::CPixelGlyphs glyphs;
    std::string error;
    if (!QNTools::ParsePixelGlyphs(Glyphs(wide), glyphs, error))
        return;
    for (const QNTools::CFontFile& file : QNTools::WriteBitmapFont(glyphs, name, error))
        GuiFuzz::Files().named[std::string("menu\\fonts\\") + file.first] = file.second;
}

bool Ready() {
    static const bool ready = [] {
        if (!GuiFuzz::Start())
            return false;
        AddFont("fuzzascii", false);
        AddFont("fuzzwide", true);
        return true;
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Ready() || size == 0)
        return 0;
    const uint8_t control = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    EGUIX::CFontManager* fonts = EGUIX::CFontManager::GetInstance();
    const uint32_t font =
        EGUIX::GetResourceID(fonts, control & 1 ? "menu\\fonts\\fuzzwide.met" : "menu\\fonts\\fuzzascii.met");
    const float right = float(control >> 2) * 16.0f;
    const EGUIX::CCustomColorTable colors{{1, EGUIX::CColor{255, 0, 0, 255}}, {-2, EGUIX::CColor{0, 0, 0, 0}}};
    const EGUIX::CColor white;
    GuiFuzz::CFrame frame;
    if (!EGUIX::GetRenderer()->RenderText(text.c_str(), font, (control & 2) != 0, 8, 8, right, &white, &colors, 0))
        QnFuzz::Violated("a text in a font that reads was not drawn");
    return 0;
}
