#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "LifespanSeconds": how long an entity of the type lives.
class CLimitedLifespanBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x9296D76D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();
    int32_t lifespanSeconds = 0;
};

// Counts the entity's seconds down once a second and then hurts it by its
// whole health (again each second while it survives, e.g. invulnerable).
// Answers 0x16029 (seconds left) and 0x1602A (the whole lifespan).
class CLimitedLifespanBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x66243B3D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // A new entity starts with the whole lifespan.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // A loaded entity keeps its saved seconds.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // The base's fields, then "SecondsLeft".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t secondsLeft = 0;

private:
    void OnSecond(QN::CEvent* event);
    void OnGetSecondsLeft(QN::CEvent* event);
    void OnGetLifespan(QN::CEvent* event);

    const CLimitedLifespanBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
