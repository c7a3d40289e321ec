#pragma once

#include "core/FieldTable.h"

namespace EGUIX {

// A rectangle in GUI units (the whole screen is 1024 x 768): x, y, width,
// height. Made from four values it is normalised (a negative width moves x
// by the width and makes it positive; the same for the height); read from a
// project by its field table it keeps what the file says.
struct CRectangle {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    CRectangle() = default;
    CRectangle(float left, float top, float width, float height);

    // Edges included.
    bool Contains(float px, float py) const;
    // Narrows to the outer size, then moves inside it; true when anything changed.
    bool KeepInside(const CRectangle& outer);
    // Moves every side `d` inwards; a side pair that would cross collapses to
    // its centre. True when a side collapsed.
    bool Shrink(float d);
    bool operator==(const CRectangle& other) const = default;

    // "X", "Y", "W", "H".
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace EGUIX
