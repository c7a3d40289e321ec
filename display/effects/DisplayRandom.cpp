/*
 * Steps one shared minstd_rand, seeded on first call, yielding 1 to 2147483646.
 */
#include "display/effects/DisplayRandom.h"

#include <random>

namespace ED {

uint32_t DisplayRandom() {
    static std::minstd_rand generator{std::random_device{}()};
    return static_cast<uint32_t>(generator());
}

}  // namespace ED
