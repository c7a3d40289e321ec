#pragma once

#include "core/FieldTable.h"

#include <cstdint>
#include <map>

namespace EGUIX {

// A GUI colour: red, green, blue and alpha as integers from 0 to 255.
struct CColor {
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    int32_t alpha = 255;

    // 0xAARRGGBB from the low bytes of the four values.
    uint32_t Packed() const;

    // "Red", "Green", "Blue", "Alpha".
    static const QN::CFieldInfo* GetFieldTable();
};

// Colours a text's "@customcolor:n" code picks by number, given by the caller of the text drawing.
using CCustomColorTable = std::map<int32_t, CColor>;

}  // namespace EGUIX
