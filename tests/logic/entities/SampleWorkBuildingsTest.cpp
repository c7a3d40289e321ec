/*
 * Loads the sample data and checks the numbers and references in the behaviour props of the
 * market, two stone masons and two mines. The type lambda goes from a name to the entity props in
 * one step, and FindBehavior takes the wanted behaviour's props from there. Log text is searched
 * for loading complaints after the managers are destroyed.
 */
#include "EntitiesTestSupport.h"

#include "core/DataCheck.h"
#include "core/FileSystemMgr.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/entities/MarketBehavior.h"
#include "logic/entities/MineBehavior.h"
#include "logic/entities/ResourceRefinerBehavior.h"
#include "logic/entities/ServiceBuildingBehaviorProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"

// The market, refineries and mines of the game's sample data.
namespace EntitiesTest {

namespace {

// Looks for the first behaviour with the class id and casts its props to Props. A null type, a
// missing behaviour and props of another class all give null, so the assertions on the result
// cover the three cases.
template <class Props>
const Props* FindBehavior(const EGL::CGLEEntityProps* type, uint32_t behaviorClass) {
    if (!type)
        return nullptr;
    for (const auto& behavior : type->GetBehaviorProps())
        if (behavior->behaviorClass == behaviorClass)
            return dynamic_cast<const Props*>(behavior.get());
    return nullptr;
}

TEST(SampleWorkBuildings, MarketRefineriesAndMinesHaveTheirBehaviours) {
    CLogCapture log;
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        ECore::CDataCheckMgr::CreateInstance();
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        auto type = [&](const char* name) {
            return entities.GetEntityProps(entities.GetTypeIDManager()->GetIDByName(name));
        };
        // The class id is the market's while the props class is that of service buildings, which
        // is why FindBehavior takes the two separately.
        const auto* market = FindBehavior<GGL::CServiceBuildingBehaviorProperties>(type("PB_Market1"),
                                                                                   GGL::CMarketBehavior::ClassId);
        ASSERT_NE(market, nullptr);
        EXPECT_EQ(market->initialWorkAmount, 20.0f);
        // Asserted before the entries are read, since work[0] on an empty list would be out of
        // range.
        ASSERT_EQ(market->work.size(), 2u);
        EXPECT_NE(market->work[0].technology, 0u);
        EXPECT_EQ(market->work[0].workAmount, 30.0f);
        for (const char* name : {"PB_StoneMason1", "PB_StoneMason2"}) {
            const auto* refiner = FindBehavior<GGL::CResourceRefinerBehaviorProperties>(
                type(name), GGL::CResourceRefinerBehavior::ClassId);
            ASSERT_NE(refiner, nullptr) << name;
            EXPECT_EQ(refiner->resourceType, 5) << name;
            EXPECT_NE(refiner->supplierCategory, 0u) << name;
            ASSERT_EQ(refiner->efficiency.size(), 1u) << name;
            // The factor gained from the efficiency entry must be above the initial one, or the
            // entry would bring no improvement.
            EXPECT_GT(refiner->efficiency[0].factor, refiner->initialFactor) << name;
        }
        for (const char* name : {"PB_StoneMine1", "PB_ClayMine1"}) {
            const auto* mine =
                FindBehavior<GGL::CMineBehaviorProperties>(type(name), GGL::CMineBehavior::ClassId);
            ASSERT_NE(mine, nullptr) << name;
            EXPECT_EQ(mine->amountToMine, 4) << name;
        }
        ECore::CDataCheckMgr::DestroyInstance();
    }
    QN::CFileSystemMgr::DestroyInstance();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Wrong property class"), std::string::npos) << text;
    EXPECT_EQ(text.find("no props registered"), std::string::npos) << text;
}

}  // namespace

}  // namespace EntitiesTest
