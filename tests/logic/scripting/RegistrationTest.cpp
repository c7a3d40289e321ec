/*
 * Checks that the game's script functions and number tables reach Lua under the right names and in
 * the right state. The first group of tests needs no Lua: it walks the linked lists of queries and
 * commands and compares them with a written list of names and with the engine's own lists. The
 * second group builds two Lua states and a set of id managers, constructs the scripting object
 * with different pairs of states, and looks at what each state then holds. The id managers must be
 * published before the scripting object is made, since its tables are filled from them.
 */
#include "LogicFunctionNames.h"
#include "ScriptingTestSupport.h"

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/scripting/GLScripting.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace ScriptingTest;

// The order is shared with SetUp: entry i belongs to m_ids[i], whose one name gets the id i + 1.
constexpr const char* EnumerationNames[] = {"Goods", "UpgradeCategories", "DamageClasses", "Technologies",
                                            "TechnologyCategories", "EntityCategories", "Abilities",
                                            "BlessCategories"};

// name -> on the command list
std::map<std::string, bool> RegisteredNames() {
    // The two lists share one map, so a name on both of them is caught as well as a name twice on
    // one. The checks are EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    std::map<std::string, bool> names;
    for (auto* entry = GGL::GetLogicQueryFunctionList(); entry; entry = entry->next)
        EXPECT_TRUE(names.emplace(entry->name, false).second) << entry->name << " twice";
    for (auto* entry = GGL::GetLogicCommandFunctionList(); entry; entry = entry->next)
        EXPECT_TRUE(names.emplace(entry->name, true).second) << entry->name << " twice";
    return names;
}

// One id manager per enumeration, each with one name of its own, published
// where the game logic publishes them.
class ScriptingRegistration : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 8; ++i) {
            m_ids[i].reset(QN::CIDManagerEx::Create());
            // Each name is the enumeration's name with "Name" in front, such as NameGoods with 1
            // and NameBlessCategories with 8. A table filled from the wrong manager therefore
            // lacks the name looked for.
            m_ids[i]->AddID((std::string("Name") + EnumerationNames[i]).c_str(), static_cast<uint32_t>(i + 1));
        }
        // Six of the managers are published through this shared record; upgrade and bless
        // categories go through the glue tables instead.
        GGL::CGameLogicAccessors& published = GGL::PublishedAccessors();
        published.goodsIds = m_ids[0].get();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, m_ids[1].get());
        published.damageClassIds = m_ids[2].get();
        published.technologyIds = m_ids[3].get();
        published.technologyCategoryIds = m_ids[4].get();
        published.entityCategoryIds = m_ids[5].get();
        published.abilityIds = m_ids[6].get();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::BlessCategories, m_ids[7].get());
        m_a = EScr::CreateLuaState(nullptr, true);
        m_b = EScr::CreateLuaState(nullptr, true);
    }
    void TearDown() override {
        // The published pointers do not own the managers. They are cleared here, before m_ids is
        // destroyed with the fixture, so that later tests find no stale pointer.
        GGL::PublishedAccessors() = GGL::CGameLogicAccessors();
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::BlessCategories, nullptr);
        EScr::CloseLuaState(m_a);
        EScr::CloseLuaState(m_b);
    }

    void ExpectEnumerations(EScr::CLuaState* L) {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(TableNumber(L, EnumerationNames[i], (std::string("Name") + EnumerationNames[i]).c_str()), i + 1)
                << EnumerationNames[i];
    }

    // Owns the managers for the length of a test, so they outlive each scripting object, which is
    // a local of the test body.
    QN::TReleasePtr<QN::CIDManagerEx> m_ids[8];
    EScr::CLuaState* m_a = nullptr;
    EScr::CLuaState* m_b = nullptr;
};

TEST(ScriptingNames, EveryRegisteredNameIsListedOnItsListOnce) {
    std::map<std::string, bool> listed;
    // A map keeps one entry for each name, so a failed emplace is what gives a doubled name away.
    for (const CLogicName& name : AllLogicNames())
        EXPECT_TRUE(listed.emplace(name.name, name.command).second) << name.name << " listed twice";
    for (const auto& [name, command] : RegisteredNames()) {
        const auto it = listed.find(name);
        // This one must be fatal, as the iterator is dereferenced on the next line.
        ASSERT_NE(it, listed.end()) << name << " is registered but not listed";
        EXPECT_EQ(it->second, command) << name << " is on the wrong list";
    }
}

// The reverse of the test above; together they show that the written list and the registered
// functions hold the same names.
TEST(ScriptingNames, EveryListedNameIsRegistered) {
    const std::map<std::string, bool> registered = RegisteredNames();
    for (const CLogicName& name : AllLogicNames())
        EXPECT_EQ(registered.count(name.name), 1u) << name.name << " is listed but not registered";
}

// The engine has three lists of its own, and a name there must not be used again here, as it would
// no longer stand for one function.
TEST(ScriptingNames, NoNameIsAlsoInTheEngineHalf) {
    const std::map<std::string, bool> ours = RegisteredNames();
    for (auto* head : {EGL::LogicQueryList(), EGL::LogicCommandList(), EGL::LogicDevelopmentList()})
        for (auto* entry = head; entry; entry = entry->next)
            EXPECT_EQ(ours.count(entry->name), 0u) << entry->name;
}

// Table and description are null in every record, so the name is all that an entry says about
// where it belongs.
TEST(ScriptingNames, RecordsCarryNoTableNorDescription) {
    for (auto* head : {GGL::GetLogicQueryFunctionList(), GGL::GetLogicCommandFunctionList()})
        for (auto* entry = head; entry; entry = entry->next) {
            EXPECT_EQ(entry->table, nullptr) << entry->name;
            EXPECT_EQ(entry->description, nullptr) << entry->name;
        }
}

TEST_F(ScriptingRegistration, OneStateGivenTwiceGetsEverything) {
    // The constructor does the registering. Here the same state stands in both places, so it must
    // end up with queries and commands alike.
    GGL::CGLScripting scripting(m_a, m_a);
    for (const auto& [name, command] : RegisteredNames())
        EXPECT_TRUE(IsTableFunction(m_a, "Logic", name.c_str())) << name;
    EXPECT_EQ(TableNumber(m_a, "Diplomacy", "Hostile"), 3);
    EXPECT_EQ(TableNumber(m_a, "ResourceType", "Faith"), 17);
    ExpectEnumerations(m_a);
}

TEST_F(ScriptingRegistration, TheQueryStateLacksTheCommands) {
    // The first argument is the state for queries only, the second gets both lists. Swapping them
    // would give the commands to the wrong state.
    GGL::CGLScripting scripting(m_b, m_a);
    for (const auto& [name, command] : RegisteredNames()) {
        EXPECT_TRUE(IsTableFunction(m_a, "Logic", name.c_str())) << name;
        // A single comparison checks both directions: a query must be there and a command must
        // not.
        EXPECT_EQ(IsTableFunction(m_b, "Logic", name.c_str()), !command) << name;
    }
    // The number tables are not split like the functions; both states get all of them.
    for (EScr::CLuaState* L : {m_a, m_b}) {
        EXPECT_EQ(TableNumber(L, "Diplomacy", "Hostile"), 3);
        EXPECT_EQ(TableNumber(L, "ResourceType", "Faith"), 17);
        ExpectEnumerations(L);
    }
}

TEST_F(ScriptingRegistration, NullStatesAreLeftOut) {
    // m_a exists but is not passed in, so it must stay without tables, while m_b gets the same as
    // in a pair.
    GGL::CGLScripting onlyQueries(m_b, nullptr);
    EXPECT_FALSE(HasGlobalTable(m_a, "Diplomacy"));
    EXPECT_EQ(TableNumber(m_b, "Diplomacy", "Friendly"), 1);
    ExpectEnumerations(m_b);
    for (const auto& [name, command] : RegisteredNames())
        EXPECT_EQ(IsTableFunction(m_b, "Logic", name.c_str()), !command) << name;
    // With no state at all the constructor has nothing to fill, and it must simply return.
    GGL::CGLScripting nothing(nullptr, nullptr);
}

TEST_F(ScriptingRegistration, FixedTablesHoldTheirNumbers) {
    GGL::CGLScripting scripting(m_a, m_a);
    const char* diplomacy[] = {"Friendly", "Neutral", "Hostile"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TableNumber(m_a, "Diplomacy", diplomacy[i]), i + 1);
    const char* goods[] = {"Gold",      "GoldRaw", "Silver", "SilverRaw", "Stone",         "StoneRaw",
                           "Iron",      "IronRaw", "Sulfur", "SulfurRaw", "Clay",          "ClayRaw",
                           "Wood",      "WoodRaw", "WeatherEnergy", "Knowledge", "Faith"};
    // The numbers start at 1 and follow the order of the array: Gold is 1, GoldRaw 2 and Faith 17.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(TableNumber(m_a, "ResourceType", goods[i]), i + 1) << goods[i];
    // The type is asked for as well, so that a string of digits would not pass for a number.
    EXPECT_EQ(Eval(m_a, "type(Diplomacy.Hostile)"), "number");
}

TEST_F(ScriptingRegistration, AnIdTableWithOnlyTheReservedEntryMakesNoTable) {
    m_ids[7].reset(QN::CIDManagerEx::Create());
    // The reset above destroyed the manager that the table pointed to, so the new one has to be
    // published before the scripting object reads it.
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::BlessCategories, m_ids[7].get());
    GGL::CGLScripting scripting(m_a, m_a);
    EXPECT_FALSE(HasGlobalTable(m_a, "BlessCategories"));
    // The name stays reserved as a system global even though no table was made for it.
    EXPECT_TRUE(EScr::IsSystemGlobalName("BlessCategories"));
    EXPECT_TRUE(HasGlobalTable(m_a, "Abilities"));
}

TEST_F(ScriptingRegistration, SlashesBecomeUnderscoresAndTheHigherIdStays) {
    // A_B and A/B turn into the same key, and the higher id, 6, is the one left in the table. A
    // backslash is turned into an underscore in the same way.
    m_ids[0]->AddID("A_B", 5);
    m_ids[0]->AddID("A/B", 6);
    m_ids[0]->AddID("C\\D", 7);
    // Names are cut to 2047 characters, so this one is found below under a shorter key.
    m_ids[0]->AddID(std::string(3000, 'x').c_str(), 8);
    GGL::CGLScripting scripting(m_a, m_a);
    EXPECT_EQ(TableNumber(m_a, "Goods", "A_B"), 6);
    EXPECT_EQ(TableNumber(m_a, "Goods", "C_D"), 7);
    EXPECT_EQ(TableNumber(m_a, "Goods", std::string(2047, 'x').c_str()), 8);
    // TableNumber answers -1 for a key that is not there, so the name with the slash was not added
    // beside the converted one.
    EXPECT_EQ(TableNumber(m_a, "Goods", "A/B"), -1);
}

}  // namespace
