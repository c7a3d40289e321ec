#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

class CHeroBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xD8C7955D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();
};

// What makes a unit a hero: it answers the hero query, falls into a coma at
// health 0 (when its dying task list reaches TASK_BECOME_COMATOSE) and wakes
// once friends and no enemy have stood near it for "HeroResurrectionTime"
// milliseconds in all, remembers its spawn turn, and carries out the order
// to talk to a character, which ends in "GameCallback_NPCInteraction".
// Friends and foes are leaders, serfs and heroes within
// "HeroResurrectionRadius", looked for on every tenth turn.
class CHeroBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xFCB04BAD;
    static constexpr int ComaState = 18;
    static constexpr int ApproachState = 25;
    static constexpr int BecomeComatoseTask = 133;
    static constexpr int GoToNPCTask = 166;
    static constexpr int InteractWithNPCTask = 167;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Keeps the props and takes the current turn as the spawn turn.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // The base's fields, then "ResurrectionTimePassed", "SpawnTurn",
    // "FriendNear", "EnemyNear".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t resurrectionTimePassed = 0;
    int32_t spawnTurn = 0;
    bool friendNear = false;
    bool enemyNear = false;

private:
    void OnIsHero(QN::CEvent* event);
    void OnHealthZero(QN::CEvent* event);
    void OnGetComaTime(QN::CEvent* event);
    void OnTalkOrder(QN::CEvent* event);
    void OnGetSpawnTurn(QN::CEvent* event);
    int OnComaState(int budget);
    int OnApproachState(int budget);
    int OnBecomeComatose(EGL::CGLETaskArgs* task);
    int OnGoToNPC(EGL::CGLETaskArgs* task);
    int OnInteractWithNPC(EGL::CGLETaskArgs* task);

    void ScanNeighbourhood();
    void Wake();
    // The character held under ATTACHMENT_HERO_NPC; 0 when none.
    uint32_t CharacterID() const;

    const CHeroBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
