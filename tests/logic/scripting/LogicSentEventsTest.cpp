// "Logic" functions that send an event to an entity: what arrives, and that
// nothing is sent for an id that does not resolve.
#include "LogicGameWorld.h"

#include "logic/entities/BuildingProps.h"
#include "logic/game/AlphaBlendingEvent.h"
#include "logic/game/OfferEvents.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ScriptingTest;

// The event's id and what it carries, for the classes these functions send.
std::string Describe(QN::CEvent& event) {
    // The first dynamic_cast that succeeds decides the text, so a class must be tested before any
    // class it derives from. An event of a class not listed yields just its id in hexadecimal.
    // Longer text would be cut at 159 characters plus the terminator.
    char text[160];
    const unsigned id = event.GetEventType();
    if (auto* trade = dynamic_cast<GGL::CEventTransaction*>(&event))
        std::snprintf(text, sizeof text, "%X %u>%u %g", id, trade->sellGood, trade->buyGood,
                      static_cast<double>(trade->amount));
    else if (auto* fade = dynamic_cast<GGL::CEventStartAlphaBlending*>(&event))
        std::snprintf(text, sizeof text, "%X %d %g", id, fade->alpha, static_cast<double>(fade->value));
    else if (auto* sub = dynamic_cast<EGL::CEventSubAnim*>(&event))
        std::snprintf(text, sizeof text, "%X %u %u %d%d", id, sub->GetAnimationID(), sub->GetSlot(), sub->GetFlag1(),
                      sub->GetFlag2());
    else if (auto* buy = dynamic_cast<GGL::CNetEventEntityIDAndUpgradeCategory*>(&event))
        std::snprintf(text, sizeof text, "%X %u %u", id, buy->entityId, buy->upgradeCategory);
    else if (auto* entity = dynamic_cast<EGL::CNetEventEntityID*>(&event))
        std::snprintf(text, sizeof text, "%X %u", id, entity->entityId);
    else if (auto* formation = dynamic_cast<EGL::CNetEventEntityIDAndInteger*>(&event))
        std::snprintf(text, sizeof text, "%X %u %d", id, formation->entityId, formation->value);
    else if (auto* category = dynamic_cast<EGL::CNetEventIntegerAndPlayerID*>(&event))
        std::snprintf(text, sizeof text, "%X %d %d", id, category->playerId, category->value);
    else if (auto* one = dynamic_cast<EGL::CEvent1Entity*>(&event))
        std::snprintf(text, sizeof text, "%X %u", id, one->GetEntityID());
    else if (auto* at = dynamic_cast<EGL::CEventPosition*>(&event))
        std::snprintf(text, sizeof text, "%X %ld,%ld", id, std::lround(at->GetPosition().x),
                      std::lround(at->GetPosition().y));
    else if (auto* value = dynamic_cast<EGL::CEventValueFloat*>(&event))
        std::snprintf(text, sizeof text, "%X %g", id, static_cast<double>(value->GetValue()));
    else if (auto* offer = dynamic_cast<GGL::CEventTechOffer*>(&event))
        std::snprintf(text, sizeof text, "%X %u x%d gold %g", id, offer->technologyType, offer->amount,
                      static_cast<double>(offer->price.Get(1)));
    else
        std::snprintf(text, sizeof text, "%X", id);
    return text;
}

// One script call, the event ids to listen for and the text expected from them. Events with an id
// that is not listed go unnoticed. In the sent text each event ends with ";" and they stand in
// order of arrival.
struct SentRow {
    const char* name;
    const char* call;  // "E" stands for the entity's id
    std::vector<uint32_t> ids;
    const char* sent;
    bool building = false;  // the entity is a building
};

// StartAlphaBlending expects 0.5 to arrive as 127, which fits 0.5 x 255 = 127.5 cut to a whole
// number. SetBuildingSubAnim names an animation that does not exist and expects animation id 0.
// LeaderSetTerritory sends two events, the position before the value 750.
const SentRow SentRows[] = {
    {"DoTransaction", "Logic.DoTransaction(E, 5, 1, 12.5)", {0x1700A}, "1700A 5>1 12.5;"},
    {"StartAlphaBlending", "Logic.StartAlphaBlending(E, 0.5, 3)", {0x1D003}, "1D003 127 3;"},
    {"SetBuildingSubAnim", "Logic.SetBuildingSubAnim(E, 2, 'NoSuchAnimation')", {0x20004}, "20004 0 2 00;", true},
    {"GroupGuard", "Logic.GroupGuard(E, 42)", {0x15031}, "15031 42;"},
    {"GroupAttack", "Logic.GroupAttack(E, 43)", {0x15004}, "15004 43;"},
    {"GroupDefend", "Logic.GroupDefend(E)", {0x15032}, "15032;"},
    {"GroupStand", "Logic.GroupStand(E)", {0x1502F}, "1502F;"},
    {"LeaderSetTerritory", "Logic.LeaderSetTerritory(E, 1000, 2000, 750)", {0x11003, 0x11004},
     "11003 1000,2000;11004 750;"},
    {"GroupPatrol", "Logic.GroupPatrol(E, 4000, 4100)", {0x15034}, "15034 4000,4100;"},
    {"GroupAddPatrolPoint", "Logic.GroupAddPatrolPoint(E, 4000, 4100)", {0x1503A}, "1503A 4000,4100;"},
    {"AddTechOffer", "Logic.AddTechOffer(E, 3, 2, 1, 250)", {0x1702B}, "1702B 3 x2 gold 250;"},
};

class LogicSentEvents : public LogicGameWorld, public testing::WithParamInterface<SentRow> {};

TEST_P(LogicSentEvents, ReachTheEntity) {
    const uint32_t unit = Create(GetParam().building ? AddBuildingType("PB_Told") : AddUnitType("PU_Told"),
                                 {3000.0f, 3000.0f});
    std::string sent;
    // All handlers of a row append to one string, so the order across different ids is checked
    // too, and an event sent twice would fail the comparison.
    for (uint32_t id : GetParam().ids)
        On(unit, id, [&sent](QN::CEvent& event) { sent += Describe(event) + ";"; });
    std::string call = GetParam().call;
    // The first capital E in the text is taken as the placeholder, so a function name containing
    // one would be altered instead; no name in the table does. Working on a copy keeps the
    // placeholder in call for the next line.
    const std::string withNoEntity = std::string(call).replace(call.find('E'), 1, "0");
    call.replace(call.find('E'), 1, std::to_string(unit));
    // The call with id 0 runs first, while the string is still empty, so that anything it sent
    // could not be mistaken for the real call's events.
    Run(withNoEntity);
    EXPECT_EQ(sent, "");
    Run(call);
    EXPECT_EQ(sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicSentEvents, testing::ValuesIn(SentRows),
                         [](const testing::TestParamInfo<SentRow>& row) { return row.param.name; });

// A call that ends in a command to the game logic itself and not in an event to an entity, which
// is why the test listens with OnCommand.
struct CommandRow {
    const char* name;
    const char* call;  // "E" stands for the building's id
    uint32_t command;
    const char* posted;  // "E" again the building's id
};

// UpgradeBuildingCategory has no placeholder: it is called with category 6 and player 2, and
// Describe prints the player first, hence "2 6". The two leader rows also pass the building's id,
// so their commands are expected whatever the role of the entity.
const CommandRow CommandRows[] = {
    {"LeaderGetOneSoldier", "Logic.LeaderGetOneSoldier(E)", 0x11013, "11013 E"},
    {"LeaderChangeFormationType", "Logic.LeaderChangeFormationType(E, 4)", 0x11015, "11015 E 4"},
    {"UpgradeBuildingCategory", "Logic.UpgradeBuildingCategory(6, 2)", 0x11009, "11009 2 6"},
    {"BarracksBuyLeader", "Logic.BarracksBuyLeader(E, 3)", 0x1100B, "1100B E 3"},
};

class LogicPostedCommands : public LogicGameWorld, public testing::WithParamInterface<CommandRow> {};

TEST_P(LogicPostedCommands, ReachTheGameLogic) {
    const std::string building = std::to_string(Create(AddBuildingType("PB_Barracks"), {3000.0f, 3000.0f}));
    std::string posted;
    // No separator is added here, so a command posted twice would run together in the text and
    // fail the comparison.
    OnCommand(GetParam().command, [&posted](QN::CEvent& event) { posted += Describe(event); });
    std::string call = GetParam().call;
    // A row may lack the placeholder, and replace at npos would throw std::out_of_range.
    if (const auto at = call.find('E'); at != std::string::npos)
        call.replace(at, 1, building);
    Run(call);
    std::string expected = GetParam().posted;
    // Ids are printed in capital hexadecimal, so a command id with the digit E would be hit before
    // the placeholder; the four ids in the table have none.
    if (const auto at = expected.find('E'); at != std::string::npos)
        expected.replace(at, 1, building);
    EXPECT_EQ(posted, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicPostedCommands, testing::ValuesIn(CommandRows),
                         [](const testing::TestParamInfo<CommandRow>& row) { return row.param.name; });

// Counterpart of the BarracksBuyLeader row: for id 0 and for a unit that is no building, no
// command is posted. The calls must not raise a script error either, since Run would report it.
TEST_F(LogicGameWorld, OnlyABuildingBuysALeader) {
    const uint32_t unit = Create(AddUnitType("PU_NoBarracks"), {3000.0f, 3000.0f});
    std::string posted;
    OnCommand(0x1100B, [&posted](QN::CEvent& event) { posted += Describe(event); });
    Run("Logic.BarracksBuyLeader(0, 3)\nLogic.BarracksBuyLeader(" + std::to_string(unit) + ", 3)");
    EXPECT_EQ(posted, "");
}

}  // namespace
