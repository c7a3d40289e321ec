// The command acknowledgements: what is queued and when it goes.
#include "ModelTestEngine.h"

#include "display/CommandAcknowledgements.h"
#include "display/DisplayProps.h"
#include "display/GlobalsBase.h"
#include "display/Landscape.h"
#include "display/ResourceManager.h"
#include "display/World.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

#include <gtest/gtest.h>

namespace {

using ED::CCommandAcknowledgements;

// Drives the acknowledgement queue with times of the tests' choosing and checks which entries it
// holds and which clumps stand in the world. The queue takes its properties and a callable that
// supplies resources, world and landscape. Some tests pass this function, whose empty context
// leaves the entries without a clump. The fixture further down supplies a real resource manager
// and world, so that its tests can count clumps as entries come and go. Time moves only through
// Update, and Add stamps an entry with the time last given.
ED::SEffectContext NoResources() {
    return {};
}

TEST(CommandAcknowledgements, ModelZeroQueuesNothing) {
    ED::CDisplayProps props;
    props.commandAcknowledgementModel = 0;
    int asked = 0;
    // The callable counts its calls, so the test can tell an Add that gave up at model 0 from one
    // that looked for a model and found none.
    CCommandAcknowledgements acks(props, [&asked] {
        ++asked;
        return ED::SEffectContext{};
    });
    EXPECT_EQ(acks.GetId(), 0xBDEA6D37u);
    acks.Add(100.0f, 200.0f);
    EXPECT_TRUE(acks.GetEntries().empty());
    EXPECT_EQ(asked, 0) << "nothing is looked up";
}

TEST(CommandAcknowledgements, AnUnloadableModelQueuesAnEntryWithoutClumpThatExpires) {
    ED::CDisplayProps props;
    props.commandAcknowledgementModel = 7;
    props.commandAcknowledgementDuration = 2.0f;
    CCommandAcknowledgements acks(props, NoResources);
    acks.Add(1.0f, 2.0f);  // at time 0
    acks.Update(1.5f);
    acks.Add(3.0f, 4.0f);  // at time 1.5
    ASSERT_EQ(acks.GetEntries().size(), 2u);
    EXPECT_EQ(acks.GetEntries()[0].clump, nullptr);
    EXPECT_EQ(acks.GetEntries()[0].time, 0.0f);
    EXPECT_EQ(acks.GetEntries()[1].time, 1.5f);

    // Removal is inclusive and oldest first.
    const struct {
        // With a duration of 2 the entries stamped 0 and 1.5 go at exactly 2.0 and 3.5, and 1.99
        // still leaves both. The step at 10.0 updates a queue that is already empty.
        float time;
        size_t left;
    } steps[] = {{1.99f, 2}, {2.0f, 1}, {3.49f, 1}, {3.5f, 0}, {10.0f, 0}};
    for (const auto& step : steps) {
        acks.Update(step.time);
        EXPECT_EQ(acks.GetEntries().size(), step.left) << step.time;
    }
}

TEST(CommandAcknowledgements, TheDisplayGlobalsOwnThemWithTheProperties) {
    ED::CDisplayProps props;
    ED::CGlobalsBase values;
    {
        ED::CGlobalsBaseEx globals(values);
        EXPECT_EQ(globals.commandAcknowledgements, nullptr) << "no properties, no acknowledgements";
    }
    // The properties have to be set before the second globals object is built, since its
    // constructor decides whether there are acknowledgements.
    values.displayProps = &props;
    ED::CGlobalsBaseEx globals(values);
    ASSERT_NE(globals.commandAcknowledgements, nullptr);
    EXPECT_EQ(globals.commandAcknowledgements->GetId(), CCommandAcknowledgements::Id);
}

// A flat landscape whose water lies 20 above its terrain. The two heights differ so that a clump
// at z 10 proves the terrain height was asked for, not the water or surface height.
class CAckGround final : public ED::ILandscape {
public:
    void Release() override {}
    float GetTerrainHeight(float, float) const override { return 10.0f; }
    float GetWaterHeight(float, float) const override { return 30.0f; }
    float GetSurfaceHeight(float, float) const override { return 30.0f; }
    bool PickSurface(const RwCamera*, const RwV2d&, RwV3d&, uint32_t) const override { return false; }
    float Reserved(float, float) const override { return 0.0f; }
};

// Model 1 "Beacon" has a file; model 2 "Missing" has none.
class CommandAcknowledgementModels : public DisplayTest::ModelEngine {
protected:
    void SetUp() override {
        StartEngine();
        SetModels("<root><Model id=\"Beacon\"/><Model id=\"Missing\"/></root>");
        WriteModel("Beacon", "frame F\nmaterial M\ngeometry G\nbox G M 1 1 2 centre 0 0 2\natomic F G\n");
        resources = std::make_unique<ED::CResourceManager>(globals);
        world = std::make_unique<ED::CWorld>();
        world->SetSize(64, 64);
    }
    void TearDown() override {
        world.reset();
        resources.reset();
    }
    // The lambda keeps the fixture's pointer and reads its members at each call, so the fixture
    // must outlive the queue it is given to.
    CCommandAcknowledgements::FContext Context() {
        return [this] {
            return ED::SEffectContext{resources.get(), world->GetEngineWorld(), &landscape};
        };
    }
    uint32_t ClumpsInWorld() const { return world->GetEngineWorld()->numClumpsInWorld; }

    CAckGround landscape;
    std::unique_ptr<ED::CResourceManager> resources;
    std::unique_ptr<ED::CWorld> world;
};

TEST_F(CommandAcknowledgementModels, AModelStandsOnTheGroundInTheWorldUntilItExpires) {
    displayProps->commandAcknowledgementModel = 1;
    displayProps->commandAcknowledgementDuration = 1.0f;
    {
        // The queue lives in a scope of its own, so that its destructor runs while the world is
        // still there to be counted.
        CCommandAcknowledgements acks(*displayProps, Context());
        acks.Add(250.0f, 420.0f);
        ASSERT_EQ(acks.GetEntries().size(), 1u);
        RpClump* clump = acks.GetEntries()[0].clump;
        ASSERT_NE(clump, nullptr);
        EXPECT_EQ(RpClumpGetWorld(clump), world->GetEngineWorld());
        const RwV3d at = RwFrameGetWorldMatrix(RpClumpGetFrame(clump))->pos;
        EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{250.0f, 420.0f, 10.0f}));
        acks.Update(0.5f);
        // This entry is stamped 0.5 and would last until 1.5. The update to 1.0 therefore removes
        // only the first entry and its clump, which leaves one for the destructor.
        acks.Add(1.0f, 1.0f);
        EXPECT_EQ(ClumpsInWorld(), 2u);
        acks.Update(1.0f);
        EXPECT_EQ(acks.GetEntries().size(), 1u);
        EXPECT_EQ(ClumpsInWorld(), 1u);
    }
    EXPECT_EQ(ClumpsInWorld(), 0u) << "destruction takes the rest out";
}

TEST_F(CommandAcknowledgementModels, AModelWithoutFileQueuesAnEntryWithoutClump) {
    displayProps->commandAcknowledgementModel = 2;
    CCommandAcknowledgements acks(*displayProps, Context());
    acks.Add(5.0f, 5.0f);
    ASSERT_EQ(acks.GetEntries().size(), 1u);
    EXPECT_EQ(acks.GetEntries()[0].clump, nullptr);
    EXPECT_EQ(ClumpsInWorld(), 0u);
}

}  // namespace
