/*
 * Checks how links between entities and effects are made, reported and removed. The fixture tests
 * attach watched entities, then kill, detach or replace one end and compare the lists on both ends
 * and a shared journal of received events with what is expected. Each end of a link holds the
 * event it sends to the other end when it dies, so one attachment is followed in both directions.
 * The tests without a world hold the flat, type-ordered link map against a plain walk or
 * std::multimap, and write a bare part to a stream and read it back.
 */
#include "EngineTestSupport.h"

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/EngineEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Worker is the lower value, so in a map ordered by type its links come before those of Fire,
// whichever were made first.
constexpr uint32_t Worker = 7;  // attachment types
constexpr uint32_t Fire = 9;

// What the watched entities received: "<receiver> <event id> <sender>".
struct CLinkWatcher {
    // Not owned: points at the fixture's m_received, to which all watchers append.
    std::vector<std::string>* received = nullptr;
    // The event supplies the sender's id, so the id of the watched entity has to be kept here.
    uint32_t receiver = 0;
    void OnEvent(EGL::CEvent1Entity* event) {
        received->push_back(std::to_string(receiver) + " " + std::to_string(event->GetEventType()) + " " +
                            std::to_string(event->GetEntityID()));
    }
};

class AttachmentTest : public EngineTest::WorldTest {
protected:
    // A new entity whose events 1..9 are written to m_received.
    uint32_t Watched() {
        const uint32_t id = Create(1);
        // The handlers keep a raw pointer to the watcher. Holding it by unique_ptr leaves it at
        // the same address when the vector grows.
        m_watchers.push_back(std::make_unique<CLinkWatcher>(CLinkWatcher{&m_received, id}));
        // Id 0 gets no handler. The tests attach watched entities with event ids 3 to 8 or with 0,
        // so the nonzero ones sent to them reach the journal.
        for (uint32_t eventId = 1; eventId <= 9; ++eventId)
            Entity(id)->AddEventHandler(eventId, new EGL::TEventHandler<0, EGL::CEvent1Entity, CLinkWatcher>(
                                                     m_watchers.back().get(), &CLinkWatcher::OnEvent));
        return id;
    }

    static EGL::CGLEEntity* Entity(uint32_t id) { return EGL::GetEntityByID(id); }
    // AttachmentProxyOf passes null through, so the result may only be dereferenced while the id
    // still names an entity.
    static EGL::CGLEAttachableBase* Part(uint32_t id) { return EGL::AttachmentProxyOf(Entity(id)); }
    // Must build the same text as CLinkWatcher::OnEvent: receiver 12, event 5 and sender 10 give
    // "12 5 10".
    std::string Line(uint32_t receiver, uint32_t eventId, uint32_t sender) {
        return std::to_string(receiver) + " " + std::to_string(eventId) + " " + std::to_string(sender);
    }

    // Filled in order of delivery, so comparing the whole vector also checks the order and that
    // nothing else arrived.
    std::vector<std::string> m_received;
    std::vector<std::unique_ptr<CLinkWatcher>> m_watchers;
};

TEST_F(AttachmentTest, ALinkIsStoredOnBothEnds) {
    const uint32_t owner = Watched();
    const uint32_t target = Watched();
    // The first event id stays on the owner's end and goes to the target when the owner dies. The
    // second is stored on the target's end and goes to the owner when the target dies.
    EGL::AttachEntity(Part(owner), Worker, target, 3, 4);
    EXPECT_TRUE(Part(owner)->HasLinkToEntity(Worker, target));
    EXPECT_FALSE(Part(owner)->HasLinkToEntity(Fire, target));
    // Links have a direction: the target keeps this one among its links from entities, so it has
    // no link to the owner.
    EXPECT_FALSE(Part(target)->HasLinkToEntity(Worker, owner));
    ASSERT_EQ(Part(target)->LinksFromEntities().size(), 1u);
    EXPECT_EQ(Part(target)->LinksFromEntities().begin()->second.id, owner);
    EXPECT_EQ(Part(target)->LinksFromEntities().begin()->second.eventId, 4u);
    EXPECT_EQ(Part(owner)->LinksToEntities().begin()->second.eventId, 3u);
    EXPECT_EQ(EGL::GetAttachedEntityID(Part(owner)), owner);
    EXPECT_EQ(EGL::GetAttachedEffectID(Part(owner)), 0u);
    EXPECT_EQ(EGL::AttachmentProxyOf(nullptr), nullptr);
}

TEST_F(AttachmentTest, AttachingToAVanishedTargetDoesNothing) {
    const uint32_t owner = Watched();
    const uint32_t target = Watched();
    Entity(target)->Kill(false);
    // A killed entity's id and the id 0 are treated alike: the target is not found, and no half
    // link is left on the owner.
    EGL::AttachEntity(Part(owner), Worker, target, 3, 4);
    EGL::AttachEntity(Part(owner), Worker, 0, 3, 4);
    EXPECT_TRUE(Part(owner)->LinksToEntities().empty());
}

TEST_F(AttachmentTest, TwoLinksOfOneTypeAreBothToldInTheOrderMade) {
    const uint32_t owner = Watched();
    // Created before the entity named first but attached after it, so the expected order can only
    // come from the order of attaching.
    const uint32_t second = Watched();
    const uint32_t first = Watched();
    EGL::AttachEntity(Part(owner), Worker, first, 5, 6);
    EGL::AttachEntity(Part(owner), Worker, second, 7, 8);
    // The owner's end holds events 5 and 7, one for each link. Events 6 and 8 belong to the
    // targets' ends and stay unsent.
    Entity(owner)->Kill(false);
    EXPECT_EQ(m_received, (std::vector<std::string>{Line(first, 5, owner), Line(second, 7, owner)}));
    EXPECT_TRUE(Part(first)->LinksFromEntities().empty());
    EXPECT_TRUE(Part(second)->LinksFromEntities().empty());
}

TEST_F(AttachmentTest, DestroyingTheTargetTellsTheOwnerOnce) {
    const uint32_t owner = Watched();
    const uint32_t target = Watched();
    EGL::AttachEntity(Part(owner), Worker, target, 5, 6);
    // Only event 6, kept on the target's end, is sent. The target is watched too, so event 5
    // coming back to it would show up as a second line.
    Entity(target)->Kill(false);
    EXPECT_EQ(m_received, (std::vector<std::string>{Line(owner, 6, target)}));
    EXPECT_TRUE(Part(owner)->LinksToEntities().empty());
    EXPECT_FALSE(Part(owner)->HasLinkToEntity(Worker, target));
}

TEST_F(AttachmentTest, LinksWithoutEventsVanishSilentlyFromBothEnds) {
    // Both rounds use the same journal, so it is emptied first. The survivor held the link in a
    // different list each time: from entities when the owner dies, to entities when the target
    // dies. Both lists are therefore checked.
    for (bool destroyOwner : {true, false}) {
        m_received.clear();
        const uint32_t owner = Watched();
        const uint32_t target = Watched();
        EGL::AttachEntity(Part(owner), Fire, target, 0, 0);
        const uint32_t survivor = destroyOwner ? target : owner;
        Entity(destroyOwner ? owner : target)->Kill(false);
        EXPECT_TRUE(m_received.empty()) << destroyOwner;
        EXPECT_TRUE(Part(survivor)->LinksToEntities().empty());
        EXPECT_TRUE(Part(survivor)->LinksFromEntities().empty());
    }
}

TEST_F(AttachmentTest, AVanishedFarEndIsNotTold) {
    const uint32_t owner = Create(1);
    auto* target = new EngineTest::CJournalEntity();
    const uint32_t targetId = target->GetID();
    EGL::AttachEntity(Part(owner), Worker, targetId, 5, 6);
    target->Kill(true);  // the links stay where they are
    // Drops whatever the target's own end wrote, so that an entry found later can only come from
    // the owner's death.
    EngineTest::Journal().clear();
    // Fetched before the kill, because the lists are read afterwards through the object, which is
    // deleted only at the end of the turn.
    EGL::CGLEEntity* entity = Entity(owner);
    entity->Kill(false);
    EXPECT_TRUE(EngineTest::Journal().empty());
    EXPECT_TRUE(entity->GetAttachable().LinksToEntities().empty());
}

TEST_F(AttachmentTest, DetachingByHandSendsNothing) {
    const uint32_t owner = Watched();
    const uint32_t target = Watched();
    EGL::AttachEntity(Part(owner), Worker, target, 5, 6);
    // Same two ends and same events as the link above, so only the type tells the two apart when
    // one is detached.
    EGL::AttachEntity(Part(owner), Fire, target, 5, 6);
    EGL::DetachEntity(Part(owner), Worker, target);
    EXPECT_TRUE(m_received.empty());
    EXPECT_FALSE(EGL::HasLinkToEntity(Part(owner), Worker, target));
    EXPECT_TRUE(EGL::HasLinkToEntity(Part(owner), Fire, target));
    // The free functions accept a null part: asking answers false, and detaching does nothing.
    EXPECT_FALSE(EGL::HasLinkToEntity(nullptr, Fire, target));
    EGL::DetachEntity(nullptr, Fire, target);
    ASSERT_EQ(Part(target)->LinksFromEntities().size(), 1u);
    EXPECT_EQ(Part(target)->LinksFromEntities().begin()->first, Fire);
    // Removing what is not there changes nothing.
    Part(owner)->DetachEntity(Worker, target);
    // Removal has to match type and id: the owner is still linked here, but by Fire and no longer
    // by Worker.
    Part(target)->RemoveLinkFromEntity(Worker, owner);
    // Links from entities and from effects are separate lists, so the Fire link from the owner is
    // not touched by removing an effect link of the same type and id.
    Part(target)->RemoveLinkFromEffect(Fire, owner);
    EXPECT_EQ(Part(target)->LinksFromEntities().size(), 1u);
}

TEST_F(AttachmentTest, KeepingLinksOnDestroyLeavesThemInPlace) {
    const uint32_t owner = Watched();
    const uint32_t target = Watched();
    EGL::AttachEntity(Part(owner), Worker, target, 5, 6);
    // Kill(true) neither sends event 5 nor clears the far end, so the target goes on holding the
    // id of an entity that is gone.
    Entity(owner)->Kill(true);
    EXPECT_TRUE(m_received.empty());
    EXPECT_EQ(Part(target)->LinksFromEntities().size(), 1u);
}

TEST_F(AttachmentTest, LinksFromGoneEffectsAreDropped) {
    const uint32_t owner = Watched();
    // The test creates no effects with these ids. The links are put straight into the owner's
    // lists, and its death has to clear them without finding a far end.
    Part(owner)->AddLinkFromEffect(Fire, 0x10005, 3);
    Part(owner)->AddLinkToEffect(Fire, 0x10006, 3);
    EXPECT_TRUE(Part(owner)->HasLinkToEffect(Fire, 0x10006));
    EGL::CGLEEntity* entity = Entity(owner);
    entity->Kill(false);  // deleted at the end of the turn
    EXPECT_TRUE(entity->GetAttachable().LinksFromEffects().empty());
    EXPECT_TRUE(entity->GetAttachable().LinksToEffects().empty());
    EXPECT_TRUE(m_received.empty());
}

// The summary asked every turn agrees with the links after every change,
// including changes that keep the number of links.
TEST_F(AttachmentTest, LinkTypeSummaryFollowsTheLinksFromEntities) {
    const uint32_t owner = Watched();
    const uint32_t other = Watched();
    const uint32_t target = Watched();
    const uint32_t successor = Watched();
    auto expectAgrees = [&](uint32_t id, const char* step) {
        const EGL::CAttachmentMap& links = Part(id)->LinksFromEntities();
        // Equality can be asked for because only these two types are linked in this test and they
        // use different bits: 71 then answers as 7 does, and 73 as 9.
        for (uint32_t type : {Worker, Fire}) {
            const bool present = EGL::Count(links, type) > 0;
            EXPECT_EQ(Part(id)->MayHaveLinkFromEntity(type), present) << step << " type " << type;
            // A type sharing the summary's bit may answer yes; it never hides a link.
            EXPECT_EQ(Part(id)->MayHaveLinkFromEntity(type + 64), present) << step << " type " << type + 64;
        }
    };
    expectAgrees(target, "none");
    EGL::AttachEntity(Part(owner), Worker, target, 0, 0);
    expectAgrees(target, "worker");
    EGL::AttachEntity(Part(other), Fire, target, 0, 0);
    expectAgrees(target, "worker and fire");
    EGL::DetachEntity(Part(owner), Worker, target);
    expectAgrees(target, "fire");
    // One link goes and another comes with no check in between. The list holds one link before and
    // after, so a summary refreshed only when the size changes would still report Fire.
    EGL::DetachEntity(Part(other), Fire, target);
    EGL::AttachEntity(Part(other), Worker, target, 0, 0);
    expectAgrees(target, "fire swapped for worker");
    // Gives the successor a link of its own before the handover, so its summary has to cover both
    // that link and what it takes over.
    EGL::AttachEntity(Part(owner), Fire, successor, 0, 0);
    expectAgrees(successor, "successor's fire");
    Part(target)->HandOverTo(*Part(successor));
    expectAgrees(target, "handed over");
    expectAgrees(successor, "taken over");
    // This changes the list from the far end, with no call on the successor's part by the test
    // itself.
    Entity(other)->Kill(false);
    expectAgrees(successor, "far end gone");
}

TEST(AttachmentMap, GetAllAppendsTheIdsOfOneTypeInTheOrderMade) {
    // The types are mixed and the Worker ids unsorted. One link carries an event, which must make
    // no difference to the ids collected.
    const EGL::CAttachmentMap links = {{Worker, {5, 0}}, {Fire, {6, 0}}, {Worker, {3, 0}}, {Worker, {8, 1}}};
    // The 1 already present must survive, since GetAll appends and does not clear. Type 40 has no
    // links and adds nothing.
    std::vector<uint32_t> ids{1};
    EGL::GetAll(links, Worker, ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 5, 3, 8}));
    EGL::GetAll(links, 40, ids);
    EXPECT_EQ(ids.size(), 4u);
}

// Asked of every (type, id) near the stored ones, HasLinkTo... answers as a
// plain walk of the whole list does.
TEST(AttachmentMap, HasLinkAnswersAsAWalkOfTheList) {
    // The smallest part that can be created without a world: the base leaves GetOwnerID to be
    // supplied, and a fixed id is enough here.
    struct CPart final : EGL::CGLEAttachableBase {
        CPart() : CGLEAttachableBase(false) {}
        uint32_t GetOwnerID() const override { return 1; }
    } part;
    // Id 5 occurs under two types, and the ids within Worker and type 31 are not sorted. A search
    // may neither stop at the first link of a type nor halve by id.
    const std::pair<uint32_t, uint32_t> links[] = {{Worker, 5}, {Fire, 6}, {Worker, 3}, {Worker, 8},
                                                   {Fire, 5},   {31, 9},  {31, 2},     {0, 4}};
    for (const auto& [type, id] : links) {
        part.AddLinkToEntity(type, id, 0);
        // The shift by 100 keeps effect ids apart from entity ids, so an answer taken from the
        // wrong list is noticed.
        part.AddLinkToEffect(type, id + 100, 0);
    }
    const auto walk = [](const EGL::CAttachmentMap& map, uint32_t type, uint32_t id) {
        for (const auto& [linkType, link] : map) {
            if (linkType == type && link.id == id)
                return true;
        }
        return false;
    };
    // Covers the lowest and highest stored types, 0 and 31, one type beyond them, and many pairs
    // that are absent.
    for (uint32_t type = 0; type <= 32; ++type) {
        for (uint32_t id = 0; id <= 10; ++id) {
            SCOPED_TRACE(type * 100 + id);
            EXPECT_EQ(part.HasLinkToEntity(type, id), walk(part.LinksToEntities(), type, id));
            EXPECT_EQ(part.HasLinkToEffect(type, id + 100), walk(part.LinksToEffects(), type, id + 100));
        }
    }
}

// Random inserts and erases, few types and many equal ones: after every step
// the flat map holds, finds and counts its links as a multimap does.
TEST(AttachmentMap, OrdersAndFindsItsLinksAsAMultimap) {
    using Model = std::multimap<uint32_t, EGL::CAttachmentLink>;
    // The form of std::equal with both ends also fails on different lengths. Ids and events are
    // compared as well, so links of equal type in another order do not pass.
    const auto same = [](const EGL::CAttachmentMap& links, const Model& model) {
        return std::equal(links.begin(), links.end(), model.begin(), model.end(), [](const auto& a, const auto& b) {
            return a.first == b.first && a.second.id == b.second.id && a.second.eventId == b.second.eventId;
        });
    };
    // The seed is fixed, and std::mt19937 yields the same numbers everywhere, so a failing step
    // can be repeated.
    std::mt19937 random(0xA77AC4u);
    EGL::CAttachmentMap links;
    Model model;
    for (uint32_t step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const uint32_t type = random() % 6;
        // Two steps in three insert, so the list grows to about 1000 links. An empty model forces
        // an insert, which also keeps the modulo by its size below from dividing by zero.
        if (random() % 3 != 0 || model.empty()) {
            // The step number serves as a unique id, which makes the order among links of equal
            // type visible.
            const EGL::CAttachmentLink link{step, static_cast<uint32_t>(random() % 4)};
            if (random() % 2 == 0)
                links.insert({type, link});
            else
                links.emplace(type, link);
            model.insert({type, link});
        } else {
            // One index serves both containers, because the previous step asserted that they hold
            // the same links in the same order.
            const auto at = static_cast<long>(random() % model.size());
            links.erase(std::next(links.begin(), at));
            model.erase(std::next(model.begin(), at));
        }
        ASSERT_EQ(links.size(), model.size());
        ASSERT_TRUE(same(links, model));
        // Types run from 0 to 5, so 6 is never stored and its bounds lie at the end of the list.
        for (uint32_t key = 0; key <= 6; ++key) {
            EXPECT_EQ(links.lower_bound(key) - links.begin(), std::distance(model.begin(), model.lower_bound(key)));
            EXPECT_EQ(links.upper_bound(key) - links.begin(), std::distance(model.begin(), model.upper_bound(key)));
            const auto [first, last] = links.equal_range(key);
            EXPECT_EQ(first - links.begin(), std::distance(model.begin(), model.lower_bound(key)));
            EXPECT_EQ(last - links.begin(), std::distance(model.begin(), model.upper_bound(key)));
            EXPECT_EQ(links.find(key) - links.begin(), std::distance(model.begin(), model.find(key)));
            EXPECT_EQ(links.count(key), model.count(key));
            EXPECT_EQ(links.contains(key), model.contains(key));
            EXPECT_EQ(EGL::GetFirst(links, key), model.contains(key) ? model.find(key)->second.id : 0u);
            EXPECT_EQ(EGL::Count(links, key), model.count(key));
        }
    }
    links.clear();
    EXPECT_TRUE(links.empty());
}

// Short lists are walked and long ones halved: every length on both sides of
// the switch finds the same bounds as a multimap, at both ends of the types.
TEST(AttachmentMap, FindsAlikeInShortAndLongLists) {
    std::mt19937 random(0x68AEu);
    for (uint32_t length = 0; length <= 24; ++length) {
        SCOPED_TRACE(length);
        EGL::CAttachmentMap links;
        std::multimap<uint32_t, EGL::CAttachmentLink> model;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t type = 1 + random() % 5;
            // Ids start at 1 because GetFirst answers 0 when a type has no link.
            links.insert({type, {i + 1, 0}});
            model.insert({type, {i + 1, 0}});
        }
        // Stored types are 1 to 5, so key 0 falls before them all, and 6 and 7 behind them.
        for (uint32_t key = 0; key <= 7; ++key) {
            EXPECT_EQ(links.lower_bound(key) - links.begin(), std::distance(model.begin(), model.lower_bound(key)));
            EXPECT_EQ(links.upper_bound(key) - links.begin(), std::distance(model.begin(), model.upper_bound(key)));
            EXPECT_EQ(EGL::GetFirst(links, key), model.contains(key) ? model.find(key)->second.id : 0u);
            EXPECT_EQ(EGL::Count(links, key), model.count(key));
        }
    }
}

// Links written and read back keep their types, ids, events and order (equal
// types in the order made), and the list read writes the same bytes again.
// A kept count agrees with a fresh one after every change of the links from
// entities, including changes that keep their number and a successor of
// another type taking over a far end; while nothing changes it is not worked out again.
TEST_F(AttachmentTest, KeptCountFollowsTheLinksFromEntities) {
    constexpr uint32_t Key = 5;
    int worked = 0;
    // Worker links whose far end is of type 2.
    const auto count = [&worked](const EGL::CAttachmentMap& links) {
        ++worked;
        uint32_t n = 0;
        const auto [first, last] = links.equal_range(Worker);
        for (auto it = first; it != last; ++it) {
            // The far entity may be gone while its link is still listed, so a null result counts
            // as no match.
            const EGL::CGLEEntity* far = Entity(it->second.id);
            n += far && far->GetType() == 2 ? 1 : 0;
        }
        return n;
    };
    const uint32_t target = Create(1);
    const uint32_t a = Create(2);
    const uint32_t b = Create(2);
    const uint32_t c = Create(1);
    const auto expectAgrees = [&](uint32_t id, const char* step) {
        // This direct call raises worked as well, so the number to compare is taken only after it
        // and the first kept count. From then on a repeated question must be answered without
        // calling count.
        const uint32_t fresh = count(Part(id)->LinksFromEntities());
        EXPECT_EQ(Part(id)->CountFromEntities(Key, count), fresh) << step;
        const int before = worked;
        EXPECT_EQ(Part(id)->CountFromEntities(Key, count), fresh) << step;
        EXPECT_EQ(worked, before) << step << ": worked out again without a change";
    };
    expectAgrees(target, "none");
    EGL::AttachEntity(Part(a), Worker, target, 0, 0);
    expectAgrees(target, "a");
    EGL::AttachEntity(Part(c), Worker, target, 0, 0);
    // Only a counts at this point: c is linked as a Worker but is of type 1, and b is of type 2
    // but linked by Fire.
    EGL::AttachEntity(Part(b), Fire, target, 0, 0);
    expectAgrees(target, "a, c and b's fire");
    // The target has three links before and after the swap, yet the count rises from 1 to 2, so
    // the number of links cannot tell whether a kept count is still valid.
    EGL::DetachEntity(Part(b), Fire, target);
    EGL::AttachEntity(Part(b), Worker, target, 0, 0);
    expectAgrees(target, "b's fire swapped for a worker link");
    const int before = worked;
    // One count is kept at a time: asking with another key displaces it, and the next question
    // with Key runs count exactly once more.
    EXPECT_EQ(Part(target)->CountFromEntities(Key + 1, [](const EGL::CAttachmentMap&) { return 7u; }), 7u);
    EXPECT_EQ(Part(target)->CountFromEntities(Key, count), 2u) << "another key's count replaced it";
    EXPECT_EQ(worked, before + 1);
    // c's successor is of type 2: same number of links, another count.
    const uint32_t successor = Create(2);
    // The handover must come before the kill. Otherwise c's death would remove its link from the
    // target, and there would be nothing left for the successor to take over.
    Part(c)->HandOverTo(*Part(successor));
    Entity(c)->Kill(false);
    expectAgrees(target, "c replaced by a successor");
    EXPECT_EQ(Part(target)->CountFromEntities(Key, count), 3u);
    Entity(a)->Kill(false);
    expectAgrees(target, "a gone");
    EGL::DetachEntity(Part(b), Worker, target);
    expectAgrees(target, "b detached");
    // Only the successor's link is left, after a was killed and b detached.
    EXPECT_EQ(Part(target)->CountFromEntities(Key, count), 1u);
}

TEST(AttachmentMap, SavedLinksReadBackInTheSameOrder) {
    struct CPart final : EGL::CGLEAttachableBase {
        CPart() : CGLEAttachableBase(false) {}
        uint32_t GetOwnerID() const override { return 1; }
    };
    const auto save = [](CPart& part) {
        QN::TReleasePtr<QN::CBinarySerializer> writer(QN::CBinarySerializer::Create(
            QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
        QN::CMemoryStream stream;
        // The field table describes the base class, so the pointer is cast to the base before it
        // is passed on with that table.
        writer->SerializeStruct(&stream, static_cast<EGL::CGLEAttachableBase*>(&part),
                                EGL::CGLEAttachableBase::GetFieldTable(), 0);
        // Copies the bytes out, since the stream and its buffer end with this call.
        return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    };
    const auto links = [](const EGL::CAttachmentMap& map) {
        std::vector<uint32_t> flat;
        for (const auto& [type, link] : map)
            flat.insert(flat.end(), {type, link.id, link.eventId});
        return flat;
    };
    CPart written;
    const uint32_t made[][3] = {{Worker, 5, 1}, {Fire, 6, 0}, {Worker, 3, 2}, {31, 9, 0}, {Worker, 8, 3}, {0, 4, 4}};
    for (const auto& [type, id, eventId] : made) {
        // Each list gets its own id offset: the first link is stored as 5, 15, 25 and 35. Lists
        // swapped in saving or reading would not compare equal.
        written.AddLinkToEntity(type, id, eventId);
        written.AddLinkFromEntity(type, id + 10, eventId);
        written.AddLinkToEffect(type, id + 20, eventId);
        written.AddLinkFromEffect(type, id + 30, eventId);
    }
    const std::vector<uint8_t> bytes = save(written);

    CPart read;
    const auto workers = [](const EGL::CAttachmentMap& map) { return EGL::Count(map, Worker); };
    // Makes the part keep a count of 0 before anything is read, so that a stale value would show
    // in the same question after reading.
    EXPECT_EQ(read.CountFromEntities(1, workers), 0u);
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position behind the last byte, so it has to go back to the start before
    // reading.
    stream.SetPosition(0);
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    ASSERT_TRUE(reader->DeserializeStruct(&stream, static_cast<EGL::CGLEAttachableBase*>(&read),
                                          EGL::CGLEAttachableBase::GetFieldTable()));
    EXPECT_EQ(links(read.LinksToEntities()), links(written.LinksToEntities()));
    EXPECT_EQ(links(read.LinksFromEntities()), links(written.LinksFromEntities()));
    EXPECT_EQ(links(read.LinksToEffects()), links(written.LinksToEffects()));
    EXPECT_EQ(links(read.LinksFromEffects()), links(written.LinksFromEffects()));
    // Spelled out, so that it does not depend on the order in the written part: types ascend, and
    // the Worker ids stay 5, 3, 8 as they were added.
    EXPECT_EQ(links(read.LinksToEntities()),
              (std::vector<uint32_t>{0, 4, 4, Worker, 5, 1, Worker, 3, 2, Worker, 8, 3, Fire, 6, 0, 31, 9, 0}));
    EXPECT_TRUE(read.MayHaveLinkFromEntity(Worker));
    EXPECT_EQ(read.CountFromEntities(1, workers), 3u) << "the count kept before reading goes";
    EXPECT_EQ(save(read), bytes);
}

}  // namespace
