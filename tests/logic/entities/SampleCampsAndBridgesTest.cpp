/*
 * Loads the sample data from the source tree and checks the barracks, foundry, bridge, neutral
 * bridge and camp types in it. A type name is turned into an id and the id into the type's props,
 * from which FindBehavior picks one behaviour's props by class id. The log capture starts before
 * loading and is read after the teardown, so the last checks cover messages from both.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/entities/buildings/BarrackBehavior.h"
#include "logic/entities/buildings/BridgeEntity.h"
#include "logic/entities/buildings/BridgeProperties.h"
#include "logic/entities/buildings/FoundryBehavior.h"
#include "logic/entities/buildings/NeutralBridgeBehavior.h"
#include "logic/entities/nature/CampBehavior.h"
#include "logic/entities/nature/CamperBehavior.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"

// The barracks, foundry, bridges and camps of the game's sample data.
namespace EntitiesTest {

namespace {

// Gives the props of the first behaviour with the class id, or null if the type is null or has no
// such behaviour. The search ends at that entry: if its props are not of class Props the cast
// yields null, so a null result can also mean a behaviour with the wrong props class.
template <class Props>
const Props* FindBehavior(const EGL::CGLEEntityProps* type, uint32_t behaviorClass) {
    if (!type)
        return nullptr;
    for (const auto& behavior : type->GetBehaviorProps())
        if (behavior->behaviorClass == behaviorClass)
            return dynamic_cast<const Props*>(behavior.get());
    return nullptr;
}

TEST(SampleCampsAndBridges, TypesCarryTheirBehavioursAndProps) {
    CLogCapture log;
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        auto id = [&](const char* name) { return entities.GetTypeIDManager()->GetIDByName(name); };
        auto type = [&](const char* name) { return entities.GetEntityProps(id(name)); };

        const auto* barracks =
            FindBehavior<GGL::CBarrackBehaviorProperties>(type("PB_Barracks1"), GGL::CBarrackBehavior::ClassId);
        ASSERT_NE(barracks, nullptr);
        // Three lists must have been read, and none may be 0, the id that stands for no list.
        EXPECT_EQ(barracks->trainingTaskList.readCount, 3u);
        for (uint32_t list : barracks->trainingTaskList)
            EXPECT_NE(list, 0u);
        EXPECT_NE(barracks->leaveTaskList, 0u);
        EXPECT_EQ(barracks->trainingTime, 8.0f);

        const auto* foundry =
            FindBehavior<GGL::CFoundryBehaviorProperties>(type("PB_Foundry1"), GGL::CFoundryBehavior::ClassId);
        ASSERT_NE(foundry, nullptr);
        ASSERT_EQ(foundry->cannonInfo.size(), 1u);
        EXPECT_EQ(foundry->cannonInfo[0].cannon, id("PV_Cannon1"));
        EXPECT_NE(foundry->cannonInfo[0].taskList, 0u);

        const auto* bridge = dynamic_cast<const GGL::CBridgeProperties*>(type("PB_Bridge1"));
        ASSERT_NE(bridge, nullptr);
        // The cast above proves the class of the props, while this proves which entity class the
        // type makes. The two are stored separately and could disagree.
        EXPECT_EQ(bridge->entityClass, GGL::CBridgeEntity::ClassId);
        EXPECT_EQ(bridge->bridgeArea.size(), 1u);
        EXPECT_NE(bridge->constructionModel0, 0u);
        EXPECT_NE(bridge->constructionModel1, 0u);
        EXPECT_NE(bridge->constructionModel2, 0u);
        // Progress 0.5 must pick the middle one of the three construction models.
        EXPECT_EQ(bridge->ConstructionModelFor(0.5f), bridge->constructionModel1);

        const auto* neutral = FindBehavior<GGL::CNeutralBridgeBehaviorProperties>(
            type("XD_NeutralBridge1"), GGL::CNeutralBridgeBehavior::ClassId);
        ASSERT_NE(neutral, nullptr);
        EXPECT_EQ(neutral->constructionInfo.builderSlots.size(), 2u);

        // The type name is the constant of the game code, so the data must hold a type of exactly
        // that name.
        const auto* camp =
            FindBehavior<GGL::CCampBehaviorProperties>(type(GGL::CampEntityTypeName), GGL::CCampBehavior::ClassId);
        ASSERT_NE(camp, nullptr);
        EXPECT_EQ(camp->slot.size(), 6u);
        EXPECT_EQ(camp->removeDelay, 5.0f);
        for (const char* worker : {"PU_Farmer", "PU_Scholar"}) {
            const auto* camper =
                FindBehavior<GGL::CCamperBehaviorProperties>(type(worker), GGL::CCamperBehavior::ClassId);
            ASSERT_NE(camper, nullptr) << worker;
            EXPECT_EQ(camper->range, 4000.0f) << worker;
        }
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Wrong property class"), std::string::npos) << text;
    EXPECT_EQ(text.find("no props registered"), std::string::npos) << text;
    // No message at all may mention the bridge type, whatever its wording.
    EXPECT_EQ(text.find("PB_Bridge1"), std::string::npos) << text;
}

}  // namespace

}  // namespace EntitiesTest
