#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CGLETaskArgsEntityTypeAndPos;
class CGLETaskArgs;
class CTaskArgsEffectType;
}

namespace GGL {

// "DyingTaskList": the task list an entity of the type runs when it dies; 0 removes it at once.
class CGLBehaviorPropsDying : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x07653C1D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t dyingTaskList = 0;
};

// The death of an entity: at health 0 (0x2000A) it is marked dying (health 0,
// entity state 0x10003), the death is posted to the global listeners
// (0x13011), and the entity is killed at once or runs its dying task list,
// whose tasks this behaviour provides: TASK_DELETE_SELF (8),
// TASK_CREATE_ENTITY (52: a type at the owner's position plus a world-axis
// offset, the owner's orientation, no player) and TASK_SPAWN_PLAYER_EFFECT
// (165: an effect of the owner's player at its position).
class CGLBehaviorDying : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xC035C4ED;
    static constexpr int DeleteSelfTask = 8;
    static constexpr int CreateEntityTask = 52;
    static constexpr int SpawnPlayerEffectTask = 165;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // A table of its own: a saved object's class is written by its table.
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnHealthZero(QN::CEvent* event);
    int OnDeleteSelf(EGL::CGLETaskArgs* task);
    int OnCreateEntity(EGL::CGLETaskArgsEntityTypeAndPos* task);
    int OnSpawnPlayerEffect(EGL::CTaskArgsEffectType* task);

    const CGLBehaviorPropsDying* m_props = nullptr;
};

}  // namespace GGL
