// The on-screen information: which elements draw for which entity and
// where, bars in the owner's colour, icon rows, the hover's linger and what
// it highlights, the rising resource numbers and the two debug switches.
#include "OnScreenInformationFixture.h"
#include "ScriptTableFixture.h"
#include "ShortMessagesFixture.h"

#include "core/ClassFactory.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <functional>

namespace GuiGameTest {
namespace {

using GGUI::SOnScreenRecord;
using Names = std::vector<std::string>;
// Health, work and soldier bars share this material. Each bar is drawn as an empty part and then a
// filled part, so two of these names in a row stand for one bar.
const std::string Bar = "onScreen_Hearts_bw";

struct SEntityCase {
    const char* name;
    // Fills the records and tables for entity 1 before it is selected and drawn.
    std::function<void(COnScreenTest& test)> put;  // entity 1
    bool selected;
    // The expected names in drawing order; a right set in a wrong order fails too.
    Names drawn;
};

// Makes protected fixture members public, since the case functions are no members. They receive a
// COnScreenTest and cast it down, which holds because this suite is the one that runs them.
class OnScreenEntityTest : public COnScreenTest, public ::testing::WithParamInterface<SEntityCase> {
public:
    using COnScreenTest::fake;
    using COnScreenTest::House;
    using COnScreenTest::Put;
    using COnScreenTest::Unit;
};

TEST_P(OnScreenEntityTest, TheEntityDrawsTheElementsOfItsKind) {
    // These names go into the base fixture's logic, which is a different object from `fake`.
    logic.typeNames[1] = "PU_Worker";
    logic.typeNames[2] = "PU_Serf";
    GetParam().put(*this);
    if (GetParam().selected)
        manager->GetSelection().Add(1);
    EXPECT_EQ(Frame(), GetParam().drawn);
}

// Makes entity 1 a healthy worker with the given motivation. "TL_WORK" yields no principal task in
// the fake, so a case that wants another status icon changes the task list or the fleeing flag.
SOnScreenRecord& Worker(COnScreenTest& test, float motivation, int32_t player = 1) {
    SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(test).Unit(1, player);
    r.type = 1;
    r.info.isWorker = true;
    r.info.workValue = motivation;
    r.info.taskListName = "TL_WORK";
    return r;
}

const SEntityCase EntityCases[] = {
    {"ASelectedWorkerShowsNameTaskHealthWorkAndMood", [](COnScreenTest& t) { Worker(t, 0.5f); }, true,
     {"text PU_Worker", "onScreen_Status_work", Bar, Bar, Bar, Bar, "onScreen_Emotion_good"}},
    {"AWorkerBelowTheAngryThresholdShowsItsFaceUnselected", [](COnScreenTest& t) { Worker(t, 0.15f); }, false,
     {"onScreen_Emotion_angry"}},
    {"AWorkerAboveItShowsNothingUnselected", [](COnScreenTest& t) { Worker(t, 0.3f); }, false, {}},
    {"AnEnemyWorkerShowsNoFace", [](COnScreenTest& t) { Worker(t, 0.05f, 2); }, false, {}},
    {"AnEnemyWorkerSelectedShowsOnlyNameAndHealth", [](COnScreenTest& t) { Worker(t, 0.9f, 2); }, true,
     {"text PU_Worker", Bar, Bar}},
    {"AWorkerAtTheTableShowsTheEatIcon",
     [](COnScreenTest& t) { Worker(t, 0.9f).info.taskListName = "TL_EAT"; }, true,
     {"text PU_Worker", "onScreen_Status_eat", Bar, Bar, Bar, Bar, "onScreen_Emotion_happy"}},
    {"AFleeingWorkerShowsTheFleeIcon",
     [](COnScreenTest& t) { Worker(t, 0.9f).info.workerFleeing = true; }, true,
     {"text PU_Worker", "onScreen_Status_flee", Bar, Bar, Bar, Bar, "onScreen_Emotion_happy"}},
    {"ADeadWorkerShowsNothing",
     [](COnScreenTest& t) { Worker(t, 0.05f).info.healthFraction = 0.0f; }, true, {}},
    {"ASerfShowsHealthAndName",
     [](COnScreenTest& t) {
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).Unit(1);
         r.type = 2;
         // A serf's name follows its bar and is centred, while a worker's name comes first and is
         // not.
         r.info.isSerf = true;
     },
     true, {Bar, Bar, "text @center PU_Serf"}},
    {"ALeaderShowsHealthSoldiersAndExperience",
     [](COnScreenTest& t) {
         auto& test = static_cast<OnScreenEntityTest&>(t);
         SOnScreenRecord& r = test.Unit(1);
         r.info.isLeader = true;
         // The star icons count from one, so level 2 takes the icon ending in 3.
         r.info.experienceLevel = 2;
         r.info.soldierCount = 3;
         // The second pair of bar parts is the soldier marks: four places, three of them filled.
         r.info.leaderValue = 4;
         test.fake.categories[1] = {GGL::CategorySword.GetID()};
     },
     true, {Bar, Bar, Bar, Bar, "MO_emblem_sword", "onScreen_Stars_3"}},
    {"ACannonShowsNoStars",
     [](COnScreenTest& t) {
         auto& test = static_cast<OnScreenEntityTest&>(t);
         // The soldier marks are drawn although this case sets no soldier count; the cannon
         // category leaves out the stars.
         test.Unit(1).info.isLeader = true;
         test.fake.categories[1] = {GGL::CategoryCannon.GetID()};
     },
     true, {Bar, Bar, Bar, Bar, "MO_emblem_cannon"}},
    {"AHeroShowsItsNameAndNoEmblem",
     [](COnScreenTest& t) {
         auto& test = static_cast<OnScreenEntityTest&>(t);
         SOnScreenRecord& r = test.Unit(1);
         r.type = 1;
         r.info.isLeader = true;
         r.info.isHero = true;
         // The same category gives the leader above a sword emblem, so its absence here comes from
         // the hero flag.
         test.fake.categories[1] = {GGL::CategorySword.GetID()};
     },
     true, {"text @center PU_Worker", Bar, Bar, Bar, Bar}},
    {"ADeadHeroShowsItsResurrection",
     [](COnScreenTest& t) {
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).Unit(1);
         r.info.isHero = true;
         r.info.healthFraction = 0.0f;
         // Ten of forty gives the bar beside the icon. Just the names are compared here, not the
         // width of the fill. Unlike a dead worker, the hero shows this without being selected.
         r.info.heroResurrectionElapsed = 10.0f;
         r.info.heroResurrectionTime = 40.0f;
     },
     false, {"onScreen_deadHero", Bar, Bar}},
    {"AnEnemyHeroShowsNoResurrection",
     [](COnScreenTest& t) {
         // Player 2 is not the controlled player, which is what separates this case from the one
         // above.
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).Unit(1, 2);
         r.info.isHero = true;
         r.info.healthFraction = 0.0f;
     },
     false, {}},
    {"AScriptedUnitShowsTheMarker",
     [](COnScreenTest& t) { static_cast<OnScreenEntityTest&>(t).Unit(1, 2).info.scriptInformation = 1; }, false,
     {"onScreen_NPCmarker"}},
    {"AClassFourUnitShowsNoDetails",
     [](COnScreenTest& t) { static_cast<OnScreenEntityTest&>(t).Unit(1).info.isSoldier = true; }, true, {}},
    {"AnEnemyBuildingShowsHealthAndNameOnly",
     [](COnScreenTest& t) {
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).House(1, 2);
         r.buildingType = 1;
         // Worker places, alarm and overtime are all set, so that their absence from the expected
         // list comes from the owner and not from empty data.
         r.info.maxWorkers = 2;
         r.info.taskState19 = true;
         r.info.overtime = true;
     },
     true, {Bar, Bar, "text PU_Worker"}},
    {"AnOwnBuildingShowsAlarmOvertimeAndItsWorkerPlaces",
     [](COnScreenTest& t) {
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).House(1);
         r.buildingType = 1;
         // With no workers in the fake, both places are drawn empty. The icon for a building
         // without workers does not appear beside alarm and overtime, though the next case, which
         // sets neither, expects it.
         r.info.maxWorkers = 2;
         r.info.taskState19 = true;
         r.info.overtime = true;
     },
     true,
     {"onScreen_Alarm", "onScreen_Overtime", Bar, Bar, "text PU_Worker", "onScreen_Worker", "MO_empty", "MO_empty"}},
    {"AnOwnBuildingWithoutWorkersSaysSoUnselected",
     [](COnScreenTest& t) { static_cast<OnScreenEntityTest&>(t).House(1).info.maxWorkers = 2; }, false,
     {"onScreen_NoWorker"}},
    {"ALockedVillageCentreUnderResearch",
     [](COnScreenTest& t) {
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).House(1);
         r.info.villageCenterLocked = true;
         // The fraction is printed as a whole percentage: 0.25 becomes 25. Nothing here needs a
         // selection.
         r.info.progress = 0.25f;
         r.info.thiefProgress = 0.5f;
     },
     false, {"onScreen_Alarm", "text % 25", Bar, Bar}},
    {"AResidenceShowsItsSleepers",
     [](COnScreenTest& t) { static_cast<OnScreenEntityTest&>(t).House(1).info.residentLimit = 1; }, true,
     {Bar, Bar, "onScreen_Sleeper", "MO_empty"}},
    {"AFarmShowsWorkersAndEaters",
     [](COnScreenTest& t) {
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).House(1);
         // Each limit opens its own row, workers before eaters. The shared list is empty, so each
         // row has one empty place.
         r.info.farmLimit = 1;
         r.info.maxWorkers = 1;
     },
     true, {"onScreen_NoWorker", Bar, Bar, "onScreen_Worker", "MO_empty", "onScreen_Chomping", "MO_empty"}},
    {"ARefineryShowsItsGoodAndWorkers",
     [](COnScreenTest& t) {
         SOnScreenRecord& r = static_cast<OnScreenEntityTest&>(t).House(1);
         r.info.isRefiner = true;
         r.info.maxWorkers = 1;
         // Worker 9 fills the single place but has no record, hence type 0 and no emblem; neither
         // an empty place nor the icon for no workers is drawn. The amount 3 is the fake's fixed
         // answer for refineries.
         static_cast<OnScreenEntityTest&>(t).fake.workers[1] = {9};
     },
     true, {Bar, Bar, "i_refine_stone", "text 3", "onScreen_Worker"}},
    {"AMineShowsItsDeposit",
     [](COnScreenTest& t) {
         auto& test = static_cast<OnScreenEntityTest&>(t);
         test.House(1).info.maxWorkers = 1;
         test.fake.workers[1] = {9};
         test.fake.deposits[1] = 7;
         // The amount is stored under the building's own id, not under the deposit value 7.
         test.fake.resources[1] = {250, 7};
     },
     true, {Bar, Bar, "i_res_iron", "text 250", "onScreen_Worker"}},
    {"AMerchantWithoutOffersShowsItsText",
     [](COnScreenTest& t) {
         // No text is set up for the merchant, yet an empty text is still drawn, which is why the
         // last name ends in a blank.
         static_cast<OnScreenEntityTest&>(t).House(1).info.isMerchant = true;
     },
     true, {Bar, Bar, "text "}},
    {"APileShowsItsAmountAndThenItsName",
     [](COnScreenTest& t) {
         auto& test = static_cast<OnScreenEntityTest&>(t);
         // Player 0 matters: the same kind of entity owned by player 1 shows no details, as a
         // later case checks.
         test.Put(1, 500.0f, 600.0f, 0).type = 2;
         test.fake.resources[1] = {30, 3};
     },
     true, {"text @center 30", "text @center PU_Serf"}},
    {"ARawWoodPileMarksItsAmountAsShownWithoutANumber",
     [](COnScreenTest& t) {
         auto& test = static_cast<OnScreenEntityTest&>(t);
         test.Put(1, 500.0f, 600.0f, 0).type = 2;
         // Good 14 drops the number but still lets the name through, whereas a pile without any
         // amount loses both.
         test.fake.resources[1] = {30, 14};
     },
     true, {"text @center PU_Serf"}},
    {"AnEmptyPileShowsNothing",
     [](COnScreenTest& t) { static_cast<OnScreenEntityTest&>(t).Put(1, 500.0f, 600.0f, 0).type = 2; }, true, {}},
    {"AnOwnedThingShowsNoDetails",
     [](COnScreenTest& t) {
         auto& test = static_cast<OnScreenEntityTest&>(t);
         // Put() makes player 1 the owner by default; apart from that this is the pile that shows
         // amount and name.
         test.Put(1).type = 2;
         test.fake.resources[1] = {30, 3};
     },
     true, {}},
    {"AKegCountsDown", [](COnScreenTest& t) { static_cast<OnScreenEntityTest&>(t).Put(1).info.kegValue = 5; }, false,
     {"text 5"}},
    {"ABridgeUnderConstructionShowsItsProgress",
     [](COnScreenTest& t) { static_cast<OnScreenEntityTest&>(t).Put(1).info.constructionProgress = 0.5f; }, false,
     {Bar, Bar}},
};

// googletest needs unique test names of letters, digits and underscores, so a new case name must
// keep to these.
INSTANTIATE_TEST_SUITE_P(Entities, OnScreenEntityTest, ::testing::ValuesIn(EntityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Players 3 and 4 are not the controlled one and no type is set, so each entity draws its health
// bar alone: two parts each, four in all.
TEST_F(COnScreenTest, BarsAreFortyPixelsEightyForABuildingFilledInTheOwnersColour) {
    SOnScreenRecord& worker = Unit(1, 3);
    worker.info.isWorker = true;
    worker.info.healthFraction = 0.5f;
    // More than full health, to reach the upper limit of the fill.
    House(2, 4).info.healthFraction = 1.5f;
    manager->GetSelection().Add(1);
    manager->GetSelection().Add(2);
    Frame();
    // Stops the test before the indexing below could run past the end of the list.
    ASSERT_EQ(canvas.drawn.size(), 4u);
    const SDrawn& unitEmpty = canvas.drawn[0];
    const SDrawn& unitFill = canvas.drawn[1];
    // A worker's bar at (x - 11 + 3, y + 21 - 4).
    EXPECT_EQ(unitEmpty.rectangle, EGUIX::CRectangle(492.0f, 417.0f, 40.0f, 6.0f));
    EXPECT_EQ(unitEmpty.texture, EGUIX::CRectangle(0.0f, 0.6875f, 0.375f, 0.09375f));
    EXPECT_EQ(unitEmpty.color.Packed(), (EGUIX::CColor{255, 255, 255, 255}).Packed());
    EXPECT_EQ(unitFill.rectangle, EGUIX::CRectangle(492.0f, 417.0f, 20.0f, 6.0f));
    // Half health halves the texture width along with the rectangle, 0.375 to 0.1875 and 40 to 20,
    // so the picture is cut off and not squeezed.
    EXPECT_EQ(unitFill.texture, EGUIX::CRectangle(0.0f, 0.5f, 0.1875f, 0.09375f));
    EXPECT_EQ(unitFill.color.Packed(), (EGUIX::CColor{0, 0, 3, 255}).Packed());
    // A building's bar is 80 wide, its health at most full.
    EXPECT_EQ(canvas.drawn[2].rectangle, EGUIX::CRectangle(503.0f, 296.0f, 80.0f, 6.0f));
    // Health 1.5 fills the 80 pixels and goes no further, so both parts have the same rectangle.
    EXPECT_EQ(canvas.drawn[3].rectangle, EGUIX::CRectangle(503.0f, 296.0f, 80.0f, 6.0f));
    EXPECT_EQ(canvas.drawn[3].color.Packed(), (EGUIX::CColor{0, 0, 4, 255}).Packed());
}

TEST_F(COnScreenTest, ASerfsBarIsCentredAndALeadersSoldierMarksAreThreePixelsEach) {
    Unit(1).info.isSerf = true;
    SOnScreenRecord& leader = Unit(2);
    leader.info.isLeader = true;
    leader.info.leaderValue = 8;
    leader.info.soldierCount = 5;
    manager->GetSelection().Add(1);
    manager->GetSelection().Add(2);
    Frame();
    // A lower bound, because a leader may draw more after its soldier marks and those draws are
    // not looked at here.
    ASSERT_GE(canvas.drawn.size(), 6u);
    // Half of the 40 pixels lies on each side of the anchor: 500 - 20 = 480.
    EXPECT_EQ(canvas.drawn[0].rectangle, EGUIX::CRectangle(480.0f, 396.0f, 40.0f, 6.0f));
    // The leader: bar at (x - 10 + 3, y - 2 - 4), marks at (x - 10 + 3, y + 1).
    EXPECT_EQ(canvas.drawn[2].rectangle, EGUIX::CRectangle(493.0f, 394.0f, 40.0f, 6.0f));
    // Eight places give 8 * 3 = 24 pixels, and five soldiers below fill 5 * 3 = 15.
    EXPECT_EQ(canvas.drawn[4].rectangle, EGUIX::CRectangle(493.0f, 401.0f, 24.0f, 12.0f));
    EXPECT_EQ(canvas.drawn[4].texture, EGUIX::CRectangle(0.0f, 0.1875f, 0.375f, 0.1875f));
    EXPECT_EQ(canvas.drawn[5].rectangle, EGUIX::CRectangle(493.0f, 401.0f, 15.0f, 12.0f));
    // One mark takes 0.375 / 8 = 0.046875 of the texture, so five take 0.234375.
    EXPECT_EQ(canvas.drawn[5].texture, EGUIX::CRectangle(0.0f, 0.0f, 0.234375f, 0.1875f));
    EXPECT_EQ(canvas.drawn[5].color.Packed(), (EGUIX::CColor{0, 0, 1, 255}).Packed());
}

TEST_F(COnScreenTest, AnIconRowTakesFifteenPixelsAPlaceFromEightLeftOfTheAnchor) {
    SOnScreenRecord& house = House(1);
    house.info.maxWorkers = 4;
    // The two workers get records for their types but are not put on screen: the row needs an
    // emblem, not a place in the world.
    fake.records[7].type = 1;
    fake.records[8].type = 2;
    fake.workers[1] = {7, 8};
    manager->GetSelection().Add(1);
    EXPECT_EQ(Frame(), (Names{Bar, Bar, "onScreen_Worker", "MO_PU_Worker", "MO_PU_Serf", "MO_empty", "MO_empty"}));
    Frame();
    // The worker icon's right edge at x + 5, centred on y + 12; the row from x - 8.
    EXPECT_EQ(canvas.drawn[2].rectangle, EGUIX::CRectangle(489.0f, 304.0f, 16.0f, 16.0f));
    // Two workers and two empty places keep the same step, at 492, 507, 522 and 537.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(canvas.drawn[3 + i].rectangle.x, 492.0f + 15.0f * i) << i;
}

TEST_F(COnScreenTest, AnchorsStandAtTheSiteOrAboveTheHigherOfFrameAndTerrain) {
    screen.terrain = 50.0f;
    // The marker ignores the terrain of 50: 400 - 20 = 380, and half the icon's 16 pixels off
    // gives 372.
    Unit(1).info.scriptInformation = 1;                 // frame height only
    SOnScreenRecord& house = House(2);                  // the terrain under it is higher than its frame
    house.info.villageCenterLocked = true;
    // The house's logic position. Terrain 50 plus size 600 gives the 650 used below, although the
    // frame itself is at height 0.
    fake.positions[2] = {500.0f, 900.0f};
    SOnScreenRecord& site = House(3);
    // Put at (500, 900) like any house, but expected at its site coordinates (300, 1000).
    site.hasConstructionSite = true;
    site.siteX = 300.0f;
    site.siteY = 1000.0f;
    site.info.villageCenterLocked = true;
    // On screen this would add the text "3" and a fourth draw.
    Put(4, 5000.0f, 600.0f).info.kegValue = 3;          // off screen
    Frame();
    ASSERT_EQ(canvas.drawn.size(), 3u);
    EXPECT_EQ(canvas.drawn[0].rectangle, EGUIX::CRectangle(492.0f, 372.0f, 16.0f, 16.0f));  // (x, y - 20) centred
    EXPECT_EQ(canvas.drawn[1].rectangle, EGUIX::CRectangle(492.0f, 282.0f, 16.0f, 16.0f));  // 900 - 650 + 40
    EXPECT_EQ(canvas.drawn[2].rectangle, EGUIX::CRectangle(292.0f, 382.0f, 16.0f, 16.0f));  // 1000 - 650 + 40
}

TEST_F(COnScreenTest, TheHoveredUnitKeepsItsDetailsForSevenTenthsOfASecond) {
    Unit(1).info.isSerf = true;
    Unit(2).info.isSerf = true;
    screen.hovered = 1;
    EXPECT_EQ(Frame(0.0).size(), 2u);
    screen.hovered = 0;
    EXPECT_EQ(Frame(0.5).size(), 2u);
    EXPECT_EQ(Frame(0.7).size(), 2u);
    EXPECT_EQ(widget->GetHover().current, 1u);
    EXPECT_EQ(Frame(0.75).size(), 2u);  // the last id goes, the current one stays this frame
    EXPECT_EQ(Frame(0.8).size(), 0u);
    EXPECT_FALSE(widget->GetHover().hasEntity);

    screen.hovered = 1;
    Frame(1.0);
    // Another unit takes over at once, well inside the 0.7 that an empty spot would have to wait.
    screen.hovered = 2;
    Frame(1.1);
    EXPECT_EQ(widget->GetHighlight().current, 2u);
    // A hovered entity that is gone clears the tracker.
    fake.records.erase(2);
    screen.onScreen.pop_back();
    Frame(1.2);
    EXPECT_FALSE(widget->GetHover().hasEntity);
    EXPECT_EQ(widget->GetHover().last, 0u);
}

TEST_F(COnScreenTest, HoveringALinkedUnitOrASiteHighlightsWhatItStandsFor) {
    // Unit 1 passes the highlight to entity 3, and site 2 passes it to building 4; units 3 and 5
    // of the table below stand for themselves.
    Unit(1).info.relatedEntity = 3;
    SOnScreenRecord& site = House(2);
    site.hasConstructionSite = true;
    site.buildingId = 4;
    Unit(3).info.isSerf = true;
    House(4);
    House(5).info.showsMine = true;
    const struct {
        uint32_t hovered;
        uint32_t highlighted;
    } rows[] = {{1, 3}, {2, 4}, {3, 3}, {5, 5}};
    for (const auto& row : rows) {
        screen.hovered = row.hovered;
        const Names drawn = Frame();
        EXPECT_EQ(widget->GetHighlight().current, row.highlighted) << row.hovered;
        // House 5 is highlighted but draws nothing. For the others the highlighted entity's
        // details appear, so hovering site 2 draws building 4.
        EXPECT_TRUE(widget->GetHighlight().hasEntity);
        // The highlighted entity draws details; one that stands for a building never through the hover.
        EXPECT_EQ(drawn.empty(), row.hovered == 5) << row.hovered;
    }
}

TEST_F(COnScreenTest, ShowAllDrawsTheDetailsOfEveryUnitButNotOfBuildings) {
    Unit(1).info.isSerf = true;
    House(2);
    // Nothing is hovered or selected, so neither entity draws its details yet.
    EXPECT_TRUE(Frame().empty());
    widget->SetShowAll(true);
    EXPECT_EQ(Frame(), (Names{Bar, Bar}));
}

TEST_F(COnScreenTest, AGainedResourceRisesFadesAndGoesAtThreeSeconds) {
    Put(1);
    widget->AddResourceFeedback(1, 5);
    // Refused when it is added and not at the next frame, as the count of one below shows.
    widget->AddResourceFeedback(9, 5);  // not on screen
    ASSERT_EQ(renderer->GetResourceFeedback().size(), 1u);
    const struct {
        double age;
        float y;
        int32_t alpha;
    } rows[] = {{0.0, 500.0f, 255}, {1.0, 460.0f, 255}, {1.5, 440.0f, 255}, {2.0, 420.0f, 170}, {2.5, 400.0f, 85}};
    // The number starts 100 pixels above the entity's pixel (500, 600) and climbs 40 a second.
    // Alpha stays full up to 1.5 seconds and then falls evenly to zero at 3: at 2.0 it is 255 *
    // 1.0 / 1.5 = 170.
    for (const auto& row : rows) {
        Frame(row.age);
        ASSERT_EQ(canvas.drawn.size(), 1u) << row.age;
        EXPECT_EQ(canvas.drawn[0].text, "+5");
        EXPECT_EQ(canvas.drawn[0].rectangle.x, 500.0f);
        EXPECT_FLOAT_EQ(canvas.drawn[0].rectangle.y, row.y) << row.age;
        EXPECT_EQ(canvas.drawn[0].color.Packed(), (EGUIX::CColor{255, 255, 0, row.alpha}).Packed()) << row.age;
        canvas.drawn.clear();
    }
    // At exactly three seconds the entry is removed from the list, not just left undrawn.
    Frame(3.0);
    EXPECT_TRUE(canvas.drawn.empty());
    EXPECT_TRUE(renderer->GetResourceFeedback().empty());

    widget->AddResourceFeedback(1, 7);
    widget->SetShowEffects(false);
    EXPECT_TRUE(Frame(3.1).empty());
    widget->SetShowEffects(true);
    screen.onScreen.clear();
    // The second number is about 0.2 seconds old here, so it goes because its entity left the
    // screen and not because of its age.
    Frame(3.2);
    EXPECT_TRUE(renderer->GetResourceFeedback().empty());
}

TEST_F(COnScreenTest, TheManagersResourceEventsBecomeRisingNumbersExceptRawWood) {
    Put(1);
    Put(2);
    logic.Add({});
    SFakeEntity tree;
    // Good 14, as in the pile case; the event names just the entity, so the kind of good comes
    // from the logic.
    tree.resourceType = 14;
    // The entities must be added in this order, since the loop addresses them as 1 and 2.
    logic.Add(tree);
    for (uint32_t id : {1u, 2u}) {
        GGL::CFeedbackEventResource gained(0x13001);
        gained.entityId = id;
        gained.amount = 4.0f;
        manager->OnGameEvent(gained);
    }
    ASSERT_EQ(renderer->GetResourceFeedback().size(), 1u);
    EXPECT_EQ(renderer->GetResourceFeedback()[0].entityId, 1u);
    // The event carries a float, the list a whole number.
    EXPECT_EQ(renderer->GetResourceFeedback()[0].amount, 4);
}

TEST_F(COnScreenTest, AMerchantTextFromTheDataIsCheckedBeforeItTakesThePlayersName) {
    SOnScreenRecord& house = House(1);
    house.info.isMerchant = true;
    // The merchant data holds the address of this string, so it must outlive both frames.
    const std::string key = "names/merchant";
    CTextTable texts;
    // In a printf format these would be conversions, and %n would write through an argument. The
    // test expects them back as plain characters, followed by a blank.
    texts.texts[key] = "%n%s";
    EGUIX::SetStringTableAccess(&texts);
    fake.merchant.offersLeft = true;
    // Player 2 is trading while player 1 is controlled, which brings up the text; once the current
    // player is 1, just the two bar parts remain.
    fake.merchant.currentPlayer = 2;
    fake.merchant.underUseKey = &key;
    manager->GetSelection().Add(1);
    Frame();
    // Reset before the assertions, because a failed ASSERT leaves the test at once and the global
    // access would keep pointing at the destroyed local table.
    EGUIX::SetStringTableAccess(nullptr);
    ASSERT_EQ(canvas.drawn.size(), 3u);
    EXPECT_EQ(canvas.drawn[2].text.rfind("%n%s ", 0), 0u) << canvas.drawn[2].text;
    fake.merchant.currentPlayer = 1;
    EXPECT_EQ(Frame().size(), 2u);
}

TEST_F(COnScreenTest, TheRendererMakesItsMaterialsInOrderAndAnEmblemPerType) {
    // The enumerators index this table, and the recording canvas names materials by the same
    // index, so the order of both must agree.
    EXPECT_STREQ(GGUI::COnScreenRenderer::MaterialNames[0], "onScreen_deadHero");
    EXPECT_STREQ(GGUI::COnScreenRenderer::MaterialNames[GGUI::COnScreenRenderer::Hearts], "onScreen_Hearts_bw");
    EXPECT_STREQ(GGUI::COnScreenRenderer::MaterialNames[44], "MO_empty");
    // One emblem for each type in the fixture's id manager; a type not registered there gives
    // null.
    EXPECT_EQ(renderer->GetEmblemCount(), 2u);
    EXPECT_NE(renderer->GetEmblem("PU_Serf"), nullptr);
    EXPECT_EQ(renderer->GetEmblem("PU_Hero"), nullptr);
    const EGUIX::CMaterial& icon = renderer->GetMaterial(GGUI::COnScreenRenderer::Alarm);
    EXPECT_EQ(icon.textureCoordinates, EGUIX::CRectangle(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(icon.color.Packed(), (EGUIX::CColor{255, 255, 255, 255}).Packed());
    QN::IClassFactory* factory = QN::GetClassFactory();
    EXPECT_EQ(factory->GetIdentifierByName("GGUI::C3DOnScreenInformationCustomWidget"), 0xE5335726u);
}

// The debug switches through the table "GUI".
class OnScreenRowsTest : public CScriptTableTest {};

TEST_F(OnScreenRowsTest, TheDebugSwitchesTakeNonZeroNumbersAsOn) {
    // Also runs before a widget exists, where the call must pass without an error.
    EXPECT_EQ(Run("GUI.Debug_OnScreenInformation_ShowAllInformation(1)"), "");  // no widget: nothing
    GGUI::C3DOnScreenInformationCustomWidget widget(nullptr);
    EXPECT_TRUE(widget.GetShowEffects());
    EXPECT_FALSE(widget.GetShowAll());
    // The rows build on each other: a call changes one switch, and the other keeps what earlier
    // rows left. The fraction is cut off before the test for zero, so 2.7 counts as on and 0.5 as
    // off; a text that is no number counts as off, and -1 as on.
    const struct {
        const char* call;
        bool showAll;
        bool showEffects;
    } rows[] = {
        {"GUI.Debug_OnScreenInformation_ShowAllInformation(2.7)", true, true},
        {"GUI.Debug_OnScreenInformation_ShowEffects(0)", true, false},
        {"GUI.Debug_OnScreenInformation_ShowEffects(-1)", true, true},
        {"GUI.Debug_OnScreenInformation_ShowAllInformation('x')", false, true},
        {"GUI.Debug_OnScreenInformation_ShowAllInformation(0.5)", false, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Run(row.call), "") << row.call;
        EXPECT_EQ(widget.GetShowAll(), row.showAll) << row.call;
        EXPECT_EQ(widget.GetShowEffects(), row.showEffects) << row.call;
    }
}

}  // namespace
}  // namespace GuiGameTest
