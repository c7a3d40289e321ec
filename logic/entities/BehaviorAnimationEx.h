#pragma once

#include "core/FieldTable.h"
#include "logic/engine/BehaviorAnimation.h"
#include "logic/engine/TaskArgs.h"

#include <cstdint>

namespace GGL {

// The game's animation behaviour: task 3 may name an animation category,
// resolved in the animation set of the entity's model; 0x2001D suspends the
// current animation for another one and 0x2001E restores it (a category
// animation is resolved anew); 0x12007 sets the animation set.
class CGLBehaviorAnimationEx : public EGL::CBehaviorAnimation {
public:
    static constexpr uint32_t ClassId = 0xA4947238;
    static constexpr int SetAnimTask = 3;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // The base's, then AnimSet = the props' set for model 0.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // The base's only: the loaded AnimSet stays.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // The task handler of task 3; answers 0.
    int SetAnimation(EGL::CGLETaskArgs* task);
    void Suspend(QN::CEvent* event);
    void Resume(QN::CEvent* event);

    uint32_t GetCategory() const { return m_category; }
    uint32_t GetAnimSet() const { return m_animSet; }
    const EGL::CGLETaskArgsAnimation& GetAnimToRestore() const { return m_animToRestore; }

    // The base's table, then "AnimToRestore" and "AnimSet".
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnSetAnimSet(QN::CEvent* event);
    void Play(const EGL::CGLETaskArgsAnimation& args);
    uint32_t AnimSetForModel() const;

    EGL::CGLETaskArgsAnimation m_animToRestore;
    uint32_t m_animSet = 0;
    const EGL::CGLEBehaviorProps* m_exProps = nullptr;
};

}  // namespace GGL
