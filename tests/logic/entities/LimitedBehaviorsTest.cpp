/*
 * Tests two behaviors on evading entities: a lifespan that runs down by the second and then hurts
 * its entity, and a table of attachment limits that refuses units or sends them away. The helpers
 * build a new entity type around one behavior, so the tests find it at index 0. Everything is
 * driven by events sent straight to the entity: time passes only when a test sends the one-second
 * event. Results come back in query events or are read from the entity's links.
 */
#include "EntitiesTestSupport.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/LimitedAttachmentBehavior.h"
#include "logic/entities/LimitedLifespanBehavior.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace EntitiesTest {
namespace {

using GGL::CLimitedAttachmentBehaviorProperties;

class LimitedBehaviors : public EntitiesWorld {
protected:
    // Takes over the behavior properties and registers them under a type number not used before,
    // so each call gives an independent type.
    uint32_t TypeWith(std::unique_ptr<EGL::CGLEBehaviorProps> behavior) {
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CEvadingEntity::ClassId;
        props->accessCategory = 1;
        props->AddBehaviorProps(std::move(behavior));
        const uint32_t type = m_nextType++;
        m_props.SetProps(type, std::move(props));
        return type;
    }
    uint32_t LifespanType(int32_t seconds) {
        auto props = std::make_unique<GGL::CLimitedLifespanBehaviorProps>();
        props->behaviorClass = GGL::CLimitedLifespanBehavior::ClassId;
        props->lifespanSeconds = seconds;
        return TypeWith(std::move(props));
    }
    // Residences of 8 and soldiers of 3 (active), a farm type listed twice (the later wins).
    uint32_t HolderType() {
        auto props = std::make_unique<CLimitedAttachmentBehaviorProperties>();
        props->behaviorClass = GGL::CLimitedAttachmentBehavior::ClassId;
        // These five records leave three entries: the two farm records share one, and the unknown
        // name gets none.
        props->attachments = {{"ATTACHMENT_WORKER_RESIDENCE", 8, true},
                              {"ATTACHMENT_LEADER_SOLDIER", 3, true},
                              {"ATTACHMENT_WORKER_FARM", 1, true},
                              {"ATTACHMENT_WORKER_FARM", 4, false},
                              {"NO_SUCH_TYPE", 2, true}};
        return TypeWith(std::move(props));
    }
    void Second(uint32_t id) {
        QN::CEvent second(EGL::EventId::EverySecond);
        EGL::GetEntityByID(id)->DispatchEvent(second);
    }
    // The handler writes its answer into the event, which lives on this stack frame, so it can be
    // read as soon as the dispatch returns.
    int32_t AskInt(uint32_t id, uint32_t eventId, uint32_t type) {
        GGL::CEventAttachmentTypeGetInteger query(eventId, type);
        EGL::GetEntityByID(id)->DispatchEvent(query);
        return query.answer;
    }
    bool AskBool(uint32_t id, uint32_t eventId, uint32_t type) {
        GGL::CEventAttachmentTypeGetBool query(eventId, type);
        EGL::GetEntityByID(id)->DispatchEvent(query);
        return query.answer;
    }
    // This is only a request: a full or inactive type refuses it without any result here, so
    // callers check Attached afterwards.
    void Attach(uint32_t holder, uint32_t type, uint32_t entity) {
        GGL::CEventEntityAttachment request(GGL::AttachmentEvents::Attach, type, entity, 0x13004);
        EGL::GetEntityByID(holder)->DispatchEvent(request);
    }
    // Reads the holder's side of the links. The IDs keep the order of the range, which the limit
    // test compares with the order of attaching.
    std::vector<uint32_t> Attached(uint32_t holder, uint32_t type) {
        std::vector<uint32_t> ids;
        const auto range = EGL::GetEntityByID(holder)->GetAttachable().LinksFromEntities().equal_range(type);
        for (auto it = range.first; it != range.second; ++it)
            ids.push_back(it->second.id);
        return ids;
    }
};

// The entity outlives as many events as its lifespan and dies at the next: with 5, five events use
// up the time and the sixth hurts; with 0, the very first one hurts.
TEST_F(LimitedBehaviors, LifespanCountsDownThenHurts) {
    // Lifespan, seconds until the entity dies (the hurting event included).
    const struct {
        int32_t lifespan;
        int seconds;
    } rows[] = {{5, 6}, {0, 1}, {2, 3}};
    for (const auto& row : rows) {
        const uint32_t id = Create(LifespanType(row.lifespan), {1000.0f, 1000.0f});
        // 0x1602A answers the whole lifespan, while 0x16029 below answers what is left of it.
        EGL::CEventGetValueInt whole(0x1602A);
        EGL::GetEntityByID(id)->DispatchEvent(whole);
        EXPECT_EQ(whole.GetValue(), row.lifespan);
        // Sends one event fewer than the fatal count, so 5 times for a lifespan of 5 and not at
        // all for 0; health must stay above 0 throughout.
        for (int second = 1; second < row.seconds; ++second) {
            Second(id);
            EXPECT_GT(EGL::GetEntityByID(id)->GetHealth(), 0) << row.lifespan << " " << second;
        }
        EGL::CEventGetValueInt left(0x16029);
        EGL::GetEntityByID(id)->DispatchEvent(left);
        EXPECT_EQ(left.GetValue(), 0);
        // With 0 seconds left, a single event takes all the health at once.
        Second(id);
        EXPECT_EQ(EGL::GetEntityByID(id)->GetHealth(), 0) << row.lifespan;
    }
}

// A lifespan of 0 makes every second a hurting one. Two of them do nothing while the entity is
// invulnerable, and the next one after that still kills, so the behavior must not stop after its
// first attempt.
TEST_F(LimitedBehaviors, InvulnerableEntityIsHurtAgainEachSecond) {
    const uint32_t id = Create(LifespanType(0), {1000.0f, 1000.0f});
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    entity->SetInvulnerable(true);
    const int32_t health = entity->GetHealth();
    Second(id);
    Second(id);
    EXPECT_EQ(entity->GetHealth(), health);
    entity->SetInvulnerable(false);
    Second(id);
    EXPECT_EQ(entity->GetHealth(), 0);
}

// Covers three kinds of type: an active one, an inactive one with a limit, and type 60, which no
// record names.
TEST_F(LimitedBehaviors, RecordsSetTheLimitsAndQueriesAnswerThem) {
    const uint32_t holder = Create(HolderType(), {2000.0f, 2000.0f});
    const uint32_t residence = GGL::ATTACHMENT_WORKER_RESIDENCE.GetID();
    const uint32_t farm = GGL::ATTACHMENT_WORKER_FARM.GetID();
    EXPECT_EQ(AskInt(holder, GGL::AttachmentEvents::GetLimit, residence), 8);
    EXPECT_EQ(AskInt(holder, GGL::AttachmentEvents::GetLimit, farm), 4);
    // An inactive type offers no places whatever its limit: the limit still reads 4, but the free
    // places are 0.
    EXPECT_EQ(AskInt(holder, GGL::AttachmentEvents::GetFreePlaces, farm), 0);
    EXPECT_FALSE(AskBool(holder, GGL::AttachmentEvents::IsActive, farm));
    EXPECT_TRUE(AskBool(holder, GGL::AttachmentEvents::CanTakeOneMore, residence));
    // Asking for the limit of a type without an entry gives 0.
    EXPECT_EQ(AskInt(holder, GGL::AttachmentEvents::GetLimit, 60), 0);
    // An unknown type is entered by the active query, inactive and without places.
    EXPECT_FALSE(AskBool(holder, GGL::AttachmentEvents::IsActive, 60));
    EXPECT_EQ(AskInt(holder, GGL::AttachmentEvents::GetFreePlaces, 60), 0);
    auto* behavior = dynamic_cast<GGL::CLimitedAttachmentBehavior*>(
        EGL::GetEntityByID(holder)->GetBehavior(0));
    ASSERT_NE(behavior, nullptr);
    // Three entries come from the records and the fourth is type 60, added by the query above.
    EXPECT_EQ(behavior->attachmentMap.size(), 4u);
    const GGL::SSlotArgsLimitedAttachment slot = behavior->GetSlotArgs();
    EXPECT_EQ(slot.limit, 4);  // the farm type has the lowest id
}

// Follows one type through filling, lowering, switching off and releasing. Nine units ask for 8
// places, so the ninth is refused; lowering the limit to 5 then sends away units 5, 6 and 7, the
// latest to attach.
TEST_F(LimitedBehaviors, LoweringTheLimitSendsTheLastAttachedAwayAndOffSendsAll) {
    const uint32_t holder = Create(HolderType(), {2000.0f, 2000.0f});
    const uint32_t type = GGL::ATTACHMENT_WORKER_RESIDENCE.GetID();
    const uint32_t unitType = UnitType();
    std::vector<uint32_t> units;
    for (int i = 0; i < 9; ++i) {
        units.push_back(Create(unitType, {500.0f + 100.0f * i, 500.0f}));
        Attach(holder, type, units.back());
    }
    Attach(holder, type, units[0]);  // already attached
    // Compares order as well as content, and shows that asking again for units[0] gave it no
    // second link.
    ASSERT_EQ(Attached(holder, type), std::vector<uint32_t>(units.begin(), units.begin() + 8));
    EXPECT_EQ(AskInt(holder, GGL::AttachmentEvents::GetFreePlaces, type), 0);

    GGL::CEventAttachmentTypeInteger lower(GGL::AttachmentEvents::SetLimit, type, 5);
    EGL::GetEntityByID(holder)->DispatchEvent(lower);
    EXPECT_EQ(Attached(holder, type), std::vector<uint32_t>(units.begin(), units.begin() + 5));
    // The link must also be gone on the unit's own side, or a unit sent away would still count as
    // attached.
    for (int i = 5; i < 8; ++i)
        EXPECT_TRUE(EGL::GetEntityByID(units[i])->GetAttachable().LinksToEntities().empty()) << i;

    GGL::CEventAttachmentType off(GGL::AttachmentEvents::Deactivate, type);
    EGL::GetEntityByID(holder)->DispatchEvent(off);
    EXPECT_TRUE(Attached(holder, type).empty());
    // Switched off, the type refuses new units even though nobody is attached.
    Attach(holder, type, units[0]);
    EXPECT_TRUE(Attached(holder, type).empty());

    // Two attached to a type switched off leave -2 free places.
    GGL::CEventAttachmentType on(GGL::AttachmentEvents::Activate, type);
    EGL::GetEntityByID(holder)->DispatchEvent(on);
    Attach(holder, type, units[0]);
    Attach(holder, type, units[1]);
    auto* behavior = dynamic_cast<GGL::CLimitedAttachmentBehavior*>(
        EGL::GetEntityByID(holder)->GetBehavior(0));
    // Writing the flag directly avoids the Deactivate event, which would detach both units. The
    // places then count as 0 and the two attached are subtracted, giving -2.
    behavior->attachmentMap[1].info.isActive = false;  // off without sending anyone away
    EXPECT_EQ(AskInt(holder, GGL::AttachmentEvents::GetFreePlaces, type), -2);

    // Detaching works on an inactive type too, and removes the named unit alone.
    GGL::CEventEntityDetachment release(GGL::AttachmentEvents::Detach, type, units[0]);
    EGL::GetEntityByID(holder)->DispatchEvent(release);
    EXPECT_EQ(Attached(holder, type), std::vector<uint32_t>{units[1]});
}

}  // namespace
}  // namespace EntitiesTest
