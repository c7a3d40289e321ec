/*
 * Loads the sample data and checks that the resource piles, the tree and the serf agree with each
 * other. The serf's behaviour props come first, because each pile found in the walk over the type
 * ids is then looked up in the serf's extraction records. Effects and task lists are compared by
 * id through their own name tables, and the log is searched after the teardown.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "logic/engine/EntityProps.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/ResourceDoodadBehavior.h"
#include "logic/entities/SerfBehavior.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"

// The piles, trees and serfs of the game's sample data.
namespace EntitiesTest {

namespace {

// Gives the first behaviour props of class T, or null if there are none. It takes a reference, so
// callers must check the entity props for null first.
template <class T>
const T* BehaviorProps(const EGL::CGLEEntityProps& props) {
    for (const auto& behavior : props.GetBehaviorProps()) {
        if (const auto* found = dynamic_cast<const T*>(behavior.get()))
            return found;
    }
    return nullptr;
}

TEST(SampleResources, PilesTreesAndSerfsFitTogether) {
    CLogCapture log;
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr glue;
        glue.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *glue.GetEntities();
        QN::IIDManager* types = entities.GetTypeIDManager();
        QN::IIDManager* effects = glue.GetEffects()->GetIDManager();
        QN::IIDManager* taskLists = entities.GetTaskListIDManager();
        auto type = [&](const char* name) { return types->GetIDByName(name); };

        const auto* serfType = entities.GetEntityProps(type("PU_Serf"));
        ASSERT_NE(serfType, nullptr);
        const auto* serf = BehaviorProps<GGL::CSerfBehaviorProps>(*serfType);
        ASSERT_NE(serf, nullptr);
        EXPECT_GT(serf->resourceSearchRadius, 0.0f);
        EXPECT_EQ(serf->approachConstructionSiteTaskList, taskLists->GetIDByName("TL_SERF_APPROACH_CONSTRUCTION_SITE"));
        EXPECT_EQ(serf->turnIntoBattleSerfTaskList, taskLists->GetIDByName("TL_SERF_TURN_INTO_BATTLE_SERF"));
        // The comparison with the named list would also hold if both sides were 0, so this makes
        // sure that the list exists.
        EXPECT_NE(serf->approachConstructionSiteTaskList, 0u);
        // The delay is in milliseconds, so the serf takes 4.5 seconds for each extraction from the
        // tree resource.
        EXPECT_EQ(serf->GetExtractionDelayMs(type("XD_ResourceTree")), 4500);
        EXPECT_EQ(serf->GetExtractionAmount(type("XD_StonePile1")), 1u);

        int piles = 0;
        // The walk starts at 1 because 0 stands for no type. Ids without props give null, which
        // the cast passes on, so they are skipped like types of other classes.
        for (uint32_t id = 1; id < types->GetCount(); ++id) {
            const auto* pile = dynamic_cast<const GGL::CResourceDoodadProperties*>(entities.GetEntityProps(id));
            if (!pile)
                continue;
            ++piles;
            const char* name = types->GetNameByID(id);
            EXPECT_EQ(pile->entityClass, GGL::CResourceDoodad::ClassId) << name;
            // A pile without a record in the serf's props would be a resource that the serf has no
            // delay or amount for.
            EXPECT_TRUE(serf->HasExtractionInfo(id)) << name;
            EXPECT_GT(serf->GetExtractionAmount(id), 0u) << name;
            EXPECT_NE(pile->models.at(0), 0u) << name;
            EXPECT_NE(pile->model1, 0u) << name;
            EXPECT_NE(pile->model2, 0u) << name;
            EXPECT_EQ(pile->extractTaskList, taskLists->GetIDByName("TL_SERF_GO_TO_RESOURCE")) << name;
            const auto* resource = BehaviorProps<GGL::CGLResourceDoodadBehaviorProps>(*pile);
            ASSERT_NE(resource, nullptr) << name;
            EXPECT_NE(resource->resource.good, 0) << name;
            EXPECT_GT(resource->resource.amount, 1) << name;
        }
        // Stone and clay piles, and the computer players' four deposits.
        EXPECT_EQ(piles, 7);

        // The standing tree and the tree resource are two types: XD_Tree names XD_ResourceTree as
        // its resource and holds the amount, here 40.
        const auto* tree = dynamic_cast<const GGL::CEntityProperties*>(entities.GetEntityProps(type("XD_Tree")));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->resourceEntity, type("XD_ResourceTree"));
        EXPECT_EQ(tree->resourceAmount, 40u);
        EXPECT_EQ(tree->summerEffect, effects->GetIDByName("FXTreeLeaves"));
        EXPECT_EQ(tree->winterEffect, effects->GetIDByName("FXTreeSnow"));
        EXPECT_NE(tree->winterEffect, 0u);
        // The size is asserted because the next line reads index 2, which needs three models.
        ASSERT_EQ(tree->models.size(), 3u);
        EXPECT_NE(tree->models[2], 0u);
        EXPECT_NE(effects->GetIDByName("FXDestroyTree"), 0u);
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Wrong property class"), std::string::npos) << text;
    EXPECT_EQ(text.find("no props registered"), std::string::npos) << text;
}

}  // namespace

}  // namespace EntitiesTest
