/*
 * Covers two behaviours that put one entity in the place of another. In the first, placing a
 * placeholder building creates the building recorded for the type of the nearest resource pile,
 * and the placeholder disappears. In the second, an entity that dies leaves a replacement, unless
 * its death is quiet or it was told beforehand that it is being replaced. Both are judged by
 * listing the live entities of the world, so leftovers show up as well as missing ones.
 */
#include "ResourceTestSupport.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/ReplaceableEntityBehavior.h"
#include "logic/entities/ResourceDependentBuildingBehavior.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace EntitiesTest {
namespace {

// The live entities of the world, in slot order.
std::vector<const EGL::CGLEEntity*> LiveEntities() {
    std::vector<const EGL::CGLEEntity*> found;
    const EGL::CGLEEntityManager* store = EGL::GetEntityManager();
    // Slots count from 1 and the highest used one is included. Destroyed entities can still occupy
    // a slot until they are deleted, so they are filtered out.
    for (int32_t s = 1; store && s <= store->GetHighestUsedSlot(); ++s)
        if (const EGL::CGLEEntity* e = store->GetSlot(s).item; e && !e->IsDestroyed())
            found.push_back(e);
    return found;
}

// Piles: stone (good 5) and clay (good 11); a placeholder with records
// stone -> mine A and clay -> mine B, and a pile type without a record.
class ResourceDependentBuilding : public ResourceWorld {
protected:
    void SetUp() override {
        ResourceWorld::SetUp();
        m_stone = m_world->PileType(5);
        m_clay = m_world->PileType(11);
        m_sulfur = m_world->PileType(15);
        m_world->NewBuildingType(m_mineA);
        m_world->NewBuildingType(m_mineB);
        GGL::CGLBuildingProps& placeholder = m_world->NewBuildingType(m_placeholder);
        auto records = std::make_unique<GGL::CResourceDependentBuildingBehaviorProperties>();
        records->behaviorClass = GGL::CResourceDependentBuildingBehavior::ClassId;
        // The stone pile appears twice on purpose: the later record would give mine B, so getting
        // mine A proves that the first match counts.
        records->buildings = {{m_stone, m_mineA}, {m_clay, m_mineB}, {m_stone, m_mineB}};
        placeholder.AddBehaviorProps(std::move(records));
    }
    // What the placement made, and whether the placeholder went at the next turn.
    uint32_t Place(EGL::C2DVector at) {
        const uint32_t made = GGL::CreateBuildingEntity(at, 0.0f, m_placeholder, 1);
        // One turn has to pass before the placeholder is expected to be gone.
        m_world->Ticks(1);
        return made;
    }
    uint32_t PlaceholdersLeft() const {
        uint32_t left = 0;
        for (const EGL::CGLEEntity* e : LiveEntities())
            left += e->GetType() == m_placeholder ? 1u : 0u;
        return left;
    }

    uint32_t m_stone = 0, m_clay = 0, m_sulfur = 0;
    uint32_t m_mineA = 0, m_mineB = 0, m_placeholder = 0;
};

TEST_F(ResourceDependentBuilding, TheNearerPileChoosesTheBuildingAndThePlaceholderGoes) {
    m_world->MakePile(m_stone, {1000.0f, 1000.0f}, 10);
    m_world->MakePile(m_clay, {5000.0f, 1000.0f}, 10);
    struct Case {
        EGL::C2DVector at;
        bool nearStone;
    };
    // From (1600, 2000) the squared distance is 1360000 to the stone and 12560000 to the clay.
    // From (4000, 2000) it is 10000000 to the stone and 2000000 to the clay, so the choice flips.
    const Case cases[] = {{{1600.0f, 2000.0f}, true}, {{4000.0f, 2000.0f}, false}};
    for (const Case& c : cases) {
        const uint32_t made = Place(c.at);
        const EGL::CGLEEntity* building = EGL::GetEntityByID(made);
        ASSERT_NE(building, nullptr);
        // The first record of the pile type counts.
        EXPECT_EQ(building->GetType(), c.nearStone ? m_mineA : m_mineB);
        EXPECT_EQ(building->GetPosition().x, c.at.x);
        EXPECT_EQ(building->GetPlayer(), 1);
        // Positions are divided by 100 to get the cell. Placeholder and building share the spot,
        // so removing the one must not clear the blocking of the other.
        const uint8_t cell = m_world->Cell(static_cast<int32_t>(c.at.x / 100), static_cast<int32_t>(c.at.y / 100));
        EXPECT_NE(cell, 0) << "the building keeps its blocking after the placeholder went";
    }
    EXPECT_EQ(PlaceholdersLeft(), 0u);
}

TEST_F(ResourceDependentBuilding, WithoutAMatchingRecordOrAnyPileNothingIsBuilt) {
    EXPECT_EQ(Place({3000.0f, 3000.0f}), 0u);  // no pile anywhere
    EXPECT_EQ(PlaceholdersLeft(), 0u);
    // A pile is now present, but no record names its type. The result is the same as with no pile:
    // id 0, and the placeholder still goes.
    m_world->MakePile(m_sulfur, {3000.0f, 1000.0f}, 10);
    EXPECT_EQ(Place({3000.0f, 3000.0f}), 0u);
    EXPECT_EQ(PlaceholdersLeft(), 0u);
    for (const EGL::CGLEEntity* e : LiveEntities())
        EXPECT_TRUE(e->GetType() != m_mineA && e->GetType() != m_mineB);
}

class ReplaceableEntity : public BuildingWorld {
protected:
    void SetUp() override {
        BuildingWorld::SetUp();
        m_stump = m_world->ObjectType();
        m_ornament = m_world->ObjectType();
        // This access category sets the ornament apart from the stump, which keeps its default.
        m_world->props->GetProps(m_ornament)->accessCategory = 5;
        // The replacement types come first, because their ids are stored in the behaviour of the
        // tree and the bush.
        m_tree = Replaceable(m_stump);
        m_bush = Replaceable(m_ornament);
    }
    uint32_t Replaceable(uint32_t by) {
        const uint32_t type = m_world->ObjectType();
        auto props = std::make_unique<GGL::CReplaceableEntityBehaviorProperties>();
        props->behaviorClass = GGL::CReplaceableEntityBehavior::ClassId;
        props->entityType = by;
        m_world->props->GetProps(type)->AddBehaviorProps(std::move(props));
        return type;
    }
    std::vector<const EGL::CGLEEntity*> Live(uint32_t type) const {
        std::vector<const EGL::CGLEEntity*> found;
        for (const EGL::CGLEEntity* e : LiveEntities())
            if (e->GetType() == type)
                found.push_back(e);
        return found;
    }

    uint32_t m_stump = 0, m_ornament = 0, m_tree = 0, m_bush = 0;
};

TEST_F(ReplaceableEntity, ADestroyedEntityLeavesItsReplacementUnlessQuietOrConverted) {
    // Player 3 and a turn of 1.5 are unusual values, so a replacement that fell back to defaults
    // would be noticed.
    const uint32_t tree = m_world->Create(m_tree, {2000.0f, 2000.0f}, 0, 3, 1.5f);
    EGL::GetEntityByID(tree)->Kill(false);
    std::vector<const EGL::CGLEEntity*> stumps = Live(m_stump);
    ASSERT_EQ(stumps.size(), 1u);
    EXPECT_EQ(stumps[0]->GetPosition().x, 2000.0f);
    EXPECT_EQ(stumps[0]->GetPosition().y, 2000.0f);
    EXPECT_FLOAT_EQ(stumps[0]->GetOrientation(), 1.5f);
    EXPECT_EQ(stumps[0]->GetPlayer(), 3);

    // Quiet destruction leaves nothing.
    m_world->Create(m_tree, {3000.0f, 2000.0f});
    // The first tree is already destroyed and therefore not listed, so index 0 is the new one. The
    // list holds const pointers, hence the detour through the id.
    EGL::GetEntityByID(Live(m_tree)[0]->GetID())->Kill(true);
    EXPECT_EQ(Live(m_stump).size(), 1u);

    // An entity about to change its player leaves nothing either.
    const uint32_t converted = m_world->Create(m_tree, {4000.0f, 2000.0f});
    QN::CEvent beforeReplace(EGL::EventId::BeforeReplace);
    // Has to come before the kill: the event clears the flag that the dying entity consults.
    EGL::GetEntityByID(converted)->DispatchEvent(beforeReplace);
    EGL::GetEntityByID(converted)->Kill(false);
    EXPECT_EQ(Live(m_stump).size(), 1u);
}

TEST_F(ReplaceableEntity, AnOrnamentIsNotMadeTwiceOnOneSpotAndTheFlagSurvivesASave) {
    const uint32_t first = m_world->Create(m_bush, {2000.0f, 2000.0f});
    const uint32_t second = m_world->Create(m_bush, {2000.0f, 2000.0f});
    const uint32_t elsewhere = m_world->Create(m_bush, {2500.0f, 2000.0f});
    EGL::GetEntityByID(first)->Kill(false);
    // The first bush already left an ornament on this very spot, so the second one adds none.
    EGL::GetEntityByID(second)->Kill(false);
    EXPECT_EQ(Live(m_ornament).size(), 1u);
    EGL::GetEntityByID(elsewhere)->Kill(false);
    EXPECT_EQ(Live(m_ornament).size(), 2u);

    // A loaded entity keeps a cleared flag.
    const uint32_t converted = m_world->Create(m_bush, {3000.0f, 2000.0f});
    QN::CEvent beforeReplace(EGL::EventId::BeforeReplace);
    EGL::GetEntityByID(converted)->DispatchEvent(beforeReplace);
    QNTest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "save");
    ASSERT_TRUE(m_world->SaveAndReload((dir.Path() / "save").string().c_str()));
    // The entity is looked up again by id, since the reload replaces the objects while the ids
    // stay valid.
    EGL::GetEntityByID(converted)->Kill(false);
    // Still the two ornaments from before the save. A flag that was reset by loading would make it
    // three.
    EXPECT_EQ(Live(m_ornament).size(), 2u);
}

}  // namespace
}  // namespace EntitiesTest
