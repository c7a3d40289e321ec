/*
 * Checks the two-way table of names and ids, the static entries resolved against it, and the group
 * tables built on top of it. Id 0 means "no id" throughout, so real ids start at 1 and a fresh
 * manager already counts one entry. A small reference class repeats the id assignment on a plain
 * vector and is compared with the manager over a long sequence. The static entries live at
 * namespace scope and are shared by two tests, so both tests set them back to 0 at the end.
 */
#include "core/Exception.h"
#include "core/IDList.h"
#include "core/IDManager.h"
#include "core/IDManagerGroups.h"
#include "core/ReleasePtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QNTest {
namespace {

using ManagerPtr = QN::TReleasePtr<QN::CIDManagerEx>;

ManagerPtr NewManager() {
    return ManagerPtr(QN::CIDManagerEx::Create());
}

TEST(IDManager, NamesMapToIdsWithoutRegardToCase) {
    auto manager = NewManager();
    EXPECT_EQ(manager->GetCount(), 1u);
    EXPECT_EQ(manager->AddID("Tree", 0), 1u);
    EXPECT_EQ(manager->GetIDByName("tree"), 1u);
    EXPECT_EQ(manager->GetIDByName("TREE"), 1u);
    // Adding a known name again answers its id, whether the caller passes 0 or the id it already
    // has.
    EXPECT_EQ(manager->AddID("tree", 0), 1u);
    EXPECT_EQ(manager->AddID("Tree", 1), 1u);
    EXPECT_STREQ(manager->GetNameByID(1), "Tree");
    EXPECT_EQ(manager->GetCount(), 2u);
}

TEST(IDManager, SlashAndBackslashAreTheSameName) {
    auto manager = NewManager();
    const uint32_t id = manager->AddID("Sounds/Birds\\Crow", 0);
    EXPECT_EQ(manager->GetIDByName("sounds\\BIRDS/crow"), id);
}

TEST(IDManager, ListsNumberInOrderAndKeepTheFirstIdOfARepeatedName) {
    auto manager = NewManager();
    const char* names[] = {"A", "B", "a", "C"};
    const uint32_t expected[] = {1, 2, 1, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(manager->AddID(names[i], 0), expected[i]) << names[i];
    }
}

// Enough names to make the table grow many times; ids given out early must survive that. The
// second loop samples 21 of them in upper case.
TEST(IDManager, ManyNamesKeepTheirIds) {
    auto manager = NewManager();
    for (uint32_t i = 1; i <= 20000; ++i) {
        ASSERT_EQ(manager->AddID(("Name" + std::to_string(i)).c_str(), 0), i);
    }
    for (uint32_t i = 1; i <= 20000; i += 997) {
        EXPECT_EQ(manager->GetIDByName(("NAME" + std::to_string(i)).c_str()), i);
    }
}

TEST(IDManager, UnknownEmptyAndOutOfRangeAnswerNothing) {
    auto manager = NewManager();
    // The table holds only the reserved entry 0 here; after x is added, the same answers must come
    // from a real lookup.
    EXPECT_EQ(manager->GetIDByName("x"), 0u);  // fewer than two entries
    manager->AddID("x", 0);
    EXPECT_EQ(manager->GetIDByName("y"), 0u);
    EXPECT_EQ(manager->GetIDByName(""), 0u);
    EXPECT_EQ(manager->GetIDByName(nullptr), 0u);
    EXPECT_EQ(manager->AddID("", 0), 0u);
    EXPECT_EQ(manager->AddID(nullptr, 3), 0u);
    EXPECT_EQ(manager->GetNameByID(0), nullptr);
    EXPECT_EQ(manager->GetNameByID(2), nullptr);
}

// Stone at 5 leaves 2, 3 and 4 empty, and the count becomes 6 because it is the highest id plus
// one. The next three names fill the gap in ascending order. Gold skips the taken 5 and is
// appended as 6.
TEST(IDManager, ExplicitIdsGrowTheTableAndFreeIdsAreReused) {
    auto manager = NewManager();
    manager->AddID("Tree", 0);
    EXPECT_EQ(manager->AddID("Stone", 5), 5u);
    EXPECT_EQ(manager->GetCount(), 6u);
    EXPECT_EQ(manager->AddID("Iron", 0), 2u);
    EXPECT_EQ(manager->AddID("Clay", 0), 3u);
    EXPECT_EQ(manager->AddID("Wood", 0), 4u);
    EXPECT_EQ(manager->AddID("Gold", 0), 6u);
    EXPECT_EQ(manager->GetCount(), 7u);
}

// The id assignment of AddID step by step, on a plain table of names.
class CReferenceIDs {
public:
    // A known name answers its old id. Otherwise id 0 asks for a free slot, and any other id is
    // used as given, with the table grown to reach it. Names are compared exactly, which is enough
    // because the test never repeats one in another case.
    uint32_t Add(const std::string& name, uint32_t id) {
        for (uint32_t e = 1; e < m_names.size(); ++e) {
            if (m_names[e] == name) {
                return e;  // the sequences below use no conflicting ids
            }
        }
        if (id == 0) {
            // Appending is the fallback, used when the search below meets no empty slot.
            id = static_cast<uint32_t>(m_names.size());
            for (uint32_t e = m_nextFree; e < m_names.size(); ++e) {
                if (m_names[e].empty()) {
                    // The mark stays on the slot just handed out, not behind it. The next search
                    // finds that slot filled and moves on. An append leaves the mark where it was.
                    id = m_nextFree = e;
                    break;
                }
            }
        }
        if (id >= m_names.size()) {
            m_names.resize(id + 1);
        }
        m_names[id] = name;
        return id;
    }

private:
    uint32_t m_nextFree = 1;
    // One empty string for the reserved id 0. The number 1 does not convert to a string, so the
    // braces pick the constructor that takes a size.
    std::vector<std::string> m_names{1};
};

// The first names get 1 and 2, then 9 is set explicitly and the next two get 3 and 4. After the
// explicit 40 the names go on with 5, 6, 7, 8 and then 10, stepping over the taken 9. An explicit
// id in the table must still be free when its turn comes, since the reference does not check for
// conflicts.
TEST(IDManager, IdsFollowTheNextFreeIdThroughGapsAndAppends) {
    auto manager = NewManager();
    CReferenceIDs reference;
    // Names are entered with id 0 except where an explicit id opens a gap.
    const uint32_t explicitIds[] = {0, 0, 9, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 30, 60, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90};
    // Appended rather than built with operator+, which g++ 12 at -O2 warns about falsely (-Wrestrict).
    auto nameOf = [](uint32_t number) { return std::string("N").append(std::to_string(number)); };
    // Runs on through both loops, so no name is used twice.
    uint32_t n = 0;
    for (uint32_t id : explicitIds) {
        const std::string name = nameOf(n++);
        EXPECT_EQ(manager->AddID(name.c_str(), id), reference.Add(name, id)) << name << " id " << id;
    }
    // The explicit 90 came last, so these names first fill the gap below it and are then appended
    // after it.
    for (int i = 0; i < 40; ++i, ++n) {
        const std::string name = nameOf(n);
        EXPECT_EQ(manager->AddID(name.c_str(), 0), reference.Add(name, 0)) << name;
    }
}

TEST(IDManager, ConflictingIdsThrow) {
    auto manager = NewManager();
    manager->AddID("Tree", 0);
    manager->AddID("Stone", 5);
    // Both directions are fixed: Stone holds 5 and cannot move to 3, and Sulfur can take neither 5
    // from Stone nor 1 from Tree. The refused name must not stay in the table.
    EXPECT_THROW(manager->AddID("Stone", 3), QN::CInvalidIDException);
    EXPECT_THROW(manager->AddID("Sulfur", 5), QN::CInvalidIDException);
    EXPECT_THROW(manager->AddID("Sulfur", 1), QN::CInvalidIDException);
    EXPECT_EQ(manager->GetIDByName("Sulfur"), 0u);
    try {
        manager->AddID("Stone", 4);
        FAIL();
    } catch (const QN::CException& e) {
        char message[64];
        ASSERT_TRUE(e.GetMessage(message, sizeof(message)));
        EXPECT_STREQ(message, "Invalid ID!");
    }
}

TEST(IDManager, HugeExplicitIdIsRejected) {
    auto manager = NewManager();
    // An explicit id sets the size of the table, so one this large has to be refused before
    // anything grows. MaxID + 1 is the first value past the limit, and the count of 1 shows that
    // the table was left alone.
    EXPECT_THROW(manager->AddID("Big", 0xFFFFFFF0), QN::CInvalidIDException);
    EXPECT_THROW(manager->AddID("Big", QN::IIDManager::MaxID + 1), QN::CInvalidIDException);
    EXPECT_EQ(manager->GetCount(), 1u);
    EXPECT_EQ(manager->AddID("Big", 1000), 1000u);
}

// Built on first use, so the list exists before the first entry below links itself in. It is also
// finished before that entry is, and therefore destroyed after it, which matters because entries
// unlink themselves in their destructors.
QN::CStaticIDList& TestList() {
    static QN::CStaticIDList list;
    return list;
}

QN::CStaticIDEntry s_ice(TestList(), "LandscapeIce");
QN::CStaticIDEntry s_water(TestList(), "LandscapeWater");
QN::CStaticIDEntry s_missing(TestList(), "NotInTheData");

// The ids follow the order of the AddID calls: Other 1, landscapewater 2, LandscapeIce 3. Without
// ResolveAddNames, a name the manager does not know gives 0 and is not an error.
TEST(StaticIDList, ResolvesAfterLoadingAndAnswersZeroForMissingNames) {
    auto manager = NewManager();
    manager->AddID("Other", 0);
    manager->AddID("landscapewater", 0);
    manager->AddID("LandscapeIce", 0);
    EXPECT_EQ(s_ice.GetID(), 0u);
    QN::ResolveStaticIDList(TestList(), manager.get());
    EXPECT_EQ(s_ice.GetID(), 3u);
    EXPECT_EQ(s_water.GetID(), 2u);
    EXPECT_EQ(s_missing.GetID(), 0u);

    // A null manager sets the entries back to 0, so no id of a manager that is about to go away is
    // kept.
    QN::ResolveStaticIDList(TestList(), nullptr);
    EXPECT_EQ(s_ice.GetID(), 0u);
    EXPECT_EQ(s_water.GetID(), 0u);
}

// New entries link at the head, so a plain walk from First would meet NotInTheData first and give
// it id 1. The ids must follow the names instead, which makes them independent of the order in
// which the entries were constructed.
TEST(StaticIDList, AddingGivesIdsInNameOrder) {
    auto manager = NewManager();
    QN::ResolveStaticIDList(TestList(), manager.get(), QN::ResolveAddNames);
    EXPECT_EQ(s_ice.GetID(), 1u);
    EXPECT_EQ(s_water.GetID(), 2u);
    EXPECT_EQ(s_missing.GetID(), 3u);
    // The other test expects 0 before it resolves, and the two may run in either order.
    QN::ResolveStaticIDList(TestList(), nullptr);
}

TEST(StaticIDList, EntriesLinkAtTheHeadAndUnlinkOnDestruction) {
    QN::CStaticIDList list;
    {
        QN::CStaticIDEntry first(list, "First");
        QN::CStaticIDEntry second(list, "Second");
        ASSERT_EQ(list.First(), &second);
        EXPECT_EQ(second.Next(), &first);
    }
    EXPECT_EQ(list.First(), nullptr);

    auto entry = std::make_unique<QN::CStaticIDEntry>(list, "Kept");
    // The entry outlives its place in the list here, so its destructor must cope with being
    // unlinked already.
    list.UnlinkAll();
    EXPECT_EQ(list.First(), nullptr);
    entry.reset();  // already unlinked: nothing to do
}

TEST(IDGroups, MapsGroupAndMemberToAValue) {
    auto members = NewManager();
    auto values = NewManager();
    members->AddID("Farm", 0);
    members->AddID("Mine", 0);
    // The members are counted here: the reserved 0, Farm and Mine make 3. LateMember then gets id
    // 3 and lies outside the table.
    QN::TReleasePtr<QN::CIDGroupsEx> groups(new QN::CIDGroupsEx(members.get(), values.get()));
    members->AddID("LateMember", 0);  // not below the count taken at construction

    const uint32_t red = groups->AddGroup("Red");
    ASSERT_EQ(red, 1u);
    // A repeated group name answers 0 and not the existing id, unlike AddID. That is how a caller
    // can tell that the group was already there.
    EXPECT_EQ(groups->AddGroup("red"), 0u);
    EXPECT_EQ(groups->AddGroup(""), 0u);
    EXPECT_EQ(groups->AddGroup(nullptr), 0u);
    groups->SetValue(red, "Farm", "BannerRedFarm");
    // The first value for a pair stays. This call and the next two are dropped without an error,
    // and their value name must not reach the value manager.
    groups->SetValue(red, "Farm", "Ignored");
    groups->SetValue(red, "Unknown", "Ignored");
    groups->SetValue(red, "LateMember", "Ignored");
    groups->SetValue(red, "Mine", "");
    const uint32_t blue = groups->AddGroup("Blue");
    groups->SetValue(blue, "Mine", "BannerBlueMine");

    EXPECT_EQ(groups->GetValue(red, members->GetIDByName("Farm")), values->GetIDByName("BannerRedFarm"));
    EXPECT_EQ(groups->GetValue(red, members->GetIDByName("Mine")), 0u);
    EXPECT_EQ(groups->GetValue(blue, members->GetIDByName("Mine")), values->GetIDByName("BannerBlueMine"));
    EXPECT_EQ(groups->GetValue(red, members->GetIDByName("LateMember")), 0u);
    EXPECT_EQ(groups->GetValue(99, 1), 0u);
    EXPECT_EQ(values->GetIDByName("Ignored"), 0u);
    EXPECT_EQ(groups->GetGroupManager()->GetIDByName("BLUE"), blue);
}

}  // namespace
}  // namespace QNTest
