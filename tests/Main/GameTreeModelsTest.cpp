// The models of the game tree's data archive: every entity type's display
// models read through the rendering extension as the display reads them; the
// headquarters carries a decal atomic, the tree a doodad decal, and the serf
// is a skinned body whose hierarchy the person animations fit.
#include "Main/GameModes/GameEnvironment.h"
#include "Main/GameTreeMount.h"
#include "Main/TestEngine.h"
#include "core/IDManager.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/ext/ModelLoading.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/userdata/RpUserData.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct CClumpFacts {
    int atomics = 0;
    int skinned = 0;
    std::vector<std::string> decals;  // the "decal=" values of the atomics' frames
};

// Callback for RpClumpForAllAtomics, with the facts to fill as its data. It hands the atomic back
// because a null result would end the walk early.
RpAtomic* Inspect(RpAtomic* atomic, void* data) {
    auto* facts = static_cast<CClumpFacts*>(data);
    ++facts->atomics;
    if (atomic->geometry && RpSkinGeometryGetSkin(atomic->geometry))
        ++facts->skinned;
    // The property sits on the atomic's frame, not on its geometry. The text is copied because
    // Facts destroys the clump before it returns the values.
    if (const char* decal = RpUserDataFrameFindProperty(RpAtomicGetFrame(atomic), "decal="))
        facts->decals.emplace_back(decal);
    return atomic;
}

// The archive is mounted before the engine is built and unmounted after it is gone, by the order
// of the members. The engine starts in SetUp because a fatal assertion cannot stand in a
// constructor; when it fails, the test body does not run.
class GameTreeModels : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }

    // Takes the bare model name: "PU_Serf" reads "Data\Graphics\Models\PU_Serf.dff". The caller
    // owns the clump and has to destroy it.
    static RpClump* Load(const std::string& name) {
        return QNRw::LoadClump(("Data\\Graphics\\Models\\" + name + ".dff").c_str(), 0);
    }
    // A model that does not load is recorded as a failure and gives zero counts, so the test goes
    // on to its other models.
    static CClumpFacts Facts(const std::string& name) {
        CClumpFacts facts;
        RpClump* clump = Load(name);
        EXPECT_NE(clump, nullptr) << name;
        if (clump) {
            RpClumpForAllAtomics(clump, Inspect, &facts);
            RpClumpDestroy(clump);
        }
        return facts;
    }

    QNTest::CGameTreeMount m_mount;
    QNTest::CTestEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
};

TEST_F(GameTreeModels, EveryEntityTypesDisplayModelsRead) {
    Framework::CGameEnvironment environment;
    const GGlue::CEntitiesPropsMgr* entities = environment.GetProps().GetEntities();
    ASSERT_NE(entities, nullptr);
    const QN::IIDManager* types = entities->GetTypeIDManager();
    const QN::IIDManager* models = entities->GetModelIDManager();
    const GGlue::CEntitiesDisplayTable* display = entities->GetDisplayProps();
    // A set, so a model that several entity types share is read only once.
    std::set<std::string> names;
    // Starts at 1 because id 0 stands for none, as it does for the model ids below.
    for (uint32_t type = 1; type < display->props.size(); ++type) {
        const ED::CDisplayEntityProps* props = display->props[type];
        const char* typeName = types->GetNameByID(type);
        // The ambient sound source alone shows nothing.
        if (typeName && std::string(typeName) == "XS_Ambient")
            continue;
        ASSERT_NE(props, nullptr) << typeName;
        EXPECT_NE(props->model, 0u) << typeName;
        // The first model is required by the check above; the other three may be 0 and are then
        // passed over.
        for (uint32_t model : {props->model, props->model2, props->model3, props->model4})
            if (const char* name = model ? models->GetNameByID(model) : nullptr)
                names.insert(name);
    }
    // Guards the loop below, which would pass without reading anything if the table gave no names.
    EXPECT_GE(names.size(), 60u);
    for (const std::string& name : names) {
        RpClump* clump = Load(name);
        EXPECT_NE(clump, nullptr) << name;
        if (clump)
            RpClumpDestroy(clump);
    }
}

TEST_F(GameTreeModels, TheHeadquartersHasADecalAndTheTreeADoodadDecal) {
    const CClumpFacts headquarters = Facts("PB_Headquarters");
    EXPECT_EQ(headquarters.atomics, 2);
    // Comparing the whole list also fixes the count: one of the two atomics carries a decal, the
    // other none.
    EXPECT_EQ(headquarters.decals, std::vector<std::string>{"base"});
    const CClumpFacts tree = Facts("XD_Tree");
    EXPECT_EQ(tree.atomics, 2);
    EXPECT_EQ(tree.decals, std::vector<std::string>{"doodad"});
}

TEST_F(GameTreeModels, TheSerfIsSkinnedAndThePersonAnimationsFitItsHierarchy) {
    RpClump* serf = Load("PU_Serf");
    ASSERT_NE(serf, nullptr);
    CClumpFacts facts;
    // Walks the clump directly instead of through Facts, which would destroy it; the hierarchy
    // looked up next belongs to this clump and is needed until the last animation is compared.
    RpClumpForAllAtomics(serf, Inspect, &facts);
    EXPECT_EQ(facts.atomics, 1);
    EXPECT_EQ(facts.skinned, 1);
    const RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(RpClumpGetFrame(serf));
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(hierarchy->numNodes, 7);
    for (const char* name : {"PU_Serf_Walk", "PU_Serf_Work", "PU_Serf_Idle", "PU_Farmer_Walk", "PU_Soldier_LookAround",
                             "PU_Traveller_Sleep"}) {
        RtAnimAnimation* animation =
            RtAnimAnimationRead((std::string("Data\\Graphics\\Animations\\") + name + ".anm").c_str());
        ASSERT_NE(animation, nullptr) << name;
        // An animation can only drive a hierarchy with the same number of nodes. Farmer, soldier
        // and traveller animations are held against the serf's 7 nodes too, so a body with a
        // different skeleton among them would show here.
        EXPECT_EQ(RtAnimAnimationGetNumNodes(animation), hierarchy->numNodes) << name;
        RtAnimAnimationDestroy(animation);
    }
    RpClumpDestroy(serf);
}

}  // namespace
