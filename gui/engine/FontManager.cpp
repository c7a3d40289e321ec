/*
 * Reads fonts when they are first asked for and measures text with them. GetFont turns an id into
 * a file name, reads that file at most once, and keeps either the font or the fact that it failed.
 * The measuring functions go through it, so they may trigger the read themselves, and they answer
 * 0, or one line, when there is no font.
 */
#include "gui/engine/FontManager.h"

#include "core/Log.h"
#include "core/TextConversion.h"
#include "gui/engine/GuiCoordinates.h"
#include "gui/engine/Renderer.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DFontRead.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"

#include <string>
#include <vector>

namespace EGUIX {

namespace {

CFontManager* g_fonts = nullptr;

// Spare room keeps rising ids from resizing at each request: id 10 makes 61 entries.
constexpr uint32_t GrowthBeyondId = 51;
constexpr size_t WideTextSize = 5000;

// Splits the name for the toolkit: "gui\title.met" is read as "title" with "gui\" as the font
// path.
Rt2DFont* ReadFont(const char* fileName) {
    const std::string path(fileName);
    const size_t separator = path.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? "" : path.substr(0, separator + 1);
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    // The image path is shared by the whole process, so it is put back after the read. It is
    // copied because the returned pointer may refer to storage that the read changes.
    const std::string imagePath = RwImageGetPath() ? RwImageGetPath() : "";
    Rt2DFontSetPath(folder.c_str());
    Rt2DFont* font = Rt2DFontRead(name.c_str());
    Rt2DFontSetPath("");
    RwImageSetPath(imagePath.c_str());
    return font;
}

}  // namespace

CFontManager* CFontManager::GetInstance() {
    return g_fonts;
}

void CFontManager::Create() {
    if (!g_fonts)
        g_fonts = new CFontManager();
}

void CFontManager::Destroy() {
    delete g_fonts;
    g_fonts = nullptr;
}

CFontManager::~CFontManager() {
    for (Rt2DFont* font : m_fonts)
        if (font)
            Rt2DFontDestroy(font);
}

Rt2DFont* CFontManager::GetFont(uint32_t id) {
    const char* fileName = GetFileName(id);
    if (id == 0 || !fileName)
        return nullptr;
    if (id >= m_fonts.size()) {
        m_fonts.resize(size_t(id) + GrowthBeyondId, nullptr);
        // Both vectors are indexed by font id and must stay the same size.
        m_failed.resize(m_fonts.size(), false);
    }
    CRenderer* renderer = GetRenderer();
    // A toolkit that is not open yet is no failure: nothing is marked, and a later call tries
    // again.
    if (!m_fonts[id] && !m_failed[id] && renderer && renderer->IsToolkitOpen())
        m_fonts[id] = ReadOnce(id, fileName);
    return m_fonts[id];
}

Rt2DFont* CFontManager::ReadOnce(uint32_t id, const char* fileName) {
    RwError pending{};
    RwErrorGet(&pending);  // drops an earlier error: one raised now is this font's, and logged
    Rt2DFont* font = ReadFont(fileName);
    if (font)
        return font;
    // Stops further reads, and so further messages, for this font.
    m_failed[id] = true;
    RwError error{};
    RwErrorGet(&error);
    if (error.errorCode == RwErrNoError)
        QN::Log("The font \"%s\" is missing or damaged; its texts are not drawn.\n", fileName);
    return nullptr;
}

namespace {

Rt2DFont* FontOf(uint32_t fontId) {
    CFontManager* manager = CFontManager::GetInstance();
    return manager ? manager->GetFont(fontId) : nullptr;
}

}  // namespace

float GetFontHeight(uint32_t fontId) {
    Rt2DFont* font = FontOf(fontId);
    return font ? Rt2DFontGetHeight(font) : 0.0f;
}

float GetTextWidth(const char* text, uint32_t fontId) {
    Rt2DFont* font = FontOf(fontId);
    if (!font || !text)
        return 0.0f;
    const float height = Rt2DFontGetHeight(font);
    // Fonts with this flag are measured from 16-bit text, the others from the bytes as given.
    if (!Engine2DFontIsFlag1(font))
        return Rt2DFontGetStringWidth(font, text, height);
    std::vector<uint16_t> wide(WideTextSize);
    Utf8ToWide(text, wide.data(), wide.size());
    return Rt2DFontGetStringWidth(font, wide.data(), height);
}

int32_t LinesThatFit(uint32_t fontId, bool scaled, float height) {
    const float fontHeight = GetFontHeight(fontId);
    // Guards the division below; written as a negation, it also catches NaN.
    if (!(fontHeight > 0.0f))
        return 1;
    if (!scaled) {
        const CRenderer* renderer = GetRenderer();
        const float screenHeight = renderer ? renderer->GetScreenHeight() : 0.0f;
        // Converts to a screen 768 units high: with a screen height of 1536, 200 becomes 100.
        if (screenHeight > 0.0f)
            height = height * 768.0f / screenHeight;
    }
    // Font height is a fraction of 768: 0.03125 makes 24 per line, so a height of 132 gives 5.5 -
    // 0.5 = 5.
    return GuiTruncToInt(height / (fontHeight * 768.0f) - 0.5f);
}

}  // namespace EGUIX
