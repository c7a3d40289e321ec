/*
 * Loads the sample data and checks the serf and farmer types: the class of their props, the entity
 * class they make, and the head, armour, idle list and animation values they carry. Each name goes
 * through the type id table to its props, and the animation behaviour is then searched among the
 * behaviour props. The captured log is searched last, after the managers are gone.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "logic/entities/AnimationBehaviorExProps.h"
#include "logic/entities/BehaviorAnimationEx.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"

#include <string>

namespace EntitiesTest {

namespace {

// The sample serfs and farmers are person units with heads, armour, an idle
// list and the game's animation behaviour.
TEST(SampleDorvains, HaveHeadsArmourIdleListAndAnimationSets) {
    CLogCapture log;
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        for (const char* name : {"PU_Serf", "PU_Farmer"}) {
            const uint32_t type = entities.GetTypeIDManager()->GetIDByName(name);
            // The cast gives null both for a name without props and for props of another class, so
            // one assertion covers the two cases.
            const auto* unit = dynamic_cast<const GGL::CGLDorvainProps*>(entities.GetEntityProps(type));
            ASSERT_NE(unit, nullptr) << name;
            EXPECT_EQ(unit->entityClass, GGL::CDorvain::ClassId) << name;
            EXPECT_NE(unit->headSet, 0u) << name;
            EXPECT_NE(unit->hat, 0u) << name;
            EXPECT_GT(unit->armorAmount, 0) << name;
            EXPECT_NE(unit->idleTaskList, 0u) << name;
            // Set back to null for each unit type, so a farmer without the behaviour can't pass
            // with the serf's.
            const GGL::CGLAnimationBehaviorExProps* anim = nullptr;
            for (const auto& behavior : unit->GetBehaviorProps()) {
                if (auto* found = dynamic_cast<const GGL::CGLAnimationBehaviorExProps*>(behavior.get()))
                    anim = found;
            }
            ASSERT_NE(anim, nullptr) << name;
            // Finding the props class isn't enough: the class id stored in them decides which
            // behaviour they are for.
            EXPECT_EQ(anim->behaviorClass, GGL::CGLBehaviorAnimationEx::ClassId) << name;
            EXPECT_NE(anim->animSet, 0u) << name;
        }
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Wrong property class"), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot be made"), std::string::npos) << text;
}

}  // namespace

}  // namespace EntitiesTest
