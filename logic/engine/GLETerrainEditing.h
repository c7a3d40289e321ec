#pragma once

#include "logic/engine/EditingInterfaces.h"

namespace EGL {

// The terrain side of the editing bundle, over the current world's landscape.
class CGLETerrainEditing final : public IGLETerrainEditing {
public:
    bool SetTerrainType(CEditCell lowResCell, uint8_t type) override;
    void SetHeight(CEditCell cell, uint16_t height) override;
    uint8_t GetTerrainType(CEditCell lowResCell) override;
    uint16_t GetHeight(CEditCell cell) override;
    void SetVertexColor(CEditCell cell, uint32_t color) override;
    uint32_t GetVertexColor(CEditCell cell) override;
};

}  // namespace EGL
