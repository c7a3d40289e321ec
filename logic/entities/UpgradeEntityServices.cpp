#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/UpgradeManager.h"

namespace GGL {

namespace {

void Copy(const CUpgradeRecord& record, SUpgradeInfo& info) {
    info.time = record.time;
    info.cost = record.cost;
    info.type = record.type;
    info.category = record.category;
}

// The upgrade records of unit and building types for the players' upgrade
// managers, and the building's upgrade step. The unit's own upgrade step joins
// with the person unit; until then units keep their type.
class CUpgradeEntityServices : public IUpgradeEntityServices {
public:
    CUpgradeEntityServices() { SetUpgradeEntityServices(this); }
    bool GetDorvainUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const override {
        const CGLDorvainProps* props = GetDorvainPropsOfType(entityType);
        if (!props)
            return false;
        Copy(props->upgrade, info);
        return true;
    }
    bool GetBuildingUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const override {
        const CGLBuildingProps* props = GetBuildingPropsOfType(entityType);
        if (!props)
            return false;
        Copy(props->upgrade, info);
        return true;
    }
    void UpgradeDorvain(EGL::CGLEEntity& entity) override {
        if (auto* unit = dynamic_cast<CDorvain*>(&entity))
            unit->Upgrade();
    }
    void UpgradeBuilding(EGL::CGLEEntity& entity) override {
        auto* building = dynamic_cast<CBuilding*>(&entity);
        if (building && building->IsUpgradePossible())
            building->CompleteUpgrade();
    }
};

const CUpgradeEntityServices g_services;

}  // namespace

}  // namespace GGL
