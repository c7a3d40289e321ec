#pragma once

#include "core/Hash.h"

#include <cstdint>

namespace QN {

// A name with its HashPath, computed once. It does not own the text: use it
// for texts that outlive it (literals). Being constexpr, a static hashed name
// is ready before any static initialiser runs.
struct CHashedName {
    constexpr explicit CHashedName(const char* name) : text(name), hash(HashPath(name)) {}

    const char* text;
    uint32_t hash;
};

}  // namespace QN
