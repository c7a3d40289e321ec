#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "NextPhaseCrop", "PhaseTime" (seconds) and "RequiresSowing".
class CGLBehaviorCropDoodadProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x59979187;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t nextPhaseCrop = 0;
    int32_t phaseTime = 0;
    bool requiresSowing = false;
};

// A crop of a field: it knows its row and place, whether it must be sown
// before it grows, whether its row is locked for a farmer, and since which
// turn it grows. Asked to grow (0x1B015) after more than its phase time, it is
// replaced by the entity of its next phase, linked to the same field. A crop
// that must be sown stays out of the region lists until then. All its state
// is saved; the props are read only at creation.
class CBehaviorCropDoodad : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x8BCFE1F7;
    CBehaviorCropDoodad();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps*) override {}
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t creationTurn = 0;
    uint32_t nextCropType = 0;
    uint32_t phaseTime = 0;  // turns
    bool isSowingRequired = false;
    bool isSowingFinished = false;
    uint32_t row = 0;
    uint32_t positionInRow = 0;
    bool isLocked = false;

private:
    void OnGrow(QN::CEvent* event);
    void OnCanBeSown(QN::CEvent* event);
    void OnSow(QN::CEvent* event);
    void OnReleaseRow(QN::CEvent* event);
    void OnLock(QN::CEvent* event);
    void OnUnlock(QN::CEvent* event);
    void OnSetRowColumn(QN::CEvent* event);
    void OnGetRowColumn(QN::CEvent* event);
    // Sends a row order with the crop's row to its field, when it has one.
    void SendToField(uint32_t eventId);
    uint32_t GetField() const;
};

}  // namespace GGL
