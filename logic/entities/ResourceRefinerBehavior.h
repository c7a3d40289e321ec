#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>
#include <vector>

namespace QN {
class CEvent;
}

namespace GGL {

// "ResourceType" (the refined good), "InitialFactor", "Efficiency" records
// raising the factor once their technology is researched, and the
// "SupplierCategory" of the buildings that supply the raw good.
class CResourceRefinerBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xB4889547;

    struct SEfficiency {
        uint32_t technology = 0;
        float factor = 2.0f;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // The greatest of "InitialFactor" and the factors the player researched.
    float GetRefineFactor(int32_t player) const;
    // The same, asking `researched(technology)`.
    template <class Researched>
    float GetRefineFactorWith(Researched researched) const {
        float value = initialFactor;
        for (const SEfficiency& record : efficiency)
            if (record.factor > value && researched(record.technology))
                value = record.factor;
        return value;
    }

    int32_t resourceType = 0;
    float initialFactor = 1.0f;
    std::vector<SEfficiency> efficiency;
    uint32_t supplierCategory = 0;
};

// Turns its workers' refining steps (0x1000B) into refined goods for the
// building's player while 1.0 of the raw good is in stock; answers the good
// (0x1301E), the nearest idle supplier in its sector (0x17011) and that it
// refines (0x1800C).
class CResourceRefinerBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x340C4B57;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    static const QN::CFieldInfo* GetFieldTable();

    void RefineStep();
    // 0 without a supplier category or a supplier.
    uint32_t FindNearestSupplier() const;

private:
    void OnRefineStep(QN::CEvent* event);
    void OnGetResourceType(QN::CEvent* event);
    void OnGetSupplier(QN::CEvent* event);
    void OnIsRefiner(QN::CEvent* event);

    const CResourceRefinerBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
