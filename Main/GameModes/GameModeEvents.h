#pragma once

#include "core/Event.h"
#include "logic/interfaces/EventValue.h"

#include <cstdint>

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
