#pragma once

#include "ai/Object.h"
#include "ai/PlayerComponents.h"
#include "ai/Deployment.h"
#include "ai/Vector.h"

#include <array>
#include <cstdint>
#include <memory>

namespace QN {
class IFormatter;
}

namespace GAI {

class CArmyFighting;
class CVillage;

// The computer's side of one game player: its village, ten armies, free
// goods, anchor, kind counters and lists of its records, rebuild settings
// and troop strength. It acts only while the scripts enabled it, and never
// for player 0.
class CPlayer : public CObject {
public:
    static const CObjectTypeID TypeID;
    static constexpr int ArmyCount = 10;
    static constexpr uint32_t NoId = 0xFFFFFFFF;

    // What a player is made with: its id and start cell.
    struct SCreation {
        uint32_t playerId = 0;
        CVector start;
    };

    CPlayer();
    ~CPlayer() override;

    void Init(const SCreation& creation);
    // Forgets the id and shuts the armies and the village down; the AI flag stays.
    void Deactivate() override;
    void Update() override;

    // Moves the anchor and points it at the map centre.
    void SetAnchor(const CVector& position);
    // Also the game logic's "AIPlayerFlag" of the player's attraction.
    void SetAiEnabled(bool enabled);
    bool IsAiEnabled() const { return m_aiEnabled; }
    // Troops against the other's: 1 - t/o when ahead, o/t - 1 otherwise, 0 without troops.
    float GetBalance(const CPlayer& other) const;

    uint32_t GetPlayerId() const { return m_playerId; }
    uint32_t GetAnchorSector() const { return m_anchorSector; }
    const CDeployment& GetAnchor() const { return m_anchor; }
    CVillage& GetVillage() { return *m_village; }
    CArmyFighting& GetArmy(int index) { return *m_armies[index]; }
    CPlayerComponentStrength& GetStrength() { return m_strength; }
    CPlayerComponentResources& GetResources() { return m_resources; }
    CPlayerComponentKindCount& GetKindCount() { return m_kindCount; }
    const CPlayerComponentKindCount& GetKindCount() const { return m_kindCount; }
    CPlayerComponentEntityLists& GetEntityLists() { return m_lists; }
    const CPlayerComponentEntityLists& GetEntityLists() const { return m_lists; }
    CPlayerComponentRebuild& GetRebuild() { return m_rebuild; }

    // Block "GAIEntity" with the player's parts and armies.
    void Save(QN::IFormatter& formatter) const;
    // Throws QN::CMessageException for an army index outside 0-9 or given twice.
    void Load(QN::IFormatter& formatter);

private:
    void UpdateAnchor();

    bool m_aiEnabled = false;
    bool m_anchorCheckPending = true;
    uint32_t m_playerId = NoId;
    uint32_t m_anchorSector = 0;
    std::unique_ptr<CVillage> m_village;
    std::array<std::unique_ptr<CArmyFighting>, ArmyCount> m_armies;
    CPlayerComponentStrength m_strength;
    CPlayerComponentResources m_resources;
    CPlayerComponentKindCount m_kindCount;
    CPlayerComponentEntityLists m_lists;
    CPlayerComponentRebuild m_rebuild;
    CDeployment m_anchor;
};

}  // namespace GAI
