#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>
#include <vector>

namespace QN {
class CEvent;
}

namespace GGL {

class CBuilding;

// One cannon type the foundry casts, with the task list its workers cast it by.
struct CCannonInfo {
    uint32_t cannon = 0;
    uint32_t taskList = 0;
    static const QN::CFieldInfo* GetFieldTable();
};

// "CannonInfo": the cannons a foundry can cast, in file order.
class CFoundryBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x852B75D7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();
    // The entry of the type; null when the foundry does not cast it.
    const CCannonInfo* Find(uint32_t cannonType) const;

    std::vector<CCannonInfo> cannonInfo;
};

// Casts one cannon at a time: an order (0x17016) is paid in advance, the
// workers set "Progress" (0x17015, kept within 0..100) and finish it with
// 0x17018, which puts the cannon out of the door and tells the map script.
// Only cannons listed in "CannonInfo" can be ordered: an order comes from a
// player's command and must not create arbitrary entities.
class CFoundryBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x8EB5DC97;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // The behaviour's table, then "OrderedType" and "Progress".
    static const QN::CFieldInfo* GetFieldTable();

    // The "TaskList" of the ordered cannon's entry; 0 when none.
    uint32_t GetWorkTaskList() const;

    uint32_t orderedType = 0;
    int32_t progress = 100;

private:
    CBuilding* GetBuilding() const;
    void OnCannonComplete(QN::CEvent* event);
    void OnSetProgress(QN::CEvent* event);
    void OnGetProgress(QN::CEvent* event);
    void OnOrderCannon(QN::CEvent* event);
    void OnGetOrderedType(QN::CEvent* event);
    void OnGetWorkTaskList(QN::CEvent* event);

    const CFoundryBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
