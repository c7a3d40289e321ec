#pragma once

#include "core/Event.h"
#include "logic/engine/C2DVector.h"
#include "logic/engine/NetEvents.h"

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

inline constexpr uint32_t FeedbackQuestChanged = 0x1300B;
inline constexpr uint32_t FeedbackNotEnoughResources = 0x13010;
inline constexpr uint32_t EventChangeMotivation = 0x13019;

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
        : QN::CEvent(EventChangeMotivation), value(change), flag(flagValue) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    float value = 0.0f;
    int32_t flag = 0;
};

}  // namespace GGL
