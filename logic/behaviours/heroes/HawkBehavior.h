#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace QN {
class CEvent;
}

namespace GGL {

class CHawkBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x2AD269CD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t exploreTaskList = 0;
    float maxCirclingDistance = 0.0f;
};

// The hawk's own behaviour: flies to the point it is sent to, circles its
// hero and turns back when farther than "MaxCirclingDistance". It lives as
// long as its hero holds it.
class CHawkBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xCB26FC4D;
    static constexpr int GoToPosTask = 2;
    static constexpr int MoveToExplorationPointTask = 122;
    static constexpr int CheckHeroPositionTask = 123;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override { SetPropsAfterLoad(props); }
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // The base's fields, then "ExplorePosition" and "CreationTurn".
    static const QN::CFieldInfo* GetFieldTable();

    EGL::C2DVector explorePosition;
    int32_t creationTurn = 0;  // kept for saves; nothing sets it

private:
    EGL::CGLEEntity* Hero() const;
    void OnSent(QN::CEvent* event);
    void OnHeroLinkDropped(QN::CEvent* event);
    int OnMoveToExplorationPoint(EGL::CGLETaskArgs* task);
    int OnCheckHeroPosition(EGL::CGLETaskArgs* task);
    int OnGoToPos(EGL::CGLETaskArgs* task);

    const CHawkBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
