/*
 * Loads the sample game data through the real property managers and checks that two projectile
 * effects and two dying behaviors arrive with the expected classes and values. Names are turned
 * into ids by the managers' own tables, and those ids lead to the entries and to the
 * cross-references between them. The log is opened before loading and searched at the end, so a
 * complaint written during loading fails the test even when the checked values look right.
 */
#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/behaviours/effects/ArrowEffect.h"
#include "logic/behaviours/effects/CannonBallEffect.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/entities/nature/BehaviorDying.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// The projectiles and the dying task lists of the game's sample data.
namespace {

TEST(SampleData, ProjectilesAndDyingTaskLists) {
    QNTest::TempDir dir;
    QN::InitLog((dir.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEffectsPropsMgr& effects = *props.GetEffects();
        const QN::IIDManager* effectIds = effects.GetIDManager();
        // The cast yields null both for a missing entry and for one built as a plainer property
        // class, so the assertion after it covers both.
        const auto* arrow =
            dynamic_cast<const GGL::CArrowEffectProps*>(effects.GetEntry(effectIds->GetIDByName("FXArrow")));
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->effectClass, GGL::CArrowEffect::ClassId);
        EXPECT_GT(arrow->speed, 0.0f);
        EXPECT_GT(arrow->damage, 0);
        EXPECT_EQ(arrow->impactEffectId, effectIds->GetIDByName("FXArrowImpact"));
        // Two zeros would satisfy the equality above, so the id must also be nonzero.
        EXPECT_NE(arrow->impactEffectId, 0u);
        const auto* ball =
            dynamic_cast<const GGL::CCannonBallEffectProps*>(effects.GetEntry(effectIds->GetIDByName("FXCannonBall")));
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->effectClass, GGL::CCannonBallEffect::ClassId);
        EXPECT_GT(ball->radius, 0.0f);
        EXPECT_GT(ball->damage, 0);
        EXPECT_EQ(ball->impactEffectId, effectIds->GetIDByName("FXCannonBallImpact"));
        EXPECT_NE(ball->impactEffectId, 0u);

        const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
        ASSERT_NE(lists, nullptr);
        const struct {
            const char* type;
            const char* list;
        } rows[] = {{"PU_Serf", "TL_DIE"}, {"PB_WeatherTower1", "TL_DIE_BUILDING"}};
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        for (const auto& row : rows) {
            const EGL::CGLEEntityProps* type = entities.GetEntityProps(entities.GetTypeIDManager()->GetIDByName(row.type));
            ASSERT_NE(type, nullptr) << row.type;
            const GGL::CGLBehaviorPropsDying* dying = nullptr;
            // Behaviors are held by their base type, so each is tried in turn; a type without a
            // dying behavior leaves the pointer null.
            for (const auto& behavior : type->GetBehaviorProps()) {
                if (auto* found = dynamic_cast<const GGL::CGLBehaviorPropsDying*>(behavior.get()))
                    dying = found;
            }
            ASSERT_NE(dying, nullptr) << row.type;
            EXPECT_EQ(dying->behaviorClass, GGL::CGLBehaviorDying::ClassId) << row.type;
            EXPECT_EQ(dying->dyingTaskList, lists->GetIDByName(row.list)) << row.type;
            EXPECT_NE(dying->dyingTaskList, 0u) << row.type;
        }
        ECore::CDataCheckMgr::DestroyInstance();
    }
    // The property managers went out of scope with the block above, so the file system they loaded
    // from outlives them.
    QN::CFileSystemMgr::DestroyInstance();
    // The log has to be closed before it is read back, or its last lines might still be in a
    // buffer.
    QN::CloseLogFile();
    std::ifstream file(dir.Path() / "test.log");
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().find("Wrong property class"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("cannot be made"), std::string::npos) << text.str();
}

}  // namespace
