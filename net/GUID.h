#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <string>

namespace ENetworkX {

// A user's globally unique identifier: four 32-bit values, bytes 0-3, 4-7,
// 8-11 and 12-15 of the identifier read as little-endian numbers. A new one
// is all zero; it is valid only when all four values are non-zero. Travels
// embedded in network events with its field table ("Value1" to "Value4").
class CGUID : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x0A05FA96;

    CGUID() = default;
    CGUID(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4)
        : m_values{value1, value2, value3, value4} {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    static const QN::CFieldInfo* GetFieldTable();

    bool IsValid() const;
    bool Equals(const CGUID& other) const;
    // Fills the values from 16 new random bytes; false, leaving them unchanged, when there are none.
    bool Create();
    void Clear();
    // The lowest byte of each value as one character, joined by "-".
    std::string ToText() const;

    // Value 1 to 4 (index 0 to 3).
    uint32_t GetValue(int index) const { return m_values[index]; }

private:
    uint32_t m_values[4] = {};
};

}  // namespace ENetworkX
