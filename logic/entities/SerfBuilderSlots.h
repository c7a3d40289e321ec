#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CBuilding;

// The building operations a serf's build and repair orders rely on.
// Reserves a free builder slot for the serf and links the serf to the
// building under type 18 (0x14002 to the building, 0x13002 to the serf).
void AssignSerfToSlot(CBuilding& building, uint32_t serfId, int32_t index);
// The serf recorded for the slot moves its link from type 18 to type 19.
void SerfArrivedAtSlot(CBuilding& building, uint32_t serfId, int32_t index);
// Among the serf's player's "SerfConversionBuilding" buildings the nearest
// whose approach position lies in the serf's sector; else the first one;
// null when there is none.
CBuilding* FindSerfConversionBuilding(EGL::CGLEEntity& serf);

}  // namespace GGL
