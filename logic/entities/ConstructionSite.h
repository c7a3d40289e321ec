#pragma once

#include "logic/engine/EntityCreator.h"
#include "logic/entities/Building.h"

#include <cstdint>

namespace GGL {

// The record a construction site is made from: the engine's creator and the
// type of the building to build ("Building").
class CGLConstructionSiteCreator : public EGL::CGLEEntityCreator {
public:
    static constexpr uint32_t ClassId = 0x0F088740;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t building = 0;
};

// Where serfs build a building: a finished entity of its own, attached to the
// unfinished building under type 20. Serfs attached to it under type 19
// advance the building's progress; the building behaviour calls
// ConstructionStep each turn while the site is active and removes the site
// once the building is finished. Builder-slot places come from the building.
class CConstructionSite : public CBuilding {
public:
    static constexpr uint32_t ClassId = 0x2B5B9C80;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void InitFromCreator(const EGL::CGLEEntityCreator& creator) override;
    void CreateBehaviors() override;
    bool ReservedQuery() override { return false; }
    EGL::C2DVector GetBuilderSlotOffset(int32_t index) const override;
    EGL::C2DVector GetBuilderSlotPosition(int32_t index) override;
    float GetBuilderSlotOrientation(int32_t index) const override;
    EGL::C2DVector GetAttackPosition(bool twoSidesOnly) override;
    bool CanBeHurt() const override { return false; }
    int32_t GetNumberOfBuilderSlots() const override;
    bool IsConstructionSite() const override { return true; }

    // The entity as a construction site; null for null and other classes.
    static CConstructionSite* FromEntity(EGL::CGLEEntity* entity);
    // Makes the building (flags 2) and attaches the site to it under type 20.
    void CreateBuilding();
    // The entity the site is attached to under type 20, when it is a building and no site.
    CBuilding* GetBuilding() const;
    const CGLBuildingProps* GetBuildingProps() const;
    // Progress per serf and step: 1 / (Time x "BuildFactor" of "PU_Serf" x 10); 0 when that is not above 0.
    float GetConstructionRate() const;
    // The building's progress grows by the rate for every serf at the site.
    void ConstructionStep();
    bool IsBuildingFinished() const;

    static const QN::CFieldInfo* GetFieldTable();

    uint32_t buildingType = 0;  // "BuildingType"
};

// Places a building for a player: its construction site when the type names
// one, else the type's placeholder, answering the entity the placeholder
// made. 0 when nothing was made.
uint32_t CreateBuildingEntity(const EGL::C2DVector& position, float orientation, uint32_t buildingType,
                              int32_t player);

}  // namespace GGL
