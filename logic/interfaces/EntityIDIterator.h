#pragma once

#include <cstdint>

namespace EGL {

// Walks entity ids. An iterator must not outlive a change of what it walks.
class IGLEEntityIDIterator {
public:
    virtual ~IGLEEntityIDIterator() = default;
    virtual bool Next() = 0;
    virtual void Reset() = 0;
    virtual uint32_t Current() const = 0;
};

}  // namespace EGL
