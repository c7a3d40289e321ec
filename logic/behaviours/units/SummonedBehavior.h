#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

class CSummonedBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x6E025CDD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return EGL::CGLEBehaviorProps::GetFieldTable(); }
};

// A summoned entity dies, through its ordinary health-zero path, when the
// tie to its summoner is cut with notice (0x1601B).
class CSummonedBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x83CAFB3D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnSummonerGone(QN::CEvent* event);
};

}  // namespace GGL
