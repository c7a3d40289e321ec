#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "Resource": the good a pile provides and the amount it starts with.
struct CGLResourceProps {
    static constexpr uint32_t ClassId = 0x9A4D90D7;
    static const QN::CFieldInfo* GetFieldTable();

    int32_t good = 0;    // "Good"
    int32_t amount = 1;  // "Amount"
};

class CGLResourceDoodadBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xB3C8F597;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    CGLResourceProps resource;
};

// Gives a new pile its good and, when its creator gave no amount, "Amount"
// as amount and maximum; 0x10002 takes one from the pile.
class CResourceDoodadBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x707CD967;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnTakeOne(QN::CEvent* event);

    const CGLResourceDoodadBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
