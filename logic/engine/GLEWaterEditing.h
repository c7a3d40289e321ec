#pragma once

#include "logic/engine/EditingInterfaces.h"

namespace EGL {

// The water side of the editing bundle, over the current world's landscape.
class CGLEWaterEditing final : public IGLEWaterEditing {
public:
    bool SetWaterType(CEditCell lowResCell, uint8_t type) override;
    void SetWaterLevel(CEditCell lowResCell, uint16_t level) override;
    uint8_t GetWaterType(CEditCell lowResCell) override;
    uint16_t GetWaterLevel(CEditCell lowResCell) override;
};

}  // namespace EGL
