/*
 * Answers calendar time in whole seconds from one shared object, built on first use.
 */
#include "online/SecondsClock.h"

#include <ctime>

namespace {

class SystemClock final : public clSecondsClock {
public:
    uint32_t Now() override { return static_cast<uint32_t>(std::time(nullptr)); }
};

}  // namespace

clSecondsClock& clSecondsClock::System() {
    static SystemClock clock;
    return clock;
}
