#pragma once

#include <cstdint>

namespace EVid {

// Draws a subtitle line into the camera being updated: (x, y) and the glyph
// size (11 points) are in the 1024 x 768 screen and scaled to the camera's
// raster; the engine's vector font stands in until the GUI renderer draws
// text. Nothing without a camera update.
void DrawSubTitleText(void* context, const char* text, float x, float y, uint32_t colour);

}  // namespace EVid
