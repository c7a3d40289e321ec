// "Logic" functions that ask an entity a question and answer what its
// behaviours say; an id that does not resolve answers the function's default.
#include "LogicGameWorld.h"

#include "logic/entities/BuildingProps.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ScriptingTest;

// Picks the event class the handler casts to and the value it sets there.
enum class Kind { Int, Float, Bool };

// An empty expected text means that the function returned no value, which is a different result
// from "0" or "false".
struct ForwardRow {
    const char* function;
    uint32_t eventId;
    Kind kind;
    const char* answered;    // with the behaviour answering 7, 0.25 or true
    const char* unresolved;  // for id 0
    const char* unanswered = "0";  // when no behaviour answers
};

// Functions do not all pass an answer on alike. GetTransactionProgress turns 0.25 into 25, while
// GetMotivationEffect returns 0.25 unchanged. IsAutoFillActive gives the number 1,
// IsDefendableBuilding a Lua boolean.
const ForwardRow ForwardRows[] = {
    {"LeaderGetNearbyBarracks", 0x15036, Kind::Int, "7", "0"},
    {"LeaderGetSoldiersType", 0x1501E, Kind::Int, "7", "0"},
    {"LeaderGetUpkeepCost", 0x1504C, Kind::Float, "0.25", "0"},
    {"GetCamouflageDuration", 0x16016, Kind::Int, "7", ""},
    {"GetCamouflageTimeLeft", 0x16017, Kind::Int, "7", ""},
    {"GetRangedEffectDuration", 0x1601F, Kind::Int, "7", ""},
    {"GetRangedEffectTimeLeft", 0x16020, Kind::Int, "7", ""},
    {"GetCannonProgress", 0x17014, Kind::Int, "7", "0"},
    {"GetTransactionProgress", 0x17009, Kind::Float, "25", "0"},
    {"GetMotivationEffect", 0x17010, Kind::Float, "0.25", ""},
    {"IsAutoFillActive", 0x17020, Kind::Bool, "1", "0"},
    {"IsDefendableBuilding", 0x1800A, Kind::Bool, "true", "", "false"},
    {"GetNumerOfMerchantOffers", 0x17029, Kind::Int, "7", "0"},
    {"IsMercenaryBuilding", 0x17028, Kind::Bool, "true", "false", "false"},
    {"IsTechTraderBuilding", 0x1702D, Kind::Bool, "true", "false", "false"},
    {"GetResourceAmountBelowMine", 0x10007, Kind::Int, "7", "0"},
};

class LogicQueryForwarding : public LogicGameWorld, public testing::WithParamInterface<ForwardRow> {};

// The unanswered case has to come first, because the handler added afterwards stays on the entity
// for the rest of the test. The building has default properties, so at that point the function
// falls back on its own default.
TEST_P(LogicQueryForwarding, AnswersTheBehavioursAnswer) {
    const ForwardRow& row = GetParam();
    const uint32_t entity = Create(AddBuildingType("PB_Asked"), {3200.0f, 3200.0f});
    const std::string call = std::string("Logic.") + row.function + "(";
    EXPECT_EQ(Eval(call + std::to_string(entity) + ")"), row.unanswered);
    // The kind is copied into the lambda and has to fit the event class that belongs to the row's
    // id, since the casts are unchecked.
    On(entity, row.eventId, [kind = row.kind](QN::CEvent& event) {
        switch (kind) {
        case Kind::Int:
            static_cast<EGL::CEventGetValueInt&>(event).SetValue(7);
            break;
        case Kind::Float:
            static_cast<EGL::CEventGetValueFloat&>(event).SetValue(0.25f);
            break;
        case Kind::Bool:
            static_cast<EGL::CEventGetValueBool&>(event).SetValue(true);
            break;
        }
    });
    EXPECT_EQ(Eval(call + std::to_string(entity) + ")"), row.answered);
    EXPECT_EQ(Eval(call + "0)"), row.unresolved);
}

// The function name doubles as the test name, and googletest requires those to be unique within a
// suite, so a function can have one row here.
INSTANTIATE_TEST_SUITE_P(Rows, LogicQueryForwarding, testing::ValuesIn(ForwardRows),
                         [](const testing::TestParamInfo<ForwardRow>& row) { return row.param.function; });

}  // namespace
