#pragma once

#include "core/Event.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/GameEventIds.h"

#include <cstdint>

namespace GGL {

// Sent to the script trigger system when a player's research completes:
// the player (the engine's "GetPlayerID") and the technology ("GetTechnologyType").
class CEventResearchDone : public QN::CEvent, public EGL::IEventPlayerID {
public:
    static constexpr uint32_t ClassId = 0x6B3A1E27;

    CEventResearchDone(int32_t player, uint32_t technology)
        : QN::CEvent(GameEvents::ResearchDone), m_player(player), m_technology(technology) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        return interfaceId == EGL::IEventPlayerID::InterfaceId ? static_cast<EGL::IEventPlayerID*>(this) : nullptr;
    }
    uint32_t GetPlayerID() const override { return static_cast<uint32_t>(m_player); }
    uint32_t GetTechnologyType() const { return m_technology; }

private:
    int32_t m_player;
    uint32_t m_technology;
};

}  // namespace GGL
