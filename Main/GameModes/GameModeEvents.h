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

// A request to change the game speed; travels the command chain to the clock.
class CEventGameSpeed : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x3C68E6F3;

    CEventGameSpeed() : QN::CEvent(EventIdGameSpeed) {}
    explicit CEventGameSpeed(double speed) : QN::CEvent(EventIdGameSpeed), m_speed(speed) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    double GetSpeed() const { return m_speed; }

private:
    double m_speed = 0.0;
};

}  // namespace Framework
