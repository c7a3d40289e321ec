/*
 * Keeps named on/off switches as bits of one 32-bit word. The ID manager turns a name into a small
 * index, and the index picks the bit. Modifying goes through the lookup that may add the name,
 * while a query looks it up without adding.
 */
#include "render/ext/EffectOptions.h"

#include "core/IDManager.h"

#include <new>

namespace QNRw {

namespace {

constexpr uint32_t MaxOptionIndex = 23;

class CEffectOptions final : public IEffectOptions {
public:
    void Release() override { delete this; }

    uint32_t GetOptionIndex(const char* name) override {
        if (!name || !*name)
            return 0;
        if (const uint32_t index = m_names.GetIDByName(name))
            return index;
        // The room test comes after the lookup, so a known name still gets its index when the
        // table is full.
        if (m_names.GetCount() > MaxOptionIndex)
            return 0;
        return m_names.AddID(name, 0);
    }

    // A result other than 0 is the whole set, not the single bit: switching on index 3 while index
    // 1 is on gives 2 + 8 = 10, and toggling index 3 again leaves 2 stored and returns 0.
    uint32_t ModifyOption(const char* name, int32_t mode) override {
        const uint32_t index = GetOptionIndex(name);
        if (index == 0)
            return 0;
        const uint32_t bit = 1u << (index % 32);
        uint32_t bits = m_bits;
        if (mode < 0)
            bits ^= bit;
        else if (mode == 0)
            bits &= ~bit;
        else
            bits |= bit;
        if (bits != m_bits) {
            m_bits = bits;
            ++m_changeCounter;
        }
        return (m_bits & bit) ? m_bits : 0;
    }

    uint32_t IsOptionSet(const char* name) override {
        if (!name || !*name)
            return 0;
        const uint32_t index = m_names.GetIDByName(name);
        return index != 0 && (m_bits & (1u << (index % 32))) ? 1 : 0;
    }

    uint32_t GetBits() const override { return m_bits; }
    uint32_t GetChangeCounter() const override { return m_changeCounter; }

private:
    uint32_t m_bits = 0;
    uint32_t m_changeCounter = 1;
    QN::IIDManager m_names;
};

}  // namespace

IEffectOptions* CreateEffectOptions() {
    return new (std::nothrow) CEffectOptions;
}

}  // namespace QNRw
