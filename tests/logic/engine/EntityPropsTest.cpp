/*
 * Tests how the properties of entity types are loaded, completed, queried and written. Most cases
 * take their types from the shared engine test data, where a type name is turned into an ID and
 * the ID into its props; others build props or a whole table by hand, so that every input is
 * visible in the test. A recurring subject is blocking: two corner points can become a rectangle,
 * and rectangles and blocked points together decide the bounding box and whether a type blocks at
 * all. The rest covers reading and writing XML and the warnings of the data check.
 */
#include "EngineDataSupport.h"

#include "core/DataCheck.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/XmlSerializer.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityProps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using EngineTest::CEngineTestData;
using EGL::C2DVector;

class EntityPropsTest : public testing::Test {
protected:
    CEngineTestData m_data;

    // Both helpers work by type name, and Props() dereferences the looked-up pointer unchecked. A
    // name that is not in the test data would therefore crash the test instead of failing an
    // expectation.
    uint32_t Type(const char* name) { return m_data.EntityTypes().GetIDByName(name); }
    const EGL::CGLEEntityProps& Props(const char* name) { return *m_data.Props().GetProps(Type(name)); }
};

// The results start at {1, 1} so that rows expecting a box of {0, 0} prove that GetBoundingBox
// writes its outputs. Starting at zero would let a call that leaves them untouched pass.
void ExpectBox(const EGL::CGLEEntityProps& props, C2DVector min, C2DVector max) {
    C2DVector readMin{1, 1};
    C2DVector readMax{1, 1};
    props.GetBoundingBox(readMin, readMax);
    EXPECT_EQ(readMin.x, min.x);
    EXPECT_EQ(readMin.y, min.y);
    EXPECT_EQ(readMax.x, max.x);
    EXPECT_EQ(readMax.y, max.y);
}

TEST_F(EntityPropsTest, TwoCornersWithoutAreaBecomeTheBlockingRectangle) {
    const EGL::CGLEEntityProps& tower = Props("PB_Tower1");
    ASSERT_EQ(tower.blockingArea.size(), 1u);
    EXPECT_EQ(tower.blockingArea[0].low.x, -100.0f);
    EXPECT_EQ(tower.blockingArea[0].low.y, -50.0f);
    EXPECT_EQ(tower.blockingArea[0].high.x, 100.0f);
    EXPECT_EQ(tower.blockingArea[0].high.y, 50.0f);
    ExpectBox(tower, {-100, -50}, {100, 50});
    EXPECT_TRUE(tower.HasBlocking());
    EXPECT_TRUE(Props("PU_Serf").blockingArea.empty());
    EXPECT_FALSE(Props("PU_Serf").HasBlocking());
}

TEST(EntityProps, ComputeBoundingBoxesKeepsGivenAreasAndTakesCornersPerAxis) {
    EGL::CGLEEntitiesProps table(nullptr, nullptr);
    auto given = std::make_unique<EGL::CGLEEntityProps>();
    // The corners here would give a high x of 1, while the rectangle already present has 5.
    // Finding 5 afterwards shows that an existing area is neither replaced nor extended.
    given->blocked1 = {-1, -1};
    given->blocked2 = {1, 1};
    given->blockingArea.push_back({{0, 0}, {5, 5}});
    auto crossed = std::make_unique<EGL::CGLEEntityProps>();
    // Neither corner is the lower one on both axes. The minimum has to be picked per axis, x from
    // blocked2 (-10) and y from blocked1 (-20), which leaves 30 and 40 for the maximum.
    crossed->blocked1 = {30, -20};
    crossed->blocked2 = {-10, 40};
    auto same = std::make_unique<EGL::CGLEEntityProps>();
    // Equal corners span nothing, so no rectangle may be made from them.
    same->blocked1 = {7, 7};
    same->blocked2 = {7, 7};
    // IDs 0 and 2 are left unset on purpose. The table then has gaps, for which GetProps returns
    // null as it does for ID 9 past the end, and GetCount is the highest ID plus one, 4 + 1 = 5,
    // not the number of props set.
    table.SetProps(1, std::move(given));
    table.SetProps(3, std::move(crossed));
    table.SetProps(4, std::move(same));
    table.ComputeBoundingBoxes();
    ASSERT_EQ(table.GetProps(1)->blockingArea.size(), 1u);
    EXPECT_EQ(table.GetProps(1)->blockingArea[0].high.x, 5.0f);
    ExpectBox(*table.GetProps(3), {-10, -20}, {30, 40});
    EXPECT_TRUE(table.GetProps(4)->blockingArea.empty());
    EXPECT_EQ(table.GetProps(2), nullptr);
    EXPECT_EQ(table.GetProps(0), nullptr);
    EXPECT_EQ(table.GetProps(9), nullptr);
    EXPECT_EQ(table.GetCount(), 5u);
}

// One case: the rectangles and point count put into fresh props, then the blocking answer and box
// expected from them.
struct BlockingRow {
    const char* name;
    std::vector<EGL::CBlockingRect> area;
    int32_t points;
    bool blocking;
    C2DVector min;
    C2DVector max;
};

class Blocking : public testing::TestWithParam<BlockingRow> {};

TEST_P(Blocking, BoxAndBlockingFollowTheRectanglesAndPoints) {
    EGL::CGLEEntityProps props;
    props.blockingArea = GetParam().area;
    props.numBlockedPoints = GetParam().points;
    EXPECT_EQ(props.HasBlocking(), GetParam().blocking);
    ExpectBox(props, GetParam().min, GetParam().max);
}

// Box and blocking are separate answers. Points alone block but leave the box at zero, while a
// rectangle of no size sets the box to {3, 3} without blocking. With two rectangles the box is
// their union, taken per axis: x runs from -30 to 10 and y from 0 to 50, although neither
// rectangle reaches all four sides.
INSTANTIATE_TEST_SUITE_P(
    Rows, Blocking,
    testing::Values(BlockingRow{"nothing", {}, 0, false, {0, 0}, {0, 0}},
                    BlockingRow{"points only", {}, 4, true, {0, 0}, {0, 0}},
                    BlockingRow{"one rectangle", {{{-10, -20}, {10, 20}}}, 0, true, {-10, -20}, {10, 20}},
                    BlockingRow{"two rectangles", {{{0, 0}, {10, 10}}, {{-30, 5}, {-20, 50}}}, 0, true, {-30, 0},
                                {10, 50}},
                    BlockingRow{"a point", {{{3, 3}, {3, 3}}}, 0, false, {3, 3}, {3, 3}}),
    [](const testing::TestParamInfo<BlockingRow>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "points only"
        // becomes "points_only". Two rows must not end up with the same name.
        std::string name = info.param.name;
        for (char& c : name)
            c = c == ' ' ? '_' : c;
        return name;
    });

TEST_F(EntityPropsTest, FieldsAreReadFromTheTypeFiles) {
    const EGL::CGLEEntityProps& serf = Props("PU_Serf");
    EXPECT_EQ(serf.entityClass, 0x3F2913E0u);
    // The sizes are asserted before the elements are read, because a short list would otherwise be
    // indexed past its end.
    ASSERT_EQ(serf.categories.size(), 2u);
    EXPECT_EQ(serf.categories[0], m_data.Categories().GetIDByName("Serf"));
    EXPECT_EQ(serf.categories[1], m_data.Categories().GetIDByName("Worker"));
    EXPECT_EQ(serf.approachPos.y, -40.0f);
    EXPECT_EQ(serf.approachR, 35.5f);
    EXPECT_TRUE(serf.canDrown);
    EXPECT_FALSE(serf.canFloat);
    EXPECT_EQ(serf.maxHealth, 200);
    ASSERT_EQ(serf.models.size(), 1u);
    EXPECT_EQ(serf.models[0], 1u);
    EXPECT_EQ(serf.accessCategory, 1);
    EXPECT_TRUE(serf.IsInCategory(m_data.Categories().GetIDByName("Worker")));
    EXPECT_FALSE(serf.IsInCategory(m_data.Categories().GetIDByName("Military")));
    EXPECT_EQ(Props("PB_Tower1").accessCategory, 3);
    EXPECT_EQ(Props("PB_Tower1").models.size(), 2u);
}

TEST_F(EntityPropsTest, ModelsStopAtFiveAndUnknownAccessCategoriesKeepTheValue) {
    EGL::CGLEEntityProps props;
    // Set beforehand to a value the XML does not name, so an access category text that is not
    // recognised can be seen to leave the field alone while the reading as a whole still succeeds.
    props.accessCategory = 5;
    std::string xml = "<CGLEEntityProps><AccessCategory>AccessCategoryUnderground</AccessCategory>";
    xml += "<Models>";
    // Seven models are offered and five are kept; the surplus is dropped without making the read
    // fail.
    for (int i = 0; i < 7; ++i)
        xml += "<Model>PB_Tower1</Model>";
    xml += "</Models></CGLEEntityProps>";
    ASSERT_TRUE(EngineTest::ReadXml(xml, props));
    EXPECT_EQ(props.models.size(), 5u);
    EXPECT_EQ(props.accessCategory, 5);
}

TEST_F(EntityPropsTest, WrittenAndReadBackPropsAreEqual) {
    EGL::CGLEEntityProps props;
    props.entityClass = 0x3F2913E0;
    // The repeated 2 is deliberate: the lists are compared whole, so order and duplicates both
    // have to survive the round trip.
    props.categories = {2, 1, 2};
    props.approachPos = {1.5f, -2.25f};
    props.approachR = 80.0f;
    props.blocked1 = {-3, -4};
    props.blocked2 = {3, 4};
    props.blockingArea = {{{-3, -4}, {3, 4}}, {{10, 10}, {20, 30}}};
    props.numBlockedPoints = 6;
    props.snapTolerance = 12.5f;
    props.canFloat = true;
    props.canDrown = true;
    props.mapFileDontSave = true;
    props.race = 0;
    props.needsPlayer = true;
    props.forceNoPlayer = true;
    props.maxHealth = 321;
    props.models = {3, 2, 1};
    props.adjustWalkAnimSpeed = true;
    props.exploration = 17;
    props.experiencePoints = 40;
    props.visible = true;
    props.accessCategory = 6;
    props.doNotExecute = true;
    props.deleteWhenBuiltOn = true;
    props.dividesTwoSectors = true;

    EGL::CGLEEntityProps read;
    ASSERT_TRUE(EngineTest::ReadXml(EngineTest::WriteXml(props), read));
    EXPECT_EQ(read.entityClass, props.entityClass);
    EXPECT_EQ(read.categories, props.categories);
    EXPECT_EQ(read.approachPos.x, props.approachPos.x);
    EXPECT_EQ(read.approachPos.y, props.approachPos.y);
    EXPECT_EQ(read.approachR, props.approachR);
    EXPECT_EQ(read.blocked1.x, props.blocked1.x);
    EXPECT_EQ(read.blocked2.y, props.blocked2.y);
    // Only some coordinates are compared one by one here. The comparison of the two written
    // documents at the end also covers the other corners, as far as they are written.
    ASSERT_EQ(read.blockingArea.size(), 2u);
    EXPECT_EQ(read.blockingArea[1].low.x, 10.0f);
    EXPECT_EQ(read.blockingArea[1].high.y, 30.0f);
    EXPECT_EQ(read.numBlockedPoints, props.numBlockedPoints);
    EXPECT_EQ(read.snapTolerance, props.snapTolerance);
    EXPECT_EQ(read.canFloat, props.canFloat);
    EXPECT_EQ(read.canDrown, props.canDrown);
    EXPECT_EQ(read.mapFileDontSave, props.mapFileDontSave);
    EXPECT_EQ(read.race, props.race);
    EXPECT_EQ(read.needsPlayer, props.needsPlayer);
    EXPECT_EQ(read.forceNoPlayer, props.forceNoPlayer);
    EXPECT_EQ(read.maxHealth, props.maxHealth);
    EXPECT_EQ(read.models, props.models);
    EXPECT_EQ(read.adjustWalkAnimSpeed, props.adjustWalkAnimSpeed);
    EXPECT_EQ(read.exploration, props.exploration);
    EXPECT_EQ(read.experiencePoints, props.experiencePoints);
    EXPECT_EQ(read.visible, props.visible);
    EXPECT_EQ(read.accessCategory, props.accessCategory);
    EXPECT_EQ(read.doNotExecute, props.doNotExecute);
    EXPECT_EQ(read.deleteWhenBuiltOn, props.deleteWhenBuiltOn);
    EXPECT_EQ(read.dividesTwoSectors, props.dividesTwoSectors);
    // Written again, the read props give the same document.
    EXPECT_EQ(EngineTest::WriteXml(read), EngineTest::WriteXml(props));
}

TEST_F(EntityPropsTest, CheckDataWarnsOncePerTypeInIdOrderNamedByType) {
    // Gives the tower a second set of props to be checked, which is why its line is expected twice
    // below.
    m_data.Props().GetProps(Type("PB_Tower1"))->AddBehaviorProps(std::make_unique<EGL::CGLEBehaviorProps>());
    // The capture has to exist before the check runs, and the check itself runs between creating
    // and destroying the manager instance.
    EngineTest::CLogCapture log;
    ECore::CDataCheckMgr::CreateInstance();
    EXPECT_TRUE(m_data.Props().CheckData(""));
    ECore::CDataCheckMgr::DestroyInstance();
    const std::string text = log.Text();
    // Each search starts one character after the previous hit. This enforces the order of the
    // lines and makes the second, identical tower line a match of its own instead of finding the
    // first one again.
    size_t at = 0;
    for (const char* line : {"Data check warning: PU_Serf EGL::CGLEEntity - no props registered !",
                             "Data check warning: XS_Ambient <NULL> - no props registered !",
                             "Data check warning: PB_Tower1 <NULL> - no props registered !",
                             "Data check warning: PB_Tower1 <NULL> - no props registered !",
                             "Data check warning: PU_Hero1 <NULL> - no props registered !"}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found + 1;
    }
    // The search above proves that the five lines are there; this count proves that there are no
    // others.
    size_t warnings = 0;
    for (size_t pos = text.find("no props registered"); pos != std::string::npos;
         pos = text.find("no props registered", pos + 1))
        ++warnings;
    EXPECT_EQ(warnings, 5u);
}

TEST(EntityProps, DefaultWalkSpeedIsReadFromTheLogicElement) {
    EGL::CGLEEntitiesProps table(nullptr, nullptr);
    EXPECT_EQ(table.defaultWalkSpeed, 0.0f);
    const std::string xml = "<Logic><DefaultWalkSpeed>320.5</DefaultWalkSpeed></Logic>";
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // Writing leaves the position behind the text, so without going back to the start the
    // serializer would have nothing to read.
    stream.SetPosition(0);
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &table, EGL::GetEntitiesPropsFieldTable()));
    EXPECT_EQ(table.defaultWalkSpeed, 320.5f);
}

}  // namespace
