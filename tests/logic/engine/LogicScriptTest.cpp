/*
 * Checks the script functions of the game logic by running Lua code in a live world and comparing
 * both the answers and the resulting engine state with worked values. Run executes commands for
 * their effect, Call packs the results of an expression into a global table and reads them back as
 * text, and One reduces that to a single result. Because answers are compared as text, a missing
 * result, a nil, an empty string and a 0 all stay distinct. The last test plays one random script
 * in two freshly built worlds and compares their checksums and logs.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/DistanceChecks.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/engine/LogicScriptSupport.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "logic/interfaces/EngineEvents.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"
#include "script/ScriptRun.h"
#include "script/ScriptTriggerSystem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using EngineTest::ScriptNumber;
using Results = std::vector<std::string>;

// The rectangle as the functions of "Logic" read it.
int LuaFunc_Rect(lua_State* L) {
    EGL::CNodeRect rect;
    // Reading starts at argument 1. If no rectangle can be read the script gets no results at all,
    // which Call shows as an empty list.
    if (!EGL::GetNodeRectFromLuaArgs(L, 1, rect))
        return 0;
    // The push order is the order of the results in Lua, and the 4 returned below must match the
    // number of pushes.
    for (int32_t value : {rect.x1, rect.y1, rect.x2, rect.y2})
        EScr::LuaPushInt(L, value);
    return 4;
}

class LogicScriptTest : public EngineTest::LiveWorldTest {
protected:
    void SetUp() override {
        // The base must run first, since it creates m_script, into which the helper is loaded.
        LiveWorldTest::SetUp();
        // select('#') counts nil results, even trailing ones, which the length of a table would
        // not do reliably. The inner parentheses cut select to one value; tostring then makes
        // every entry a string.
        ASSERT_TRUE(EScr::DoString(m_script,
                                   "function Pack(...) local t = {n = select('#', ...)}\n"
                                   "  for i = 1, t.n do t[i] = tostring((select(i, ...))) end return t end"));
    }

    // The assertion leaves only Run when the script fails; the calling test records the failure
    // and goes on.
    void Run(const std::string& code) { ASSERT_TRUE(EScr::DoString(m_script, code.c_str())) << code; }

    // Every result of a script expression, as Lua writes it ("nil", "true", "16").
    Results Call(const std::string& expression) {
        Results results;
        // A script error records a failure and yields an empty list, the same list that an
        // expression without results gives.
        if (!EScr::DoString(m_script, ("Packed = Pack(" + expression + ")").c_str())) {
            ADD_FAILURE() << expression;
            return results;
        }
        lua_getglobal(m_script, "Packed");
        lua_getfield(m_script, -1, "n");
        const int n = static_cast<int>(lua_tonumber(m_script, -1));
        // Removes n so that the table is on top again at index -1, where the loop expects it. Each
        // turn of the loop pops its own entry and the last pop takes the table, leaving the stack
        // as it was.
        lua_pop(m_script, 1);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(m_script, -1, i);
            // Pack stored strings only, so this is never a null pointer, even for a nil result.
            results.emplace_back(lua_tostring(m_script, -1));
            lua_pop(m_script, 1);
        }
        lua_pop(m_script, 1);
        return results;
    }

    std::string One(const std::string& expression) {
        const Results results = Call(expression);
        // Any other number of results becomes a marker such as "<0 results>", which the case
        // tables can name as an expected value.
        return results.size() == 1 ? results[0] : "<" + std::to_string(results.size()) + " results>";
    }

    // Writes the id as a signed number, so an id with its top bit set comes out negative:
    // 0x80000001 becomes -2147483647.
    static std::string Id(uint32_t id) { return std::to_string(static_cast<int32_t>(id)); }

    // Adds a list of entity categories to what TypeOfCategory sets; these are separate from the
    // single access category.
    uint32_t TypeWithAccess(int32_t accessCategory, std::vector<uint32_t> categories = {}) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->visible = true;
        props->accessCategory = accessCategory;
        props->categories = std::move(categories);
        return AddType(std::move(props));
    }

    // Asked anew on each call, so code that runs after NewMap does not hold on to the landscape
    // from before it.
    EGL::CGLELandscape& Landscape() { return *m_world->GetLandscape(); }
};

TEST_F(LogicScriptTest, ListsAreCappedAndAMaxBelowOneAnswersTheCountAlone) {
    const uint32_t type = TypeWithAccess(1);
    // Fifty entities of player 2 stand in a row from x = 1000 to x = 1490, 10 apart, so a radius
    // translates into a count: 35 around x = 1000 reaches 1000, 1010, 1020 and 1030.
    for (int i = 0; i < 50; ++i)
        Create(type, 2, -1, {1000.0f + 10.0f * static_cast<float>(i), 1000.0f});
    const std::string t = std::to_string(type);
    // The number in each case is the size of the whole answer, the count plus the ids. So 17 means
    // a cap of 16 ids for the area queries and GetEntities, 49 a cap of 48 for the player lists,
    // and 5 the four entities within radius 35.
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"Logic.GetEntitiesInArea(" + t + ", 1000, 1000, 5000, 100)", 17},
        {"Logic.GetEntitiesInArea(0, 1000, 1000, 5000, 100)", 17},
        {"Logic.GetEntitiesInArea(0, 1000, 1000, 5000, 100, 4)", 1},  // access category 1 not in the mask
        {"Logic.GetEntitiesInArea(" + t + ", 1000, 1000, 5000, 0)", 1},
        {"Logic.GetEntitiesInArea(" + t + ", 1000, 1000, 5000, -3)", 1},
        {"Logic.GetEntitiesInArea(" + t + ", 1000, 1000, 35, 100)", 5},
        {"Logic.GetPlayerEntitiesInArea(2, " + t + ", 1000, 1000, 5000, 100)", 17},
        {"Logic.GetPlayerEntitiesInArea(3, " + t + ", 1000, 1000, 5000, 100)", 1},
        {"Logic.GetPlayerEntitiesInArea(2, " + t + ", 1000, 1000, 5000, 0)", 1},
        {"Logic.GetEntities(" + t + ", 100)", 17},
        {"Logic.GetEntities(" + t + ", 5)", 6},
        {"Logic.GetEntities(" + t + ", 0)", 1},
        {"Logic.GetEntities(" + t + ", -1)", 1},
        {"Logic.GetPlayerEntities(2, " + t + ", 100)", 49},
        {"Logic.GetPlayerEntities(2, " + t + ", 0)", 1},
        {"Logic.GetPlayerEntities(9, " + t + ", 10)", 1},
        {"Logic.GetAllPlayerEntities(2, 100)", 49},
        {"Logic.GetAllPlayerEntities(2, -7)", 1},
    };
    for (const auto& [call, size] : cases) {
        const Results results = Call(call);
        // Must be fatal, because the next line reads the first result.
        ASSERT_EQ(results.size(), size) << call;
        // The leading count tells how many ids follow, not how many entities matched: with a
        // maximum of 0 it is 0 although fifty exist.
        EXPECT_EQ(results[0], std::to_string(size - 1)) << call;
    }
    // Nearest first.
    const Results near = Call("Logic.GetEntitiesInArea(" + t + ", 1490, 1000, 25, 3)");
    // Radius 25 around x = 1490 reaches 1490, 1480 and 1470, so there are three ids behind the
    // count. The ids come back as signed text and are cast to unsigned, which undoes what Id does.
    ASSERT_EQ(near.size(), 4u);
    EXPECT_EQ(Entity(static_cast<uint32_t>(std::stoi(near[1]))).GetPosition().x, 1490.0f);
    EXPECT_EQ(Entity(static_cast<uint32_t>(std::stoi(near[3]))).GetPosition().x, 1470.0f);
    // The counting functions have no such cap: they answer 50 where the lists stop at 16 or 48.
    EXPECT_EQ(One("Logic.GetNumberOfEntitiesOfType(" + t + ")"), "50");
    EXPECT_EQ(One("Logic.GetNumberOfEntitiesOfTypeOfPlayer(2, " + t + ")"), "50");
    EXPECT_EQ(One("Logic.GetNumberOfEntitiesOfTypeOfPlayer(0, " + t + ")"), "0");
    EXPECT_EQ(One("Logic.IsPlayerEntityInArea(2, 1000, 1000, 100)"), "1");
    // The extra argument is a mask of access categories; 4 has only bit 2 set, while these
    // entities have access category 1.
    EXPECT_EQ(One("Logic.IsPlayerEntityInArea(2, 1000, 1000, 100, 4)"), "0");
    EXPECT_EQ(One("Logic.IsPlayerEntityInArea(3, 1000, 1000, 100)"), "0");
    EXPECT_EQ(One("Logic.IsPlayerEntityInArea(2, 5000, 5000, 100)"), "0");
}

TEST_F(LogicScriptTest, EntityQueriesAnswerTheirDefaultsForMissingEntities) {
    const uint32_t type = TypeWithAccess(1, {2});
    const uint32_t a = Create(type, 1, 80, {300.0f, 400.0f});
    // The offsets 300 and 400 make the distance to the first entity exactly 500. The cases below
    // use this to show that the limit counts as inside: 500 answers 1 and 499.9 answers 0.
    const uint32_t b = Create(type, 1, -1, {0.0f, 0.0f});
    Entity(a).SetName("Hero");
    const std::string ids = Id(a) + ", " + Id(b);
    // Some queries answer Lua booleans and others 1 or 0, and the text comparison keeps them
    // apart. In the category query a number between the names keeps the 'Serf' after it from
    // counting, so that case expects 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Logic.GetEntityHealth(" + Id(a) + ")", "80"},
        {"Logic.GetEntityMaxHealth(" + Id(a) + ")", "100"},
        {"Logic.GetEntityType(" + Id(a) + ")", std::to_string(type)},
        {"Logic.EntityGetPlayer(" + Id(a) + ")", "1"},
        {"Logic.GetEntityName(" + Id(a) + ")", "Hero"},
        {"Logic.GetEntityName(" + Id(b) + ")", ""},
        {"Logic.GetEntityIDByName('Hero')", Id(a)},
        {"Logic.GetEntityIDByName('Nobody')", "0"},
        {"Logic.IsEntityDestroyed('Hero')", "false"},
        {"Logic.IsEntityDestroyed('Nobody')", "true"},
        {"Logic.IsEntityDestroyed({})", "true"},
        {"Logic.IsEntityAlive('Hero')", "true"},
        {"Logic.IsEntityMoving('Hero')", "false"},
        {"Logic.CheckEntitiesDistance(" + ids + ", 500)", "1"},
        {"Logic.CheckEntitiesDistance(" + ids + ", 499.9)", "0"},
        {"Logic.CheckEntitiesDistance(" + Id(a) + ", 0, 1e9)", "0"},
        {"Logic.IsEntityInCategory(" + Id(a) + ", 2)", "1"},
        {"Logic.IsEntityInCategory(" + Id(a) + ", 3)", "0"},
        {"Logic.IsEntityTypeInCategory(" + std::to_string(type) + ", 2)", "1"},
        {"Logic.IsEntityTypeInCategory(0, 2)", "0"},
        {"Logic.IsEntityTypeInCategory(99999, 2)", "0"},
        {"Logic.IsEntityTypeInCategory(-1, 2)", "0"},
        {"Logic.GetEntityTypeName(0)", "nil"},
        {"Logic.GetEntityTypeName(99999)", "nil"},
        {"Logic.GetEntityAtPosition(300, 400)", Id(a)},
        {"Logic.GetEntityAtPosition(301, 400)", "0"},
        {"Logic.IsPlayerEntityOfCategoryInArea(1, 300, 400, 10, 'Serf')", "1"},
        {"Logic.IsPlayerEntityOfCategoryInArea(1, 300, 400, 10, 'Hero', 'Serf')", "1"},
        {"Logic.IsPlayerEntityOfCategoryInArea(1, 300, 400, 10, 'Hero', 7, 'Serf')", "0"},
        {"Logic.IsPlayerEntityOfCategoryInArea(2, 300, 400, 10, 'Serf')", "0"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(One(call), expected) << call;
    // These answer two and three values, so they go through Call; One would only give the marker
    // for a wrong number of results.
    EXPECT_EQ(Call("Logic.GetEntityPosition(" + Id(a) + ")"), (Results{"300", "400"}));
    EXPECT_EQ(Call("Logic.EntityGetPos('Hero')"), (Results{"300", "400", "2000"}));
    EXPECT_NE(One("Logic.GetEntityTypeName(" + std::to_string(type) + ")"), "nil");

    // No turn runs between this and the queries below, so the entity has to be gone for scripts at
    // once, along with its name.
    Run("Logic.DestroyEntity(" + Id(a) + ")");
    // The defaults differ by function: -1 for health, 0 for type and player, an empty name, and no
    // result at all for scripting value and orientation. The second entity still lives, so the
    // distance case shows that one missing partner is enough for a 0.
    const std::vector<std::pair<std::string, std::string>> gone = {
        {"Logic.GetEntityHealth(" + Id(a) + ")", "-1"},
        {"Logic.GetEntityMaxHealth(" + Id(a) + ")", "-1"},
        {"Logic.GetEntityType(" + Id(a) + ")", "0"},
        {"Logic.EntityGetPlayer(" + Id(a) + ")", "0"},
        {"Logic.GetEntityName(" + Id(a) + ")", ""},
        {"Logic.IsEntityDestroyed(" + Id(a) + ")", "true"},
        {"Logic.IsEntityDestroyed('Hero')", "true"},
        {"Logic.IsEntityAlive(" + Id(a) + ")", "false"},
        {"Logic.GetEntityExplorationRange(" + Id(a) + ")", "0"},
        {"Logic.GetSector(" + Id(a) + ")", "0"},
        {"Logic.GetNextEntityOfPlayerOfType(" + Id(a) + ")", "0"},
        {"Logic.CheckEntitiesDistance(" + ids + ", 1e9)", "0"},
        {"Logic.GetEntityScriptingValue(" + Id(a) + ", 1)", "<0 results>"},
        {"Logic.GetEntityOrientation(" + Id(a) + ")", "<0 results>"},
    };
    for (const auto& [call, expected] : gone)
        EXPECT_EQ(One(call), expected) << call;
    EXPECT_EQ(Call("Logic.GetEntityPosition(" + Id(a) + ")"), (Results{"0", "0"}));
    EXPECT_EQ(Call("Logic.EntityGetPos(" + Id(a) + ")"), (Results{"0", "0", "0"}));
}

TEST_F(LogicScriptTest, NextEntityOfPlayerOfTypeWrapsAround) {
    const uint32_t type = TypeWithAccess(1);
    const uint32_t other = TypeWithAccess(1);
    const uint32_t first = Create(type, 4);
    // Stands between the first and second entity in creation order and must be skipped, as its
    // type differs though its player is the same.
    Create(other, 4);
    const uint32_t second = Create(type, 4);
    const uint32_t third = Create(type, 4);
    EXPECT_EQ(One("Logic.GetNextEntityOfPlayerOfType(" + Id(first) + ")"), Id(second));
    EXPECT_EQ(One("Logic.GetNextEntityOfPlayerOfType(" + Id(second) + ")"), Id(third));
    // The third is the last of its type, so the search starts over at the first.
    EXPECT_EQ(One("Logic.GetNextEntityOfPlayerOfType(" + Id(third) + ")"), Id(first));
    EXPECT_EQ(One("Logic.GetNextEntityOfPlayerOfType(0)"), "0");
}

TEST_F(LogicScriptTest, EntityCommands) {
    const uint32_t type = TypeWithAccess(1);
    Run("id = Logic.CreateEntity(" + std::to_string(type) + ", 500, 600, 90, 3)");
    const auto id = static_cast<uint32_t>(ScriptNumber(m_script, "id"));
    EGL::CGLEEntity& entity = Entity(id);
    EXPECT_EQ(entity.GetPlayer(), 3);
    EXPECT_EQ(entity.GetScale(), 1.0f);
    // Scripts give and read degrees while the entity stores radians: 90 becomes about 1.5708 here
    // and reads back as 90.
    EXPECT_FLOAT_EQ(entity.GetOrientation(), 90.0f * 0.017453292f);
    EXPECT_EQ(One("Logic.GetEntityOrientation(id)"), "90");
    const std::string e = Id(id);
    Run("Logic.HurtEntity(" + e + ", 30) Logic.SetEntityName(" + e + ", 'Boss')");
    // The entity began at the full 100 of its type, less 30.
    EXPECT_EQ(entity.GetHealth(), 70);
    EXPECT_EQ(One("Logic.GetEntityIDByName('Boss')"), e);
    Run("Logic.HealEntity('Boss', 50) Logic.HealEntity(" + e + ", 10)");  // an id only: the name does nothing
    // Only the healing by id counts: 70 + 10 = 80. Had the name been accepted too, the result
    // would be higher than 80.
    EXPECT_EQ(entity.GetHealth(), 80);
    Run("Logic.SetEntityInvulnerabilityFlag(" + e + ", 1) Logic.HurtEntity(" + e + ", 30)");
    EXPECT_EQ(entity.GetHealth(), 80);
    // The single and the global calls are crossed: one suspended entity is resumed by the call for
    // all, and a global suspension is lifted for this one by its id.
    Run("Logic.SuspendEntity(" + e + ")");
    EXPECT_TRUE(entity.IsSuspended());
    Run("Logic.ResumeAllEntities()");
    EXPECT_FALSE(entity.IsSuspended());
    Run("Logic.SuspendAllEntities()");
    EXPECT_TRUE(entity.IsSuspended());
    Run("Logic.ResumeEntity(" + e + ")");
    EXPECT_FALSE(entity.IsSuspended());
    Run("Logic.SetEntitySelectableFlag(" + e + ", 0) Logic.SetEntityUserControlFlag(" + e +
        ", 0) Logic.SetEntityDefaultBehaviorFlag(" + e + ", 0) Logic.SetEntityExplorationRange(" + e + ", 12)");
    EXPECT_EQ(entity.GetUserSelectableValue(), 0.0f);
    EXPECT_EQ(entity.GetUserControlableValue(), 0.0f);
    EXPECT_FALSE(entity.IsStandardBehaviorActive());
    EXPECT_EQ(One("Logic.GetEntityExplorationRange(" + e + ")"), "12");
    // Scripting values: indexes 1 to 4; others are ignored and read 0.
    Run("for i = -1, 6 do Logic.SetEntityScriptingValue(" + e + ", i, 100 + i) end");
    // Script indexes start at 1 and engine slots at 0, so slot 0 holds 101, written at script
    // index 1, and slot 3 holds 104.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entity.GetScriptingValue(i), static_cast<uint32_t>(101 + i));
    EXPECT_EQ(One("Logic.GetEntityScriptingValue(" + e + ", 4)"), "104");
    // The loop also tried to write 100 at index 0 and 105 at index 5; reading 0 back shows that
    // neither was kept.
    EXPECT_EQ(One("Logic.GetEntityScriptingValue(" + e + ", 0)"), "0");
    EXPECT_EQ(One("Logic.GetEntityScriptingValue(" + e + ", 5)"), "0");
    // A new owner: a new id, the name moves along.
    Run("newId = Logic.ChangeEntityPlayerID(" + e + ", 5)");
    const auto newId = static_cast<uint32_t>(ScriptNumber(m_script, "newId"));
    EXPECT_NE(newId, id);
    // Looks the entity up by its new id, since the reference used so far belongs to the id from
    // before the change of owner.
    EXPECT_EQ(Entity(newId).GetPlayer(), 5);
    EXPECT_EQ(One("Logic.GetEntityIDByName('Boss')"), Id(newId));
    // Type 0 is no type, so nothing is created and the id is 0.
    EXPECT_EQ(One("Logic.CreateEntity(0, 1, 1, 0, 1)"), "0");
    Run("Logic.DestroyEntity('Boss')");  // an id only
    EXPECT_NE(EGL::GetEntityByID(newId), nullptr);
}

TEST_F(LogicScriptTest, EventsSentToEntities) {
    const uint32_t type = TypeWithAccess(1);
    const uint32_t id = Create(type, 1, -1, {100.0f, 0.0f});
    const uint32_t target = Create(type, 1, -1, {100.0f, 100.0f});
    // The recorders hold a reference to this vector, so it must outlive the last event sent to the
    // entity.
    std::vector<std::string> log;
    // The handlers record the payloads.
    struct CRecorder : EGL::IEventHandler {
        std::vector<std::string>& out;
        explicit CRecorder(std::vector<std::string>& out) : out(out) {}
        void Handle(QN::CEvent* event) override {
            char text[96];
            // The handler gets only the base class, so the payload classes are tried in turn and
            // the first match decides the text. Each line starts with the event type in hex; a
            // move to 700, 800 without a target reads "20002 700 800 0".
            if (auto* value = dynamic_cast<EGL::CEventValueFloat*>(event))
                std::snprintf(text, sizeof text, "%x %.4f", event->GetEventType(), value->GetValue());
            else if (auto* slot = dynamic_cast<EGL::CEventValueInt*>(event))
                std::snprintf(text, sizeof text, "%x %d", event->GetEventType(), slot->GetValue());
            else if (auto* effect = dynamic_cast<EGL::CEventIndexAndEffectType*>(event))
                std::snprintf(text, sizeof text, "%x %d %u", event->GetEventType(), effect->GetIndex(),
                              effect->GetEffectType());
            else if (auto* move = dynamic_cast<EGL::CEventPositionAndEntity*>(event))
                std::snprintf(text, sizeof text, "%x %.0f %.0f %u", event->GetEventType(), move->GetPosition().x,
                              move->GetPosition().y, move->GetEntityID());
            else
                std::snprintf(text, sizeof text, "%x", event->GetEventType());
            out.push_back(text);
        }
    };
    // Each event id has a recorder of its own, but all write to the same vector, so the order
    // between different events is kept.
    for (uint32_t eventId : {0x20002u, 0x20010u, 0x2001Au, 0x2001Bu, 0x2001Cu})
        Entity(id).AddEventHandler(eventId, new CRecorder(log));
    const std::string e = Id(id);
    Run("Logic.MoveEntity(" + e + ", 700, 800) Logic.RotateEntity(" + e + ", 180) Logic.EntityLookAt(" + e + ", " +
        Id(target) + ") Logic.ActivateParticleEffect(" + e + ", 2) Logic.DeactivateParticleEffect(" + e +
        ", 3) Logic.SpawnParticleEffect(" + e + ", 1, 7) Logic.MoveEntity(0, 1, 1) Logic.RotateEntity('x', 5)");
    // Angles arrive in radians: 180 degrees is 3.1416. The target lies straight along y from the
    // entity, from (100, 0) to (100, 100), so looking at it is a quarter turn, 1.5708. The last
    // two commands address no entity and add no line.
    const std::vector<std::string> expected = {"20002 700 800 0", "20010 3.1416", "20010 1.5708", "2001a 2",
                                               "2001b 3", "2001c 1 7"};
    EXPECT_EQ(log, expected);
}

TEST_F(LogicScriptTest, TerrainAndWaterEdits) {
    EGL::CGLETerrainHiRes& hiRes = Landscape().GetTerrainHiRes();
    EGL::CGLETerrainLowRes& lowRes = Landscape().GetTerrainLowRes();
    Run("Logic.SetTerrainNodeHeight(5, 6, 2345) Logic.SetTerrainNodeType(9, 13, 7)"
        " Logic.SetTerrainVertexColor(3, 4, 0x1FF, 0x80, 0x10)");
    EXPECT_EQ(hiRes.GetHeight(5, 6), 2345);
    // Types are kept per cell of 4 by 4 nodes: node (9, 13) falls into cell (2, 3), as 9 / 4 = 2
    // and 13 / 4 = 3.
    EXPECT_EQ(lowRes.GetTerrainType(2, 3), 7);
    // The mask drops the top byte. The red value 0x1FF ends up as 0xFF and does not spill into
    // that byte.
    EXPECT_EQ(Landscape().GetVertexColors().GetColor(3, 4) & 0xFFFFFF, 0xFF8010u);

    // Delta clamped to -10000..10000, the level to 0..10000.
    Run("for y = 16, 19 do for x = 16, 19 do Logic.SetTerrainNodeHeight(x, y, 15000) end end");
    // The level is taken relative to the ground: the change of -20000 is first limited to -10000,
    // giving 15000 - 10000 = 5000. Without that limit the sum would be negative and the level
    // would end at 0.
    Run("Logic.WaterSetRelativeHeight(16, 16, 19, 19, -20000)");
    EXPECT_EQ(lowRes.GetWaterLevel(4, 4), 5000);
    Run("Logic.WaterSetRelativeHeight(0, 0, 3, 3, 20000)");
    EXPECT_EQ(lowRes.GetWaterLevel(0, 0), 10000);
    // The corners are given in reverse order and are sorted first. Nodes 2 to 10 touch cells 0 to
    // 2, as 2 / 4 = 0 and 10 / 4 = 2.
    Run("Logic.WaterSetAbsoluteHeight(10, 10, 2, 2, 20000)");
    EXPECT_EQ(lowRes.GetWaterLevel(2, 2), 10000);
    Run("Logic.WaterSetAbsoluteHeight(10, 10, 2, 2, 777)");
    // Walks the diagonal: cells 0 to 2 were covered, while cell 3 begins at node 12 and keeps its
    // 1500.
    for (int c = 0; c <= 3; ++c)
        EXPECT_EQ(lowRes.GetWaterLevel(c, c), c <= 2 ? 777 : 1500) << c;
    EXPECT_EQ(lowRes.GetWaterLevel(4, 4), 5000);

    // Type 5 goes to cells 0 and 1, then the exchange covers cells 1 and 2. Cell 0 stays 5 because
    // it is outside, cell 1 turns to 9, and cell 2 keeps 1 because it did not hold 5.
    Run("Logic.WaterSetType(0, 0, 7, 7, 5) Logic.ExchangeWaterType(4, 4, 11, 11, 5, 9)");
    EXPECT_EQ(lowRes.GetWaterType(0, 0), 5);
    EXPECT_EQ(lowRes.GetWaterType(1, 1), 9);
    EXPECT_EQ(lowRes.GetWaterType(2, 2), 1);
    // The first exchange finds the 7 set at the start of the test; the second covers only cell 0,
    // so cell (1, 1) is not touched.
    Run("Logic.ExchangeTerrainType(0, 0, 63, 63, 7, 8) Logic.ExchangeTerrainType(0, 0, 3, 3, 0, 4)");
    EXPECT_EQ(lowRes.GetTerrainType(2, 3), 8);
    EXPECT_EQ(lowRes.GetTerrainType(0, 0), 4);
    EXPECT_EQ(lowRes.GetTerrainType(1, 1), 1);
    Run("Logic.UpdateBlocking(0, 0, 63, 63)");
    // The size is in world units: 64 nodes span 63 steps of 100.
    EXPECT_EQ(Call("Logic.WorldGetSize()"), (Results{"6300", "6300"}));
}

TEST_F(LogicScriptTest, RectanglesAreSortedAndClampedPerAxis) {
    EScr::RegisterGlobalFunction(m_script, "Rect", &LuaFunc_Rect);
    // Each axis is sorted and limited to 0..63 by itself: x from -5 and 100 becomes 0 to 63 while
    // y from 3 and 1 becomes 1 to 3. A rectangle wholly outside shrinks to the nearest edge node
    // instead of becoming empty, and arguments that are no numbers read as 0.
    const std::vector<std::pair<std::string, Results>> cases = {
        {"10, 10, 2, 2", {"2", "2", "10", "10"}},
        {"2, 2, 10, 10", {"2", "2", "10", "10"}},
        {"-5, 3, 100, 1", {"0", "1", "63", "3"}},
        {"70, 80, 90, 75", {"63", "63", "63", "63"}},
        {"-9, -9, -3, -1", {"0", "0", "0", "0"}},
        {"'a', nil, 1e12, -1e12", {"0", "0", "63", "0"}},
    };
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(Call("Rect(" + args + ")"), expected) << args;
    // With unequal sides the limits differ, so a mix-up of the axes would show: x stops at 63 and
    // y at 31.
    m_world->NewMap(64, 32);
    EXPECT_EQ(Call("Rect(0, 0, 100, 100)"), (Results{"0", "0", "63", "31"}));
    Run("Logic.WaterSetAbsoluteHeight(0, 0, 100, 100, 10) Logic.WaterSetRelativeHeight(0, 0, 900, 900, 1)"
        " Logic.ExchangeTerrainType(0, 0, 900, 900, 0, 3) Logic.UpdateBlocking(-100, -100, 900, 900)");
    // The last cell of the new map, as 63 / 4 = 15 and 31 / 4 = 7; the exchange must reach it
    // although the rectangle ran far beyond.
    EXPECT_EQ(Landscape().GetTerrainLowRes().GetTerrainType(15, 7), 3);
}

TEST_F(LogicScriptTest, OutOfRangeNodesIndexesAndPlayersChangeNothing) {
    EngineTest::CLogCapture log;
    // Copies, not references, so they keep the state from before the calls.
    const std::vector<uint16_t> heights = Landscape().GetTerrainHiRes().GetNodes();
    const std::vector<uint32_t> cells = Landscape().GetTerrainLowRes().GetNodes();
    const uint32_t colour = Landscape().GetVertexColors().GetColor(0, 0);
    // Covers the first node past the edge on either axis, negative values and numbers beyond 32
    // bits. In the last pair the 64 keeps the node outside whatever 'x' is read as.
    for (const char* node : {"-1, 0", "0, -1", "64, 0", "0, 64", "-2147483648, 5", "1e12, 1e12", "'x', 64"}) {
        const std::string n = node;
        Run("Logic.SetTerrainNodeHeight(" + n + ", 999) Logic.SetTerrainNodeType(" + n +
            ", 9) Logic.SetTerrainVertexColor(" + n + ", 1, 2, 3)");
    }
    EXPECT_EQ(Landscape().GetTerrainHiRes().GetNodes(), heights);
    EXPECT_EQ(Landscape().GetTerrainLowRes().GetNodes(), cells);
    EXPECT_EQ(Landscape().GetVertexColors().GetColor(0, 0), colour);
    // Feedback states outside 0-6, messages outside 0-3 and absent players answer the defaults.
    const std::vector<std::pair<std::string, Results>> cases = {
        {"Logic.FeedbackGetLastGrievanceGameTimeMS(1, 1, 7)", {"0", "0"}},
        {"Logic.FeedbackGetLastGrievanceGameTimeMS(1, 1, -1)", {"0", "0"}},
        {"Logic.FeedbackGetLastGrievanceGameTimeMS(0, 1, 1)", {"0", "0"}},
        {"Logic.FeedbackGetLastMessageGameTimeMS(1, 4)", {"0", "0"}},
        {"Logic.FeedbackGetLastMessageGameTimeMS(1, -1)", {"0", "0"}},
        {"Logic.FeedbackGetLastMessageGameTimeMS(9, 0)", {"0", "0"}},
        {"Logic.FeedbackGetEntityTypeArrivalGameTimeMS(9, 1)", {"0"}},
        {"Logic.FeedbackGetLastRunningOutOfResourceMessageGameTimeMS(-3, 1)", {"0", "0", "0"}},
        {"Logic.IsMapPositionExplored(9, 100, 100)", {"0"}},
        {"Logic.IsMapPositionExplored(1, -100000, 1e30)", {"0"}},
    };
    // Even without data a function answers its usual number of results, so scripts can unpack
    // them: two for grievances and messages, three for a resource running out.
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(Call(call), expected) << call;
    Run("Logic.SetShareExplorationWithPlayerFlag(9, 1, 1) Logic.SetShareExplorationWithPlayerFlag(1, 99, 1)"
        " Logic.AddEntityToEntityDistanceCheck(0, 5, 10) Logic.RemoveEntityToEntityDistanceCheck(-1, 7)"
        " Logic.RemoveEntityToEntityDistanceCheckForMainID(12345)");
    // None of the pairs above names two existing entities, so no distance check may have been
    // stored.
    EXPECT_EQ(m_world->GetDistanceChecks().GetNumberOfWatched(), 0u);
    const std::string text = log.Text();
    // The search text leaves out the first letter so that it finds both "Error" and "error".
    EXPECT_EQ(text.find("rror"), std::string::npos) << text;
}

TEST_F(LogicScriptTest, FeedbackAndExploration) {
    const uint32_t type = TypeWithAccess(1);
    const uint32_t id = Create(type, 2, -1, {500.0f, 500.0f});
    EGL::CPlayerFeedbackHandler& feedback = *m_world->GetPlayers()->GetFeedbackHandler(2);
    // Set before the reports, which are stamped with the current turn. A turn is 100 ms, so turn
    // 42 reads as 4200; the generic message brings its own turn 40 and reads as 4000.
    m_world->GetGameTime().currentTurn = 42;
    feedback.ReportFeedback(id, EGL::Feedback::ReasonNoFood, EGL::Feedback::StateAngry);
    feedback.SetGenericMessage(EGL::Feedback::MessageAttacked, 40, id);
    feedback.ReportResourceRunningOut(3, {150.0f, 250.0f});
    // The arguments are player, reason and state, and the second result is the type of the
    // complaining entity, not its id. The message query below answers the id.
    EXPECT_EQ(Call("Logic.FeedbackGetLastGrievanceGameTimeMS(2, 4, 3)"), (Results{"4200", std::to_string(type)}));
    EXPECT_EQ(Call("Logic.FeedbackGetLastMessageGameTimeMS(2, 3)"), (Results{"4000", Id(id)}));
    EXPECT_EQ(Call("Logic.FeedbackGetLastRunningOutOfResourceMessageGameTimeMS(2, 3)"),
              (Results{"4200", "150", "250"}));
    // Resource 4 was never reported, so time and position are all 0.
    EXPECT_EQ(Call("Logic.FeedbackGetLastRunningOutOfResourceMessageGameTimeMS(2, 4)"), (Results{"0", "0", "0"}));

    Entity(id).SetExplorationRange(5.0f);
    Run("Logic.ActivateUpdateOfExplorationForAllPlayers() Logic.ForceFullExplorationUpdate()"
        " Logic.SetShareExplorationWithPlayerFlag(3, 2, 1)");
    // Exploration is worked out as turns pass, so the queries come only after some of them have
    // run.
    Ticks(12);
    EXPECT_EQ(One("Logic.IsMapPositionExplored(2, 500, 500)"), "1");
    // Player 3 owns nothing here and sees this spot only through the sharing with player 2; player
    // 4, without sharing, does not.
    EXPECT_EQ(One("Logic.IsMapPositionExplored(3, 520, 480)"), "1");
    EXPECT_EQ(One("Logic.IsMapPositionExplored(2, 5000, 5000)"), "0");
    EXPECT_EQ(One("Logic.IsMapPositionExplored(4, 500, 500)"), "0");
}

TEST_F(LogicScriptTest, TriggersReadTheCreatedEntityAndTheInRangePair) {
    // Replaces the recorder from SetUp, which would only note the events; the Lua functions
    // requested below run through this system.
    m_world->SetTriggerSystem(EScr::GetScriptTriggerSystem());
    const uint32_t type = TypeWithAccess(1);
    Run("function OnCreated() CreatedId = Event.GetEntityID() end\n"
        "function OnInRange() Watched, Other, Distance = Event.GetEntityID1(), Event.GetEntityID2(),"
        " Event.GetDistance() end\n"
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_ENTITY_CREATED, nil, 'OnCreated', 1)\n"
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY, nil, 'OnInRange', 1)\n"
        "First = Logic.CreateEntity(" + std::to_string(type) + ", 1000, 1000, 0, 1)\n"
        "Second = Logic.CreateEntity(" + std::to_string(type) + ", 1003, 1007, 0, 1)");
    // The trigger fires for both creations and overwrites the global each time, so the second id
    // remains.
    EXPECT_EQ(ScriptNumber(m_script, "CreatedId"), ScriptNumber(m_script, "Second"));
    // The offsets 3 and 7 give a distance of sqrt(58), about 7.6, which is within the 10 asked
    // for.
    Run("Logic.AddEntityToEntityDistanceCheck(First, Second, 10)");
    Ticks(10);
    EXPECT_EQ(ScriptNumber(m_script, "Watched"), ScriptNumber(m_script, "First"));
    EXPECT_EQ(ScriptNumber(m_script, "Other"), ScriptNumber(m_script, "Second"));
    EXPECT_EQ(ScriptNumber(m_script, "Distance"), 7.0);  // 7.6 truncated
    // Clears the global so that another firing would show; ScriptNumber answers -1 as long as it
    // stays nil.
    Run("Logic.RemoveEntityToEntityDistanceCheckForMainID(First) Distance = nil");
    Ticks(10);
    EXPECT_EQ(ScriptNumber(m_script, "Distance"), -1.0);
}

TEST_F(LogicScriptTest, NearbyTestKillsTheOthersOnlyWhereRegistered) {
    // The function is absent from a normal script state and appears only once the development list
    // is added to the Logic table.
    EXPECT_TRUE(EScr::DoString(m_script, "assert(Logic.DEBUG_TestNearbyEntityIterator == nil)"));
    EScr::RegisterLuaFunctionList(EGL::LogicDevelopmentList(), m_script, "Logic");
    const uint32_t building = TypeWithAccess(3);
    const uint32_t ornament = TypeWithAccess(6);
    // Around the centre one building stands 1000 away and another 3000 away, and an ornament only
    // 100 away. Only the nearer building may die: the far one is out of reach, the ornament has
    // another access category, and the centre spares itself.
    const uint32_t centre = Create(building, 1, -1, {2000.0f, 2000.0f});
    const uint32_t near = Create(building, 2, -1, {3000.0f, 2000.0f});
    const uint32_t far = Create(building, 2, -1, {5000.0f, 2000.0f});
    const uint32_t decoration = Create(ornament, 0, -1, {2100.0f, 2000.0f});
    Run("Logic.DEBUG_TestNearbyEntityIterator(" + Id(centre) + ") Logic.DEBUG_TestNearbyEntityIterator(0)");
    EXPECT_NE(EGL::GetEntityByID(centre), nullptr);
    EXPECT_EQ(EGL::GetEntityByID(near), nullptr);
    EXPECT_NE(EGL::GetEntityByID(far), nullptr);
    EXPECT_NE(EGL::GetEntityByID(decoration), nullptr);
}

// One script drives a world through many commands; the checksums per turn and
// the script's globals must come out the same every run.
class LogicScenarioTest : public LogicScriptTest {
protected:
    struct CRun {
        std::vector<uint32_t> checksums;
        std::string globals;
        bool operator==(const CRun&) const = default;
    };

    CRun Scenario() {
        CRun run;
        const std::string t = std::to_string(TypeWithAccess(1));
        // Each second the script adds an entity, so its list is never empty, and picks a victim
        // from it; the ids start at index 2, behind the count. Values also run out of range: nodes
        // from -8 to 71 on a map of 64, scripting indexes from -1 to 5, list limits below 1. The
        // random numbers come from Logic.GetRandom, so two runs can only match if that generator
        // starts the same way in each new world.
        Run("Log = {}\n"
            "function Note(...) for i = 1, select('#', ...) do table.insert(Log, tostring((select(i, ...)))) end end\n"
            "function OnSecond()\n"
            "  local id = Logic.CreateEntity(" + t + ", 100 + Logic.GetRandom(5000), 100 + Logic.GetRandom(5000),"
            " Logic.GetRandom(360), 1 + Logic.GetRandom(8))\n"
            "  Note(id, Logic.GetRandom(0), Logic.GetRandom(1))\n"
            "  local list = {Logic.GetEntities(" + t + ", 16)}\n"
            "  local victim = list[2 + Logic.GetRandom(list[1])]\n"
            "  Logic.HurtEntity(victim, Logic.GetRandom(150)) Logic.HealEntity(victim, 10)\n"
            "  Logic.SetEntityName(victim, 'N' .. Logic.GetRandom(4))\n"
            "  Logic.MoveEntity(victim, Logic.GetRandom(6000), Logic.GetRandom(6000))\n"
            "  if Logic.GetRandom(3) == 0 then Logic.SuspendEntity(victim) else Logic.ResumeEntity(victim) end\n"
            "  Logic.ChangeEntityPlayerID(victim, 1 + Logic.GetRandom(8))\n"
            "  Logic.WaterSetRelativeHeight(Logic.GetRandom(64), Logic.GetRandom(64), Logic.GetRandom(64),"
            " Logic.GetRandom(64), Logic.GetRandom(40000) - 20000)\n"
            "  Logic.SetTerrainNodeHeight(Logic.GetRandom(80) - 8, Logic.GetRandom(80) - 8, Logic.GetRandom(5000))\n"
            "  Logic.SetTerrainNodeType(Logic.GetRandom(80) - 8, Logic.GetRandom(80) - 8, Logic.GetRandom(5))\n"
            "  Logic.SetEntityScriptingValue(victim, Logic.GetRandom(7) - 1, Logic.GetRandom(100))\n"
            "  Note(Logic.GetEntityIDByName('N1'), Logic.GetEntityHealth(victim), Logic.GetEntitiesInArea(0, 3000,"
            " 3000, 2000, 5 + Logic.GetRandom(30)))\n"
            "  Note(Logic.GetPlayerEntities(1 + Logic.GetRandom(8), " + t + ", Logic.GetRandom(60) - 5))\n"
            "end\n"
            "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, 'OnSecond', 1)");
        // Ticks one turn at a time, not through Ticks, to take a checksum after each; the first
        // differing entry then tells the turn in which two runs parted.
        for (int turn = 0; turn < 120; ++turn) {
            m_world->Tick(nullptr);
            uint32_t checksum = 0;
            m_world->ComputeChecksum(checksum);
            run.checksums.push_back(checksum);
        }
        // Joins the log inside Lua so that one string carries everything noted during the run.
        Run("Globals = table.concat(Log, ',')");
        lua_getglobal(m_script, "Globals");
        run.globals = lua_tostring(m_script, -1);
        lua_pop(m_script, 1);
        return run;
    }
};

TEST_F(LogicScenarioTest, TheSameScriptGivesTheSameChecksumsAndGlobals) {
    // Needed before the scenario, as the recorder from SetUp would never call OnSecond.
    m_world->SetTriggerSystem(EScr::GetScriptTriggerSystem());
    const CRun first = Scenario();
    // Guards the comparison below: two runs in which the trigger never fired would have equal,
    // empty logs.
    EXPECT_GT(first.globals.size(), 100u);
    // Builds a new world and script state by hand within the test; the framework's own TearDown
    // later releases this second pair.
    TearDown();
    SetUp();
    // SetUp has attached the recorder again, so the script system must be set once more.
    m_world->SetTriggerSystem(EScr::GetScriptTriggerSystem());
    // The type counter was not reset, so this run works with type 2 where the first had type 1;
    // equal results also require that the type id leaves no trace in them.
    const CRun second = Scenario();
    EXPECT_EQ(first.checksums, second.checksums);
    EXPECT_EQ(first.globals, second.globals);
}

}  // namespace
