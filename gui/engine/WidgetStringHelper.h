#pragma once

#include "core/Object.h"
#include "gui/engine/Color.h"
#include "gui/engine/FontIDHandler.h"
#include "gui/engine/SingleStringHandler.h"

#include <cstdint>

namespace EGUIX {

// The text part of a text-showing widget: font, string, the margin between
// the widget's rectangle and the text, and the colour. Saved as "Font",
// "String", "StringFrameDistance" and "Color".
class CWidgetStringHelper : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x53185D06;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    CFontIDHandler font;
    CSingleStringHandler string;
    float frameDistance = 0.0f;
    CColor color;

    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace EGUIX
