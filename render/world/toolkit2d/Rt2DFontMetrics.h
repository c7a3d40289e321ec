#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwTexture;
struct Rt2DFont;

// A texture a metrics reader asked for: its size and, when asked, its pixels
// as 32-bit rows (valid until the next texture is asked for).
struct Rt2DFontTexture {
    RwTexture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;
    int32_t stride = 0;  // bytes per row
};

// What the metrics readers need of the outside: the file's lines and the
// textures it names. Rt2DFontReadFile answers them from the file-system
// manager and the engine's texture reader; tests and the fuzz harness from memory.
class Rt2DFontInput {
public:
    virtual ~Rt2DFontInput() = default;
    // The next line, newline kept, at most size - 1 characters; null at the end.
    virtual char* ReadLine(char* buffer, uint32_t size) = 0;
    // False when there is no such texture.
    virtual bool ReadTexture(const char* name, const char* mask, bool withPixels, Rt2DFontTexture& texture) = 0;
    virtual bool FileExists(const char* name) = 0;
};

// Runs the reader that the first line names ("METRICS1\n", "METRICS2\n" or
// "METRICS3\n") over the rest of the input, filling the font. False for any
// other first line and when the reader fails; the font then holds what was
// read so far, for Rt2DFontDestroy.
bool Rt2DFontReadMetrics(Rt2DFont* font, const char* firstLine, Rt2DFontInput& input);
