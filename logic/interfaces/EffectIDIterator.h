#pragma once

#include <cstdint>

namespace EGL {

// Walks effect ids; 0 before the first Next. An iterator must not outlive a
// change of what it walks.
class IGLEEffectIDIterator {
public:
    virtual ~IGLEEffectIDIterator() = default;
    virtual bool Next() = 0;
    virtual uint32_t Current() const = 0;
};

}  // namespace EGL
