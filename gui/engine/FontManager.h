#pragma once

#include "gui/engine/ResourceNames.h"

#include <cstdint>
#include <vector>

struct Rt2DFont;

namespace EGUIX {

// The GUI's bitmap fonts (".met" files of the 2D toolkit) by id: file names
// in the name table, fonts read on first use and kept until the manager goes.
// A font is read by its bare name with the toolkit's font path set to the
// file's folder; the image search path is kept as it was. A font that cannot
// be read is not tried again while the manager lives (the GUI asks for its
// fonts every frame) and is logged once, by the rendering engine when it
// raised an error, else here; while the renderer has no open toolkit nothing
// is tried. One per process, made by the engine, gone before the renderer.
class CFontManager : public CResourceNames {
public:
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    // Null while none exists.
    static CFontManager* GetInstance();
    // Nothing when one exists.
    static void Create();
    static void Destroy();

    // The font of the id; null for 0, an unknown id or a font that cannot be read.
    Rt2DFont* GetFont(uint32_t id);

private:
    CFontManager() = default;
    ~CFontManager();

    // Reads the font; a failure is marked and logged.
    Rt2DFont* ReadOnce(uint32_t id, const char* fileName);

    // Grown to id + 51 entries when an id beyond the end is asked for.
    std::vector<Rt2DFont*> m_fonts;
    // The ids whose font could not be read.
    std::vector<bool> m_failed;
};

// The font's height in the 2D toolkit's units (the screen is 1 high); 0 without the font.
float GetFontHeight(uint32_t fontId);
// The width of the UTF-8 text at the font's height in the toolkit's units
// (a wide font measures the text in 16-bit characters); 0 without the font.
float GetTextWidth(const char* text, uint32_t fontId);
// How many lines of the font fit into `height` (GUI units, or pixels when
// `scaled` is clear): the whole part of height / (font height x 768) - 0.5;
// 1 when the font height is not positive.
int32_t LinesThatFit(uint32_t fontId, bool scaled, float height);

}  // namespace EGUIX
