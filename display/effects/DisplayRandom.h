#pragma once

#include <cstdint>

namespace ED {

// The display's own random numbers, for looks only: never the logic's
// generator, so that nothing drawn can change a game. Not reproducible
// between runs and not meant to be.
uint32_t DisplayRandom();

}  // namespace ED
