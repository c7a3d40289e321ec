#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

// Notes in the log what the workers do: the first work of each kind for each
// player and worker type, then every hundredth ("Workers: player 1's
// PU_Miner mined at PB_StoneMine1 (1st, turn 812)."). Only the log changes.
void LogWorkStep(const EGL::CGLEEntity& worker, const char* what, uint32_t buildingType);

}  // namespace GGL
