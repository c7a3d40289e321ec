#pragma once

#include <cstdint>

// The seconds clock of the connections: calendar time in whole seconds.
// Connections read it through this interface so that tests can set the time.
class clSecondsClock {
public:
    virtual uint32_t Now() = 0;

    // The system's clock, shared by every connection that is given no other.
    static clSecondsClock& System();

protected:
    ~clSecondsClock() = default;
};
