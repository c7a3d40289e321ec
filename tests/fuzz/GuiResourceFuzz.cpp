// A GUI font and texture from bytes, read through the font and texture
// managers and drawn: a material of the texture and a text in the font.
//
// Input: the font's ".met" file and the image file every other name (the
// font's textures, the GUI texture) answers, each after its length in two
// bytes (little-endian, cut to what is there), then the text to draw.
#include "GuiFuzzEngine.h"
#include "support/FuzzSupport.h"

#include "gui/engine/Material.h"
#include "gui/engine/Rectangle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The next piece of the input after its two length bytes; the position moves past it.
std::string Piece(const uint8_t*& data, const uint8_t* end) {
    size_t length = 0;
    for (int i = 0; i < 2 && data < end; ++i)
        length |= size_t(*data++) << (8 * i);
    length = std::min(length, size_t(end - data));
    std::string piece(reinterpret_cast<const char*>(data), length);
    data += length;
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!GuiFuzz::Start())
        return 0;
    const uint8_t* end = data + size;
    GuiFuzz::CFiles& files = GuiFuzz::Files();
    files.named.clear();
    files.named["menu\\fonts\\fuzz.met"] = Piece(data, end);
    files.other = Piece(data, end);
    files.answerOthers = true;
    const std::string text(reinterpret_cast<const char*>(data), size_t(end - data));
    GuiFuzz::ResetManagers();

    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    const uint32_t font = EGUIX::GetResourceID(EGUIX::CFontManager::GetInstance(), "menu\\fonts\\fuzz.met");
    const EGUIX::CMaterial material("graphics\\textures\\gui\\fuzz.png", 0, 0, 1, 1, 255, 255, 255, 255);
    {
        GuiFuzz::CFrame frame;
        renderer->RenderMaterial(material, true, EGUIX::CRectangle(10, 10, 100, 50));
        renderer->RenderText(text.c_str(), font, true, 10, 10, 300, nullptr, nullptr, 0);
        EGUIX::GetTextWidth(text.c_str(), font);
        EGUIX::LinesThatFit(font, true, 100.0f);
    }
    files.answerOthers = false;
    GuiFuzz::ResetManagers();
    return 0;
}
