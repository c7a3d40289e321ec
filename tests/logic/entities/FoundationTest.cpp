/*
 * Foundations with and without a top entity are created, and the tests follow the pair through
 * completion, death, upgrade, orders and saving. The two entities know each other just through
 * attachment links, one in each direction, so the tests look up the top through the foundation's
 * links. Most reactions are checked straight after the event or kill that causes them, with no
 * tick between.
 */
#include "BuildingTestSupport.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/buildings/FoundationBehavior.h"
#include "logic/interfaces/EngineEvents.h"

#include "logic/interfaces/events/BuildingEventIds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace EntitiesTest {
namespace {

class Foundation : public BuildingWorld {
protected:
    void SetUp() override {
        BuildingWorld::SetUp();
        m_topType = m_world->UnitType();
        m_withTop = FoundationType(m_topType);
        m_bare = FoundationType(0);
    }
    // Makes a new building type for each call. A top of 0 means that the foundation has none; the
    // offsets are set in both cases.
    uint32_t FoundationType(uint32_t top) {
        uint32_t type = 0;
        GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
        auto foundation = std::make_unique<GGL::CFoundationBehaviorProps>();
        foundation->behaviorClass = GGL::CFoundationBehavior::ClassId;
        foundation->topEntityType = top;
        foundation->xOffset = 100.0f;
        foundation->yOffset = -50.0f;
        props.AddBehaviorProps(std::move(foundation));
        return type;
    }
    // Gives 0 when the foundation has no top, which the tests use to see that it is gone.
    static uint32_t Top(uint32_t foundation) {
        return EGL::GetFirst(EGL::GetEntityByID(foundation)->GetAttachable().LinksToEntities(),
                             GGL::ATTACHMENT_FOUNDATION_TOP_ENTITY.GetFixedID());
    }
    static void Send(uint32_t id, uint32_t eventId) {
        QN::CEvent event(eventId);
        EGL::GetEntityByID(id)->DispatchEvent(event);
    }

    uint32_t m_topType = 0;
    uint32_t m_withTop = 0;
    uint32_t m_bare = 0;
};

TEST_F(Foundation, CompletionMakesTheTopAtTheOffsetLinkedBothWays) {
    // The building is created as already complete, so its top exists when Create returns. It takes
    // over player 2, and the offset puts it at 3000 + 100 = 3100 and 3000 - 50 = 2950.
    const uint32_t foundation = m_world->Create(m_withTop, {3000.0f, 3000.0f}, 0, 2);
    const uint32_t top = Top(foundation);
    ASSERT_NE(top, 0u);
    EGL::CGLEEntity* made = EGL::GetEntityByID(top);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), m_topType);
    EXPECT_EQ(made->GetPlayer(), 2);
    EXPECT_FLOAT_EQ(made->GetPosition().x, 3100.0f);
    EXPECT_FLOAT_EQ(made->GetPosition().y, 2950.0f);
    EXPECT_TRUE(made->GetAttachable().HasLinkToEntity(GGL::ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID(), foundation));

    // Without "TopEntityType" neither completion nor 0x17019 makes one.
    const uint32_t bare = m_world->Create(m_bare, {5000.0f, 3000.0f});
    Send(bare, 0x17019);
    Send(bare, GGL::BuildingEvents::UpgradeCancelled);
    EXPECT_EQ(Top(bare), 0u);
    // Not even a link of another type may be left behind by the two events.
    EXPECT_EQ(EGL::GetEntityByID(bare)->GetAttachable().LinksToEntities().size(), 0u);
}

// Both halves depend on broken links: the death of the linked partner takes the foundation's
// health to 0 within the same Kill call.
TEST_F(Foundation, KillingTheTopOrLosingTheBuilderBringsTheFoundationDown) {
    const uint32_t foundation = m_world->Create(m_withTop, {3000.0f, 3000.0f});
    const uint32_t top = Top(foundation);
    ASSERT_NE(top, 0u);
    EXPECT_GT(EGL::GetEntityByID(foundation)->GetHealth(), 0);
    EGL::GetEntityByID(top)->Kill(false);
    EXPECT_EQ(EGL::GetEntityByID(foundation)->GetHealth(), 0);
    EXPECT_EQ(Top(foundation), 0u);

    // A foundation laid by a builder (the ability's links 47 and 56).
    const uint32_t builder = m_world->Create(m_topType, {1000.0f, 1000.0f});
    // A foundation without a top is used here, so that losing the builder is the one possible
    // cause of its fall.
    const uint32_t second = m_world->Create(m_bare, {5000.0f, 5000.0f});
    // The two links are made by hand, one from each side, because no builder ability runs in this
    // test.
    EGL::AttachEntity(&EGL::GetEntityByID(builder)->GetAttachable(), GGL::ATTACHMENT_BUILDER_FOUNDATION.GetFixedID(),
                      second, 0x1600E, 0);
    EGL::AttachEntity(&EGL::GetEntityByID(second)->GetAttachable(), GGL::ATTACHMENT_FOUNDATION_BUILDER.GetFixedID(),
                      builder, 0x1600B, 0);
    EGL::GetEntityByID(builder)->Kill(false);
    EXPECT_EQ(EGL::GetEntityByID(second)->GetHealth(), 0);
    EXPECT_EQ(EGL::GetEntityByID(second)->GetAttachable().LinksToEntities().size(), 0u);
}

// The removal of the top by an upgrade has to differ from its being killed: the foundation must
// keep the health it had.
TEST_F(Foundation, AnUpgradeRemovesTheTopHarmlesslyAndItsCancellingMakesANewOne) {
    const uint32_t foundation = m_world->Create(m_withTop, {3000.0f, 3000.0f});
    const uint32_t first = Top(foundation);
    const int32_t health = EGL::GetEntityByID(foundation)->GetHealth();
    Send(foundation, GGL::BuildingEvents::UpgradeStarted);
    EXPECT_EQ(Top(foundation), 0u);
    const EGL::CGLEEntity* removed = EGL::GetEntityByID(first);
    // A removed entity may still be found until a later tick, marked as destroyed, so both
    // outcomes are accepted.
    EXPECT_TRUE(removed == nullptr || removed->IsDestroyed());
    EXPECT_EQ(EGL::GetEntityByID(foundation)->GetHealth(), health);
    Send(foundation, GGL::BuildingEvents::UpgradeStarted);  // nothing left to remove
    // Lets the removal finish before the upgrade is cancelled.
    m_world->Ticks(1);

    Send(foundation, GGL::BuildingEvents::UpgradeCancelled);
    const uint32_t second = Top(foundation);
    EXPECT_NE(second, 0u);
    // The new top is another entity with its own id, not the old one brought back.
    EXPECT_NE(second, first);
    EXPECT_EQ(EGL::GetEntityByID(foundation)->GetHealth(), health);
}

TEST_F(Foundation, AttackOrdersGoOnToTheTop) {
    const uint32_t foundation = m_world->Create(m_withTop, {3000.0f, 3000.0f});
    const uint32_t top = Top(foundation);
    int orders = 0;
    // The counter sits on the top while the order is sent to the foundation, so a count of 1 shows
    // that it was passed on exactly once.
    EGL::GetEntityByID(top)->AddEventHandler(0x15004, new CEventCounter(orders));
    EGL::CEvent1Entity attack(0x15004, 77);
    EGL::GetEntityByID(foundation)->DispatchEvent(attack);
    EXPECT_EQ(orders, 1);
    // The links and the top survive a save.
    QNTest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "save");
    ASSERT_TRUE(m_world->SaveAndReload((dir.Path() / "save").string().c_str()));
    // Ids stay the same across the reload, but entity pointers may not, so each entity is looked
    // up again by its id.
    EXPECT_EQ(Top(foundation), top);
    // Killing the top now shows that the restored links still cause the foundation to fall, and
    // not just that they are present.
    EGL::GetEntityByID(top)->Kill(false);
    EXPECT_EQ(EGL::GetEntityByID(foundation)->GetHealth(), 0);
}

}  // namespace
}  // namespace EntitiesTest
