/*
 * Fills a fixed colour table at construction and looks colours up by player id, with a range
 * check.
 */
#include "display/decals/Players.h"

namespace ED {

CPlayers::CPlayers() {
    m_colors.fill(0xFFFFFFFF);
    m_colors[0] = 0xFF000000;
    m_colors[1] = 0xFF0000FF;
    m_colors[2] = 0xFF00FF00;
    m_colors[3] = 0xFFFF0000;
}

uint32_t CPlayers::GetColor(int32_t player) const {
    return player >= 0 && player < Count ? m_colors[static_cast<size_t>(player)] : 0xFFFFFFFF;
}

}  // namespace ED
