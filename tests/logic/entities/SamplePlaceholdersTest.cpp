/*
 * Loads the sample data and checks types whose behaviour props refer to other types: the mine
 * placeholder, the foundations, the bush, the merchant with its buildings, and the serf's battle
 * behaviour. Names are resolved to ids through the loaded table, so the expected partners are
 * compared by id without fixed numbers. Find picks a behaviour's props by their C++ class, and the
 * log is searched once the managers are destroyed.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "logic/behaviours/workers/SerfBattleBehaviorProps.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainMerchantBehavior.h"
#include "logic/entities/ReplaceableEntityBehavior.h"
#include "logic/entities/ResourceDependentBuildingBehavior.h"
#include "logic/entities/buildings/BuildingMerchantBehavior.h"
#include "logic/entities/buildings/FoundationBehavior.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"

#include <string>

// The sample data's foundation, mine placeholder, replaceable bush,
// travelling merchant and fighting serf.
namespace EntitiesTest {

namespace {

// Gives the first behaviour props that cast to Props, or null if the type is null or none match.
// It goes by the props class alone and doesn't look at the behaviour's class id, so props derived
// from Props match as well.
template <class Props>
const Props* Find(const EGL::CGLEEntityProps* type) {
    if (!type)
        return nullptr;
    for (const auto& behavior : type->GetBehaviorProps())
        if (const auto* props = dynamic_cast<const Props*>(behavior.get()))
            return props;
    return nullptr;
}

TEST(SamplePlaceholders, TheTypesNameTheirPartners) {
    CLogCapture log;
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        // Two lookups are used below: type gives the id of a name, of gives the props of the type
        // with that name.
        auto type = [&](const char* name) { return entities.GetTypeIDManager()->GetIDByName(name); };
        auto of = [&](const char* name) { return entities.GetEntityProps(type(name)); };

        // The mine placeholder: no site of its own, the mine of the nearest pile's type.
        const auto* mine = dynamic_cast<const GGL::CGLBuildingProps*>(of("PB_GenericMine"));
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->entityClass, GGL::CBuilding::ClassId);
        // Site 0 means no construction site model of its own.
        EXPECT_EQ(mine->constructionInfo.constructionSite, 0u);
        EXPECT_EQ(mine->worker, type("PU_Farmer"));
        EXPECT_FALSE(mine->buildOn.empty());
        const auto* records = Find<GGL::CResourceDependentBuildingBehaviorProperties>(mine);
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->buildings.size(), 5u);
        // The lookup goes from the type of a pile to the type of the mine that is to stand there,
        // for example from XD_Clay1 to PB_ClayMine1.
        EXPECT_EQ(records->GetBuildingType(type("XD_Clay1")), type("PB_ClayMine1"));
        EXPECT_EQ(records->GetBuildingType(type("XD_StonePile1")), type("PB_StoneMine1"));
        EXPECT_EQ(records->GetBuildingType(type("XD_Sulfur1")), type("PB_SulfurMine1"));
        // A resource type that has no record must give 0 and not the mine of some other resource.
        EXPECT_EQ(records->GetBuildingType(type("XD_Iron1")), 0u);

        const auto* foundation = Find<GGL::CFoundationBehaviorProps>(of("PB_TowerBase1"));
        ASSERT_NE(foundation, nullptr);
        EXPECT_EQ(foundation->topEntityType, type("PV_Cannon1"));
        const auto* cannonBase = Find<GGL::CFoundationBehaviorProps>(of("PB_AutoCannonFoundation1"));
        ASSERT_NE(cannonBase, nullptr);
        EXPECT_EQ(cannonBase->topEntityType, type("PV_AutoCannon1"));

        const auto* bush = Find<GGL::CReplaceableEntityBehaviorProperties>(of("XD_Bush1"));
        ASSERT_NE(bush, nullptr);
        EXPECT_EQ(bush->entityType, type("XD_BushStump1"));
        // The stump must be a type with props of its own, since the bush refers to it by id.
        EXPECT_EQ(of("XD_BushStump1")->accessCategory, 5);

        const auto* merchant = Find<GGL::CDorvainMerchantBehaviorProps>(of("PU_TravellingMerchant"));
        ASSERT_NE(merchant, nullptr);
        EXPECT_NE(merchant->initTaskList, 0u);
        EXPECT_NE(merchant->moveOutTaskList, 0u);
        EXPECT_NE(merchant->moveInTaskList, 0u);
        // Moving out and moving in need two different lists. The checks against 0 alone would
        // still pass if both fields held the same one.
        EXPECT_NE(merchant->moveOutTaskList, merchant->moveInTaskList);
        for (const char* building : {"PB_MerchantCamp1", "PB_TechTrader1", "PB_MercenaryCamp1"}) {
            const auto* trading = Find<GGL::CBuildingMerchantBehaviorProps>(of(building));
            ASSERT_NE(trading, nullptr) << building;
            // The link runs from the building to the merchant, so each of the three buildings must
            // hold the id of the type checked above.
            EXPECT_EQ(trading->traderEntityType, type("PU_TravellingMerchant")) << building;
        }

        const auto* serf = Find<GGL::CSerfBattleBehaviorProps>(of("PU_Serf"));
        ASSERT_NE(serf, nullptr);
        EXPECT_NE(serf->battleTaskList, 0u);
        EXPECT_GT(serf->damageAmount, 0);
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Wrong property class"), std::string::npos) << text;
    EXPECT_EQ(text.find("no props registered"), std::string::npos) << text;
}

}  // namespace

}  // namespace EntitiesTest
