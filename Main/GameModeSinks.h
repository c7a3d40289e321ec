#pragma once

#include "Main/Services/ServiceTypes.h"
#include "core/Event.h"

#include <cstdint>

namespace GGL {
class IGLGameLogic;
}

namespace Framework {

class IGameScriptHost;

// Compares the checksums a replay recorded (event 0x50002) with the game
// logic's current one. A mismatch is reported once per game as a debug error
// and logged every time; the game goes on. Checksums the game mode records
// itself are skipped by count. Every other event goes to the next sink.
class CCheckSumCalculator : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;

    void Init(QN::IPostEvent* next, GGL::IGLGameLogic* logic) {
        m_next = next;
        m_logic = logic;
        m_mismatches = 0;
        m_skips = 0;
    }
    // The next checksum event is the game mode's own.
    void IncrementSkipCount() { ++m_skips; }
    int32_t GetMismatchCount() const { return m_mismatches; }
    int32_t GetSkipCount() const { return m_skips; }

private:
    QN::IPostEvent* m_next = nullptr;
    GGL::IGLGameLogic* m_logic = nullptr;
    int32_t m_mismatches = 0;
    int32_t m_skips = 0;
};

// Takes the escape event (0x50003) and calls "GameCallback_Escape" in the
// game's script state; every other event goes to the next sink.
class CEscapeEventHandler : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;

    void Init(QN::IPostEvent* next, IGameScriptHost* host, EScr::CLuaState* state) {
        m_next = next;
        m_scriptHost = host;
        m_scriptState = state;
    }

private:
    QN::IPostEvent* m_next = nullptr;
    IGameScriptHost* m_scriptHost = nullptr;
    EScr::CLuaState* m_scriptState = nullptr;
};

}  // namespace Framework
