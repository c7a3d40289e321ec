#pragma once

#include "logic/engine/Behavior.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

class CServiceBuildingBehaviorProperties;

// The behaviour of a building where technologies are researched: each
// research step (0x17008) adds the work amount, "InitialWorkAmount" or the
// largest "Work" amount of a technology the owner has researched, to the
// technology under research; 0x1700C answers that technology's progress as
// a fraction (1.0 when none is under research).
class CUniversityBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x5F780A67;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    static const QN::CFieldInfo* GetFieldTable();

    // The amount one step adds for the building's player.
    float GetWorkAmount() const;

private:
    void OnResearchStep(QN::CEvent* event);
    void OnGetProgress(QN::CEvent* event);
    // The technology under research; 0 when none.
    uint32_t TechnologyInResearch() const;

    const CServiceBuildingBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
