#pragma once

#include <cstdint>

namespace QNRw {

// Named boolean switches ("NoPixelShader" and the names effect files use in
// their technique annotations), indices 1 to 23, names without regard to
// case. Option i is bit (i mod 32) of the bit set. The change counter starts
// at 1 and rises whenever a modification changes the bit set. Never fails;
// a 24th name gets index 0 and cannot be switched on. Release destroys it.
class IEffectOptions {
public:
    virtual void Release() = 0;
    // The option's index, adding a new name when there is room; 0 when full or for no name.
    virtual uint32_t GetOptionIndex(const char* name) = 0;
    // mode < 0 toggles, 0 switches off, > 0 switches on. The new bit set when
    // the option ends up on, 0 when off or without index.
    virtual uint32_t ModifyOption(const char* name, int32_t mode) = 0;
    // 1 when the name is known and on; an unknown name is not added.
    virtual uint32_t IsOptionSet(const char* name) = 0;
    virtual uint32_t GetBits() const = 0;
    virtual uint32_t GetChangeCounter() const = 0;

protected:
    virtual ~IEffectOptions() = default;
};

// Null when out of memory.
IEffectOptions* CreateEffectOptions();

}  // namespace QNRw
