#pragma once

#include <cstdint>

namespace EGUIX {

// Switches culling off for its lifetime and restores the mode it found:
// 2D quads and turned minimap quads show whichever way they are wound.
class CCullOff {
public:
    CCullOff();
    ~CCullOff();
    CCullOff(const CCullOff&) = delete;
    CCullOff& operator=(const CCullOff&) = delete;

private:
    uint32_t m_saved;
};

}  // namespace EGUIX
