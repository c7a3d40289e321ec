#pragma once

#include "logic/engine/EntityProps.h"
#include "logic/entities/BuildingProps.h"

#include <cstdint>
#include <vector>

namespace GGL {

// The type of a bridge: a building whose "BridgeArea" rectangles (offsets
// from its position) become walkable bridge cells once it is built, with its
// deck "Height" above the ground at its position, and up to three models shown
// while it is built.
class CBridgeProperties : public CGLBuildingProps {
public:
    static constexpr uint32_t ClassId = 0x7706B02E;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The building's fields, then the bridge's.
    static const QN::CFieldInfo* GetFieldTable();

    // The model for a construction progress: 0 unless 0 <= progress < 1 and
    // model 0 is set; with n models set (1, 2 or 3), the stage floor(progress x n).
    uint32_t ConstructionModelFor(float progress) const;

    std::vector<EGL::CBlockingRect> bridgeArea;
    uint32_t height = 0;
    uint32_t constructionModel0 = 0;
    uint32_t constructionModel1 = 0;
    uint32_t constructionModel2 = 0;
};

}  // namespace GGL
