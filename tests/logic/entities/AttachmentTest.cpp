/*
 * Checks the registered attachment type ids and how links between entities are made, found,
 * removed and handed over. A link is seen from both ends: the owner lists it under LinksToEntities
 * and the partner under LinksFromEntities, and both must change together. The tests attach
 * entities through the fixture's world, clear the journal, act, and then compare the journal
 * lines, which record who was told which event about whom.
 */
#include "EntitiesTestSupport.h"

#include "core/FileSystemMgr.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <algorithm>

// The game's attachment types and the link operations the entities use.
namespace EntitiesTest {

namespace {

TEST(AttachmentTypes, TheGameLogicRegistersTheSeventyOneNamesUnderTheirFixedIds) {
    // The game logic reads its rules first: an empty "Logic.xml" gives their defaults.
    QNTest::TempDir dir;
    dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    // The file system has to be fresh and hold the temporary directory before Create, because the
    // game logic looks for its rules while it is being created.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(dir.Path().string().c_str(), false, {});
    GGL::SGameLogicInitData init;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create(init);
    ASSERT_NE(logic, nullptr);
    QN::IIDManager* types = GGL::GetAttachmentTypeIDManager();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->GetIDByName("ATTACHMENT_FIRE_BURNING_ENTITY"), 0x20001u);
    EXPECT_EQ(GGL::ATTACHMENT_FIRE_BURNING_ENTITY.GetID(), 131073u);
    EXPECT_EQ(types->GetIDByName("ATTACHMENT_DORVAIN_SOURCE_PILE"), 2u);
    EXPECT_EQ(types->GetIDByName("ATTACHMENT_DORVAIN_TARGET_BUILDING"), 14u);
    EXPECT_EQ(types->GetIDByName("ATTACHMENT_LEADER_TARGET"), 51u);
    EXPECT_EQ(types->GetIDByName("ATTACHMENT_THIEF_KEG_TARGET"), 72u);
    int named = 0;
    // Of the 72 ids, 1 and AttachmentEvasion have no name, which leaves 70. The burning entity's
    // type, 0x20001, lies outside this range and is added after the loop: 70 + 1 = 71.
    for (uint32_t id = 1; id <= 72; ++id) {
        const char* name = types->GetNameByID(id);
        const bool hasName = name && name[0];
        EXPECT_EQ(hasName, id != 1 && id != GGL::AttachmentEvasion) << id;
        named += hasName ? 1 : 0;
    }
    EXPECT_EQ(named + 1, GGL::AttachmentTypeCount);
    logic->Release();
    // The id manager lives only as long as the game logic, so the accessor gives null after
    // Release.
    EXPECT_EQ(GGL::GetAttachmentTypeIDManager(), nullptr);
    QN::CFileSystemMgr::DestroyInstance();
}

class Links : public EntitiesWorld {
protected:
    // The id must belong to an existing entity; the lookup result is used without a check.
    EGL::CGLEAttachableBase& Part(uint32_t id) { return EGL::GetEntityByID(id)->GetAttachable(); }
};

struct DetachCase {
    const char* name;
    bool partnerAlive;
    bool sendEvent;
    // Whether the partner is expected to get the event: it takes both a living partner and a
    // request for events.
    bool told;
};

class DetachWithEvents : public Links, public testing::WithParamInterface<DetachCase> {};

TEST_P(DetachWithEvents, ThePartnerIsToldOnlyWhenItLivesAndEventsAreAsked) {
    const DetachCase& c = GetParam();
    const uint32_t type = UnitType();
    const uint32_t a = Create(type, {1000.0f, 1000.0f});
    const uint32_t b = Create(type, {1500.0f, 1000.0f});
    EGL::AttachEntity(&Part(a), GGL::ATTACHMENT_ATTACKER_TARGET.GetID(), b, LinkEventA, LinkEventB);
    EGL::CGLEAttachableBase& owner = Part(a);
    if (!c.partnerAlive)
        Unit(b).Kill(true);
    // Drops whatever the attaching and the kill wrote, so that only the removal is judged.
    Journal().clear();
    owner.DetachEntity(GGL::ATTACHMENT_ATTACKER_TARGET.GetID(), b, c.sendEvent);
    EXPECT_TRUE(owner.LinksToEntities().empty());
    // A journal line reads receiver, event, entity concerned: here b is told 7001 about a.
    const std::vector<std::string> told = {std::to_string(b) + " 7001 " + std::to_string(a)};
    EXPECT_EQ(Journal(), c.told ? told : std::vector<std::string>{});
    if (c.partnerAlive) {
        EXPECT_TRUE(Part(b).LinksFromEntities().empty());
    }
    // The flag holds for one removal only.
    EGL::AttachEntity(&owner, 32, a, LinkEventA, 0);
    Journal().clear();
    // The link runs from a to itself, so this part works in the row where b is dead as well.
    // Events are not asked for this time, and a request left over from the first removal would
    // show in the journal.
    owner.DetachEntity(32, a);
    EXPECT_TRUE(Journal().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DetachWithEvents,
                         testing::Values(DetachCase{"alive_with_events", true, true, true},
                                         DetachCase{"alive_without_events", true, false, false},
                                         DetachCase{"gone_with_events", false, true, false}),
                         [](const testing::TestParamInfo<DetachCase>& info) { return info.param.name; });

TEST_F(Links, TheFirstLinkOfATypeIsTheFirstMade) {
    const uint32_t type = UnitType();
    const uint32_t owner = Create(type, {1000.0f, 1000.0f});
    const uint32_t first = Create(type, {1100.0f, 1000.0f});
    const uint32_t second = Create(type, {1200.0f, 1000.0f});
    const uint32_t workplace = GGL::ATTACHMENT_DORVAIN_WORKPLACE.GetID();
    EXPECT_EQ(EGL::GetFirst(Part(owner).LinksToEntities(), workplace), 0u);
    // A link of the neighbouring type, made first, shows that GetFirst and Count go by type and
    // not just by position.
    EGL::AttachEntity(&Part(owner), workplace + 1, second, 0, 0);
    EGL::AttachEntity(&Part(owner), workplace, second, 0, 0);
    EGL::AttachEntity(&Part(owner), workplace, first, 0, 0);
    // The entity created later was linked earlier, so the order of linking decides, not the order
    // of creation.
    EXPECT_EQ(EGL::GetFirst(Part(owner).LinksToEntities(), workplace), second);
    EXPECT_EQ(EGL::Count(Part(owner).LinksToEntities(), workplace), 2u);
    EXPECT_EQ(EGL::GetFirst(Part(first).LinksFromEntities(), workplace), owner);
    EXPECT_EQ(EGL::Count(Part(first).LinksFromEntities(), workplace + 1), 0u);
}

TEST_F(Links, AfterAHandOverThePartnersNameTheNewEntityAndTheOldOneGoesSilently) {
    const uint32_t type = UnitType();
    const uint32_t old = Create(type, {1000.0f, 1000.0f});
    const uint32_t target = Create(type, {1500.0f, 1000.0f});
    const uint32_t follower = Create(type, {500.0f, 1000.0f});
    const uint32_t successor = Create(type, {1000.0f, 1000.0f});
    EGL::AttachEntity(&Part(old), 14, target, LinkEventA, LinkEventB);
    EGL::AttachEntity(&Part(follower), 37, old, LinkEventA, LinkEventB);
    // The follower is now linked with the old entity in both directions, so the hand-over has to
    // rewrite both of its lists.
    EGL::AttachEntity(&Part(old), 14, follower, LinkEventA, LinkEventB);
    Part(old).HandOverTo(Part(successor));
    EXPECT_TRUE(Part(old).LinksToEntities().empty());
    EXPECT_TRUE(Part(old).LinksFromEntities().empty());
    EXPECT_TRUE(Part(successor).HasLinkToEntity(14, target));
    EXPECT_TRUE(Part(successor).HasLinkToEntity(14, follower));
    EXPECT_TRUE(Part(follower).HasLinkToEntity(37, successor));
    EXPECT_FALSE(Part(follower).HasLinkToEntity(37, old));
    // The size shows that the entry was changed in place of the old one and not added beside it.
    ASSERT_EQ(Part(target).LinksFromEntities().size(), 1u);
    EXPECT_EQ(Part(target).LinksFromEntities().begin()->second.id, successor);
    // Every entry holding the old id changed, of every type.
    for (const auto& [linkType, link] : Part(follower).LinksFromEntities())
        EXPECT_EQ(link.id, successor) << linkType;
    Journal().clear();
    Unit(old).Kill(false);
    // One turn passes so that anything the kill puts off until then would also be in the journal.
    Ticks(1);
    EXPECT_TRUE(Journal().empty());
    Unit(successor).Kill(false);
    // The follower is linked to the successor too and may be told as well, so the line is searched
    // for instead of comparing the whole journal.
    EXPECT_NE(std::find(Journal().begin(), Journal().end(),
                        std::to_string(target) + " 7001 " + std::to_string(successor)),
              Journal().end());
}

}  // namespace

}  // namespace EntitiesTest
