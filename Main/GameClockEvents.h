#pragma once

#include "Main/GameClock.h"
#include "Main/Services/ServiceTypes.h"
#include "core/Event.h"

namespace Framework {

class IGameScriptHost;

// A request to change the game speed; travels the command chain to the clock.
class CEventGameSpeed : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x3C68E6F3;
    static constexpr uint32_t EventId = 0x50001;

    CEventGameSpeed() : QN::CEvent(EventId) {}
    explicit CEventGameSpeed(double speed) : QN::CEvent(EventId), m_speed(speed) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    double GetSpeed() const { return m_speed; }

private:
    double m_speed = 0.0;
};

// The game mode's clock and the first sink of its command chain: it takes the
// game-speed event out of the stream of commands (and tells the game's script
// through "GameCallback_GameSpeedChanged") and passes every other event on.
class CEventTimeManager : public QN::IPostEvent, public CTimeManager {
public:
    explicit CEventTimeManager(SecondsSource source = nullptr) : CTimeManager(source) {}

    void PostEvent(const QN::CEvent& event) override;

    // The sink behind the clock; not owned, may be null (events are then dropped).
    void SetNextSink(QN::IPostEvent* next) { m_next = next; }
    QN::IPostEvent* GetNextSink() const { return m_next; }
    // The script state for the speed callback; a null state suppresses it.
    void SetScriptState(IGameScriptHost* host, EScr::CLuaState* state) {
        m_scriptHost = host;
        m_scriptState = state;
    }

private:
    QN::IPostEvent* m_next = nullptr;
    IGameScriptHost* m_scriptHost = nullptr;
    EScr::CLuaState* m_scriptState = nullptr;
};

}  // namespace Framework
