/*
 * Holds the work on a four-word identifier: its field table, comparison, creation from random
 * bytes and short text form.
 */
#include "net/GUID.h"

#include "core/TypeHandler.h"
#include "platform/os/win32/SystemInfo.h"

namespace ENetworkX {

// Pairs each word's place in the object with its stored offset, which lies 4 further than its
// place within the array: Value3 is at byte 8 of m_values and stored at 12.
const QN::CFieldInfo* CGUID::GetFieldTable() {
    // Stored after the 32-bit program's interface word.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("Value1", QN_FIELD_OFFSET(CGUID, m_values) + 0, 4, &QN::UIntFieldHandler).Stored(4, 4),
        QN::CFieldInfo::Member("Value2", QN_FIELD_OFFSET(CGUID, m_values) + 4, 4, &QN::UIntFieldHandler).Stored(8, 4),
        QN::CFieldInfo::Member("Value3", QN_FIELD_OFFSET(CGUID, m_values) + 8, 4, &QN::UIntFieldHandler).Stored(12, 4),
        QN::CFieldInfo::Member("Value4", QN_FIELD_OFFSET(CGUID, m_values) + 12, 4, &QN::UIntFieldHandler).Stored(16, 4),
        QN::CFieldInfo::End(),
    };
    return table;
}

bool CGUID::IsValid() const {
    return m_values[0] && m_values[1] && m_values[2] && m_values[3];
}

bool CGUID::Equals(const CGUID& other) const {
    for (int i = 0; i < 4; ++i) {
        if (m_values[i] != other.m_values[i])
            return false;
    }
    return true;
}

bool CGUID::Create() {
    uint8_t bytes[16];
    if (!Win32::GetRandomBytes(bytes, sizeof bytes))
        return false;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* word = bytes + 4 * i;
        // Puts the word together by shifts, so the host's byte order plays no part: bytes 01 02 03
        // 04 give 0x04030201. Widening to uint32_t first keeps a high byte of 0x80 or more out of
        // an int's sign bit.
        m_values[i] = word[0] | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 | uint32_t{word[3]} << 24;
    }
    return true;
}

void CGUID::Clear() {
    for (uint32_t& value : m_values)
        value = 0;
}

// The low bytes go in as raw characters, not digits: 0x41, 0x42, 0x43 and 0x44 give "A-B-C-D". The
// result has 7 characters, which may be unprintable or zero.
std::string CGUID::ToText() const {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i)
            text += '-';
        text += static_cast<char>(m_values[i] & 0xFF);
    }
    return text;
}

}  // namespace ENetworkX
