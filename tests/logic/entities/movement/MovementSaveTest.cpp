/*
 * Checks how movement behaviors are written to XML and read back, on bare behaviors with no world
 * around them. A test makes a behavior through the class factory, calls SetProps(nullptr) and
 * writes it, then picks elements out of the text or reads it into a second behavior. On the
 * reading side SetPropsAfterLoad takes the place of SetProps, and it runs after ReadXml and before
 * the getters are compared.
 */
#include "../EntitiesTestSupport.h"

#include "core/ClassFactory.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/entities/movement/UnitPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<GGL::CBehaviorDefaultMovement> NewMovement(uint32_t classId) {
    std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(classId));
    auto* movement = dynamic_cast<GGL::CBehaviorDefaultMovement*>(object.get());
    if (!movement)
        return nullptr;
    // Given up only once the cast has succeeded: until then the first pointer frees an object of
    // another class, and without this release both pointers would delete the same one.
    object.release();
    return std::unique_ptr<GGL::CBehaviorDefaultMovement>(movement);
}

// The text between the first <name> and its </name>.
std::string Element(const std::string& xml, const std::string& name) {
    const size_t start = xml.find("<" + name + ">");
    // A missing opening tag needs no test of its own here, since a search from npos finds nothing
    // either.
    const size_t end = xml.find("</" + name + ">", start);
    if (start == std::string::npos || end == std::string::npos)
        return "(none)";
    // The 2 is for the angle brackets: in "<Goal>-1</Goal>" start is 0 and end is 8, so 2
    // characters are taken from position 6.
    return xml.substr(start + name.size() + 2, end - start - name.size() - 2);
}

TEST(SavedMovement, ANewCoarsePathIsSavedEmpty) {
    for (uint32_t kind : {GGL::CBehaviorDefaultMovement::ClassId, GGL::CDorvainMovement::ClassId,
                          GGL::CSoldierMovement::ClassId, GGL::CLeaderMovement::ClassId}) {
        auto movement = NewMovement(kind);
        ASSERT_NE(movement, nullptr) << std::hex << kind;
        movement->SetProps(nullptr);
        const std::string xml = EntitiesTest::WriteXml(*movement);
        // Narrowed in two steps so that the names below are looked up inside the coarse path only.
        const std::string wayPoints = Element(Element(xml, "CoarsePath"), "WayPoints");
        EXPECT_EQ(Element(wayPoints, "Goal"), "-1") << std::hex << kind;
        EXPECT_EQ(Element(wayPoints, "WaypointsCount"), "0");
        EXPECT_EQ(Element(wayPoints, "CacheCount"), "0");
        EXPECT_EQ(Element(wayPoints, "CacheTail"), "31");
        EXPECT_EQ(Element(wayPoints, "GoalCached"), "false");
        EXPECT_NE(Element(wayPoints, "CacheItem"), "(none)");
        EXPECT_EQ(Element(xml, "FineWayPointIndex"), "-1");
        EXPECT_EQ(Element(xml, "MovedFineWaypoints"), "0");
        // Read back into a fresh one: the same record.
        auto read = NewMovement(kind);
        ASSERT_TRUE(EntitiesTest::ReadXml(xml, *read));
        read->SetPropsAfterLoad(nullptr);
        // The goal saved as -1 is unsigned in memory, hence the largest 32-bit value.
        EXPECT_EQ(read->GetCoarsePath().end, 0xFFFFFFFFu);
        EXPECT_EQ(read->GetCoarsePath().index, 31u);
        EXPECT_EQ(read->GetCoarsePath().count, 0u);
    }
}

// The saved path object stays whatever the kind would make; a new unit gets the kind's.
TEST(SavedMovement, ALoadedUnitKeepsItsSavedPathClass) {
    // Each row reads one kind's text into another kind, so the expected path class can come only
    // from the saved text.
    const struct {
        uint32_t savedKind;
        uint32_t readKind;
        uint32_t pathClass;
    } rows[] = {
        {GGL::CSoldierMovement::ClassId, GGL::CDorvainMovement::ClassId, GGL::CSoldierPath::ClassId},
        {GGL::CDorvainMovement::ClassId, GGL::CSoldierMovement::ClassId, GGL::CWorkerPath::ClassId},
        {GGL::CBehaviorAnimalMovement::ClassId, GGL::CSoldierMovement::ClassId, EGL::CPath::ClassId},
    };
    for (const auto& row : rows) {
        auto saved = NewMovement(row.savedKind);
        saved->SetProps(nullptr);
        const std::string xml = EntitiesTest::WriteXml(*saved);
        auto read = NewMovement(row.readKind);
        ASSERT_TRUE(EntitiesTest::ReadXml(xml, *read)) << xml;
        read->SetPropsAfterLoad(nullptr);
        ASSERT_NE(read->GetFinePath(), nullptr);
        EXPECT_EQ(read->GetFinePath()->GetClassIdentifier(), row.pathClass) << std::hex << row.savedKind;
        auto fresh = NewMovement(row.readKind);
        fresh->SetProps(nullptr);
        EXPECT_EQ(fresh->GetFinePath()->GetClassIdentifier(),
                  row.readKind == GGL::CSoldierMovement::ClassId ? GGL::CSoldierPath::ClassId : GGL::CWorkerPath::ClassId);
    }
}

TEST(SavedMovement, DamagedIndicesAreBoundedWhenRead) {
    auto saved = NewMovement(GGL::CDorvainMovement::ClassId);
    saved->SetProps(nullptr);
    std::string xml = EntitiesTest::WriteXml(*saved);
    // Works on the first element of that name, which has to be in the text; the new value may have
    // another length.
    const auto replace = [&xml](const std::string& name, const std::string& value) {
        const size_t start = xml.find("<" + name + ">") + name.size() + 2;
        xml.replace(start, xml.find("</" + name + ">", start) - start, value);
    };
    replace("CacheCount", "-7");
    replace("CacheTail", "4000");
    replace("FineWayPointIndex", "12");
    replace("MovedFineWaypoints", "-2000000000");
    auto read = NewMovement(GGL::CDorvainMovement::ClassId);
    ASSERT_TRUE(EntitiesTest::ReadXml(xml, *read));
    read->SetPropsAfterLoad(nullptr);
    // A full cache has a count equal to Capacity, while the index has to stay below it. A saved -7
    // merely taken as unsigned would be 4294967289 and fail here.
    EXPECT_LE(read->GetCoarsePath().count, EGL::CCoarsePath::Capacity);
    EXPECT_LT(read->GetCoarsePath().index, EGL::CCoarsePath::Capacity);
    EXPECT_EQ(read->GetFineWayPointIndex(), -1);
    EXPECT_EQ(read->GetMovedFineWaypoints(), 0);
}

}  // namespace
