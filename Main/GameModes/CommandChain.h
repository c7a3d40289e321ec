#pragma once

#include "Main/GameModes/GameClock.h"
#include "Main/Services/ServiceTypes.h"
#include "core/Event.h"

#include <cstdint>

namespace GGL {
class IGLGameLogic;
}

namespace Framework {

class IGameScriptHost;

// A link of a game mode's command chain: it takes the events of one id and
// passes every other event to the next sink (dropped when there is none).
class ACommandFilter : public QN::IPostEvent {
public:
    explicit ACommandFilter(uint32_t eventId) : m_eventId(eventId) {}

    void PostEvent(const QN::CEvent& event) final;
    // The sink behind this link; not owned, may be null.
    void SetNextSink(QN::IPostEvent* next) { m_next = next; }

protected:
    // An event of this link's id.
    virtual void Take(const QN::CEvent& event) = 0;

private:
    uint32_t m_eventId;
    QN::IPostEvent* m_next = nullptr;
};

// The game mode's clock and the first link of its command chain: it takes the
// game-speed event (and tells the game's script through
// "GameCallback_GameSpeedChanged").
class CEventTimeManager : public ACommandFilter, public CTimeManager {
public:
    explicit CEventTimeManager(SecondsSource source = nullptr);

    // The script state for the speed callback; a null state suppresses it.
    void SetScriptState(IGameScriptHost* host, EScr::CLuaState* state) {
        m_scriptHost = host;
        m_scriptState = state;
    }

protected:
    void Take(const QN::CEvent& event) override;

private:
    IGameScriptHost* m_scriptHost = nullptr;
    EScr::CLuaState* m_scriptState = nullptr;
};

// Compares the checksums a replay recorded (the checksum event) with the game
// logic's current one. A mismatch is reported once per game as a debug error
// and logged every time; the game goes on. Checksums the game mode records
// itself are skipped by count.
class CCheckSumCalculator : public ACommandFilter {
public:
    CCheckSumCalculator();

    void Init(QN::IPostEvent* next, GGL::IGLGameLogic* logic);
    // The next checksum event is the game mode's own.
    void IncrementSkipCount() { ++m_skips; }
    int32_t GetMismatchCount() const { return m_mismatches; }
    int32_t GetSkipCount() const { return m_skips; }

protected:
    void Take(const QN::CEvent& event) override;

private:
    GGL::IGLGameLogic* m_logic = nullptr;
    int32_t m_mismatches = 0;
    int32_t m_skips = 0;
};

// Takes the escape event and calls "GameCallback_Escape" in the game's script state.
class CEscapeEventHandler : public ACommandFilter {
public:
    CEscapeEventHandler();

    void Init(QN::IPostEvent* next, IGameScriptHost* host, EScr::CLuaState* state);

protected:
    void Take(const QN::CEvent& event) override;

private:
    IGameScriptHost* m_scriptHost = nullptr;
    EScr::CLuaState* m_scriptState = nullptr;
};

}  // namespace Framework
