#pragma once

#include "logic/behaviours/heroes/CamouflageBehavior.h"

#include <cstdint>

namespace GGL {

// The thief's camouflage: a new thief is hidden at once with a full charge.
// It shows itself while it carries goods, when it steals or arms a keg
// (0x16014), when a discoverer comes near or it attacks or is hurt, and hides
// again by itself "DurationSeconds" after it was last seen. Hidden, it stays
// hidden until found: the seconds do not run out.
class CThiefCamouflageBehavior : public CCamouflageBehavior {
public:
    static constexpr uint32_t ClassId = 0x51D6A267;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // The camouflage's props and a full charge, then hidden.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void OnSecondPassed() override;

    // The camouflage's fields, then "SecondsUntilCamouflaged".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t secondsUntilCamouflaged = 0;

private:
    int32_t Duration() const;
    void OnRevealed(QN::CEvent* event);
};

}  // namespace GGL
