#pragma once

#include <cstdint>

// One player's numbers of a score submission (message 71); it lives only
// during the callback.
struct clScoreRecord {
    char name[33];
    uint16_t count;
    const int32_t* values;
};
