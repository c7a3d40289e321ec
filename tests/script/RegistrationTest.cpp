/*
 * Checks how native functions, numbers, strings and id tables become fields of global Lua tables,
 * and how descriptions and system-global names are recorded beside them. Three static entries link
 * themselves to one list head before any test runs; the tests hand that head to the registration
 * call, then run Lua text that calls the functions, which leave their names in a shared vector.
 * That vector outlives a test, so a test that reads it has to clear it first. Other results are
 * mostly read back as Lua globals of the fixture's state.
 */
#include "ScriptTestSupport.h"

#include "core/IDManager.h"
#include "script/LuaFunctionEntry.h"
#include "script/ScriptListing.h"

#include <string>
#include <vector>

namespace {

using QNScriptTest::StateTest;

std::vector<std::string>& CallOrder() {
    static std::vector<std::string> order;
    return order;
}

int LuaFunc_A(lua_State*) {
    CallOrder().push_back("A");
    return 0;
}
int LuaFunc_B(lua_State*) {
    CallOrder().push_back("B");
    return 0;
}
int LuaFunc_C(lua_State*) {
    CallOrder().push_back("C");
    return 0;
}

int LuaFunc_ReadUpvalue(lua_State* L) {
    // The first upvalue must be the address of an int that is still alive when Lua makes the call.
    lua_pushnumber(L, *static_cast<int*>(lua_touserdata(L, lua_upvalueindex(1))));
    return 1;
}

// A list head as a subsystem keeps one, and records linked by static initialisers.
EScr::CLuaFunctionEntry*& TestScriptFunctions() {
    // Kept inside a function so that the head is already null when the first entry below links
    // itself to it.
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}
// Objects of one file are constructed from top to bottom, and each entry goes in front of the one
// before, so the finished list reads C, B, A.
EScr::CLuaFunctionEntry EntryA(TestScriptFunctions(), "Test", "A", &LuaFunc_A, "First");
EScr::CLuaFunctionEntry EntryB(TestScriptFunctions(), "Test", "B", &LuaFunc_B);
EScr::CLuaFunctionEntry EntryC(TestScriptFunctions(), "Test", "C", &LuaFunc_C, "");

TEST(Registration, ListRunsInReverseLinkOrder) {
    std::vector<std::string> names;
    for (EScr::CLuaFunctionEntry* e = TestScriptFunctions(); e; e = e->next)
        names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "B", "A"}));

    EScr::CLuaFunctionEntry* head = nullptr;
    // A null entry leaves the head as it was.
    EScr::PushLuaFunctionEntry(head, nullptr);
    EXPECT_EQ(head, nullptr);
}

TEST_F(StateTest, ListIsBoundIntoItsTable) {
    EScr::RegisterLuaFunctionList(TestScriptFunctions(), L, nullptr);
    CallOrder().clear();
    Run("Test.A() Test.B() Test.C()");
    EXPECT_EQ(CallOrder(), (std::vector<std::string>{"A", "B", "C"}));
    EScr::CLuaStateRecord* record = EScr::GetLuaStateRecord(L);
    // Descriptions are looked up by table and field joined with "::", not with Lua's dot.
    EXPECT_STREQ(record->GetDescription("Test::A"), "First");
    EXPECT_EQ(record->GetDescription("Test::B"), nullptr);
    EXPECT_EQ(record->GetDescription("Test::C"), nullptr);
    EXPECT_EQ(record->GetDescription(""), nullptr);
    EXPECT_TRUE(EScr::IsSystemGlobalName("Test"));
}

TEST_F(StateTest, TableOverrideAndNullState) {
    // A null state has to be tolerated, with nothing registered.
    EScr::RegisterLuaFunctionList(TestScriptFunctions(), nullptr, nullptr);
    // The last argument takes the place of the table name stored in the entries, so no global
    // "Test" appears.
    EScr::RegisterLuaFunctionList(TestScriptFunctions(), L, "OverrideTable");
    EXPECT_EQ(Global("Test"), "nil");
    Run("Kind = type(OverrideTable.A)");
    EXPECT_EQ(Global("Kind"), "function");
}

TEST_F(StateTest, NonTableGlobalIsReplacedByANewTable) {
    Run("Numbers = 5");
    EScr::RegisterTableFunction(L, "Numbers", "A", &LuaFunc_A, nullptr);
    // The 5 is gone and the new table holds one field, so the loop counts 1.
    Run("Count = 0 for k in pairs(Numbers) do Count = Count + 1 end");
    EXPECT_EQ(Global("Count"), "1");
}

TEST_F(StateTest, ExistingTableKeepsItsEntries) {
    Run("Keep = { x = 1 }");
    EScr::RegisterTableFunction(L, "Keep", "A", &LuaFunc_A, nullptr);
    Run("X = Keep.x Kind = type(Keep.A)");
    EXPECT_EQ(Global("X"), "1");
    EXPECT_EQ(Global("Kind"), "function");
    // Registering must leave the stack level, or leftovers would pile up with each function bound.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StateTest, LaterDescriptionReplacesEarlier) {
    EScr::RegisterTableFunction(L, "Described", "F", &LuaFunc_A, "old");
    EScr::RegisterTableFunction(L, "Described", "F", &LuaFunc_A, "new");
    EXPECT_STREQ(EScr::GetLuaStateRecord(L)->GetDescription("Described::F"), "new");
}

TEST_F(StateTest, UpvalueFunctionReadsItsObject) {
    // Declared before the call and alive until the test ends, as the reading function needs.
    int object = 17;
    EScr::RegisterTableFunctionWithUpvalue(L, "Up", "Read", &LuaFunc_ReadUpvalue, &object);
    Run("Value = Up.Read()");
    EXPECT_EQ(Global("Value"), "17");
}

TEST_F(StateTest, ConstantsGoIntoTables) {
    EScr::SetTableNumber(L, "Const", "Answer", 42, "the answer");
    EScr::SetTableString(L, "Const", "Name", "Ash", nullptr);
    EScr::SetTableNumber(nullptr, "Const", "Lost", 1, nullptr);
    Run("A = Const.Answer N = Const.Name");
    EXPECT_EQ(Global("A"), "42");
    EXPECT_EQ(Global("N"), "Ash");
    EXPECT_STREQ(EScr::GetLuaStateRecord(L)->GetDescription("Const::Answer"), "the answer");
}

TEST_F(StateTest, IDTablePublishesNamesAsNumbers) {
    QN::IIDManager manager;
    // Id 0 leaves the choice to the manager, which gives 1 here. Neither slash can stand in a Lua
    // field name after a dot, so both become underscores: Tree/Oak\Big is read as Tree_Oak_Big.
    manager.AddID("Tree/Oak\\Big", 0);
    manager.AddID("Rock", 5);
    EScr::RegisterIDTable(L, "Entities", &manager);
    Run("Oak = Entities.Tree_Oak_Big Rock = Entities.Rock Count = 0 for _ in pairs(Entities) do Count = Count + 1 end");
    EXPECT_EQ(Global("Oak"), "1");
    EXPECT_EQ(Global("Rock"), "5");
    // Two names give two fields, so the table has no reverse entries from number to name.
    EXPECT_EQ(Global("Count"), "2");
    EXPECT_TRUE(EScr::IsSystemGlobalName("Entities"));

    QN::IIDManager empty;
    EScr::RegisterIDTable(L, "NoIds", &empty);
    EScr::RegisterIDTable(L, "", &manager);
    EScr::RegisterIDTable(L, "Null", nullptr);
    EXPECT_EQ(Global("NoIds"), "nil");
    // A manager without ids creates no table, yet its name still counts as a system global; a null
    // manager does neither.
    EXPECT_TRUE(EScr::IsSystemGlobalName("NoIds"));
    EXPECT_FALSE(EScr::IsSystemGlobalName("Null"));
}

TEST_F(StateTest, ListingShowsTypesNamesAndDescriptions) {
    EScr::RegisterTableFunction(L, "Listed", "Go", &LuaFunc_A, "Starts it");
    EScr::SetTableNumber(L, "Listed", "Max", 3, "Most there can be");
    EScr::SetTableNumber(L, "Listed", "Min", 1, nullptr);
    std::vector<std::string> lines = EScr::ListGlobals(L);
    // Compares whole entries, spacing and newline included, so a change of column width fails the
    // test; the order of entries is not checked.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("[tab]  Listed\n"));
    EXPECT_TRUE(has("[fun]  Go\n         Starts it\n"));
    // A number's description follows on the same line after padding, while a function's goes on an
    // indented line of its own.
    EXPECT_TRUE(has("[num]  Max                                       Most there can be\n"));
    EXPECT_TRUE(has("[num]  Min\n"));
}

TEST_F(StateTest, ValueListingTakesLongerNamesWithThePrefix) {
    Run("gv_b = 'x' gv_a = 2.5 gv_c = true gv_f = function() end gv_ = 1");
    // The result is sorted by name although gv_b was set first. The name gv_ is left out because
    // it equals the prefix, and gv_f because it is a function; true is shown as '1'.
    EXPECT_EQ(EScr::ListGlobalValues(L, "gv_"),
              (std::vector<std::string>{"gv_a [num] '2.5'\n", "gv_b [str] 'x'\n", "gv_c [boo] '1'\n"}));
}

}  // namespace
