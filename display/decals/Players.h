#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ED {

// The display's colour per player id 0-31 (ARGB): 0 black, 1 blue, 2 green,
// 3 red, every other white. Made with the landscape by the logic globals.
class CPlayers {
public:
    static constexpr int32_t Count = 32;

    CPlayers();
    void Release() { delete this; }

    // The colour of a player id; white outside 0-31.
    uint32_t GetColor(int32_t player) const;
    const std::array<uint32_t, Count>& GetColors() const { return m_colors; }

private:
    std::array<uint32_t, Count> m_colors;
};

}  // namespace ED
