#pragma once

#include "core/Event.h"

#include <cstdint>

namespace EGL {

// An event that carries one value. The class id is the template's second
// argument taken as unsigned; the int form (0xFE5B4097) is registered with the
// class factory so that replays can record it.
template <class T, int32_t Id>
class CEventValue : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = static_cast<uint32_t>(Id);

    CEventValue() : QN::CEvent(0) {}
    CEventValue(uint32_t eventId, T value) : QN::CEvent(eventId), m_value(value) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    T GetValue() const { return m_value; }

private:
    T m_value{};
};

using CEventValueInt = CEventValue<int, -27574121>;

}  // namespace EGL

namespace Framework {

// Event ids of the command chain.
constexpr uint32_t EventIdGameSpeed = 0x50001;
constexpr uint32_t EventIdCheckSum = 0x50002;
constexpr uint32_t EventIdEscape = 0x50003;

}  // namespace Framework
