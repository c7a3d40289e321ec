#pragma once

#include "core/Event.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cstdint>

// Notifications and entity events of the game logic that carry a player, a
// position or a motivation change. Plain data; not saved.
namespace EGL {

// A player and a world position.
class CNetEventPlayerIDAndPosition : public CNetEventPlayerID {
public:
    static constexpr uint32_t ClassId = 0x21C8A376;
    CNetEventPlayerIDAndPosition(uint32_t eventId, int32_t player, C2DVector where) : CNetEventPlayerID(eventId) {
        playerId = player;
        position = where;
    }
    uint32_t GetClassIdentifier() const override { return ClassId; }

    C2DVector position;
};

}  // namespace EGL

namespace GGL {

// 0x1300B: a quest of the player changed (quest id 0: one was removed).
class CFeedbackEventPlayerIDMapPositionInteger : public EGL::CNetEventPlayerIDAndPosition {
public:
    static constexpr uint32_t ClassId = 0xBE263E46;
    CFeedbackEventPlayerIDMapPositionInteger(uint32_t eventId, int32_t player, EGL::C2DVector where, int32_t number)
        : EGL::CNetEventPlayerIDAndPosition(eventId, player, where), value(number) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t value = 0;
};

// 0x13019 to a worker: change the motivation by `value` (0.0 only limits it
// to the player's maximum); `flag` is passed on to the worker.
class CEventChangeMotivation : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x992A8BCD;
    CEventChangeMotivation(float change, int32_t flagValue)
        : QN::CEvent(WorkerEvents::ChangeMotivation), value(change), flag(flagValue) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    float value = 0.0f;
    int32_t flag = 0;
};

// A player and one integer (buying an offer of a building for a player, 0x17027).
class CEventPlayerIDInteger : public EGL::CEventPlayerID {
public:
    static constexpr uint32_t ClassId = 0x1C477393;
    CEventPlayerIDInteger(uint32_t eventId, uint32_t player, int32_t number)
        : EGL::CEventPlayerID(eventId, player), value(number) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t value = 0;
};

// A market trade: sell one good for an amount of another.
class CEventTransaction : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x86EF8F47;
    CEventTransaction(uint32_t eventId, uint32_t sell, uint32_t buy, float quantity)
        : QN::CEvent(eventId), sellGood(sell), buyGood(buy), amount(quantity) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t sellGood = 0;
    uint32_t buyGood = 0;
    float amount = 0.0f;
};

// A position with two entity types.
class CEventPositionAnd2EntityTypes : public EGL::CEventPosition {
public:
    static constexpr uint32_t ClassId = 0x5FF4D28D;
    CEventPositionAnd2EntityTypes(uint32_t eventId, EGL::C2DVector position, uint32_t first, uint32_t second)
        : EGL::CEventPosition(eventId, position), firstType(first), secondType(second) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t firstType = 0;
    uint32_t secondType = 0;
};

// 0x13005 ("FEEDBACK_EVENT_BATTLING"): an attacker of a player fights at a
// position against a target of another player.
class CFeedbackEventBattling : public EGL::CNetEventEntityIDAndPlayerID {
public:
    static constexpr uint32_t ClassId = 0xFA523F5E;
    CFeedbackEventBattling(uint32_t eventId, int32_t attackerPlayer, uint32_t attacker, EGL::C2DVector where,
                           int32_t targetPlayer)
        : EGL::CNetEventEntityIDAndPlayerID(eventId), position(where), targetPlayerId(targetPlayer) {
        playerId = attackerPlayer;
        entityId = attacker;
    }
    uint32_t GetClassIdentifier() const override { return ClassId; }

    EGL::C2DVector position;
    int32_t targetPlayerId = 0;
};

}  // namespace GGL
