/*
 * Drives a hero through its coma and through talks with script characters, in freshly built
 * worlds. The coma tests strike the hero down, place other heroes around it, let turns pass and
 * read the gathered waking time from its behaviour. The talk tests link hero and character through
 * an attachment, either by hand or by a posted command, and count the calls that a Lua callback
 * notes in globals. Timing matters throughout: a turn is 100 ms, and a newcomer near the hero may
 * go unnoticed for up to ten turns.
 */
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/heroes/HeroBehavior.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/heroes/HeroWorld.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "script/LuaCompat.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

namespace HeroesTest {

namespace {

using GGL::CHeroBehavior;

// Distances count from here. Friends at 300 and enemies at 300 or 500 lie inside the resurrection
// radius of 800, so diplomacy decides the coma tests, not range.
constexpr EGL::C2DVector HeroAt{2000.0f, 2000.0f};

// Hurting the hero by exactly its health runs its dying list at once, so it is comatose on return
// without a turn passing.
EGL::CGLEEntity* ComatoseHero(CHeroWorld& w) {
    EGL::CGLEEntity* hero = w.Entity(w.Hero(HeroAt, 1));
    hero->Hurt(hero->GetHealth());
    return hero;
}

// All three signs must hold together, so a false result shows merely that one of them changed. The
// waking test therefore checks each on its own afterwards.
bool IsComatose(const EGL::CGLEEntity* hero) {
    return hero->GetTaskState() == CHeroBehavior::ComaState && hero->GetEntityState() == EGL::CGLEEntity::StateDead &&
           hero->GetHealth() == 0;
}

}  // namespace

TEST(HeroComa, FallsIntoAComaAndWakesOnlyWithFriendsAndNoEnemyNear) {
    // The hero belongs to player 1, so 1 is its own side, 2 is hostile and 3 neutral. The first
    // row shows that time alone does not wake it, the fourth that an enemy outweighs a friend.
    const struct {
        const char* name;
        int friendPlayer;  // 0: none
        int enemyPlayer;   // 0: none
        bool wakes;
    } cases[] = {
        {"alone", 0, 0, false},
        {"friend", 1, 0, true},
        {"neutral counts as a friend", 3, 0, true},
        {"friend and enemy", 1, 2, false},
        {"enemy", 0, 2, false},
    };
    for (const auto& c : cases) {
        CHeroWorld w;
        w.world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
        w.world.SetDiplomacy(1, 3, GGL::DiplomacyNeutral);
        EGL::CGLEEntity* hero = ComatoseHero(w);
        ASSERT_TRUE(IsComatose(hero)) << c.name;
        if (c.friendPlayer != 0)
            w.Hero({HeroAt.x + 300.0f, HeroAt.y}, c.friendPlayer);
        if (c.enemyPlayer != 0)
            w.Hero({HeroAt.x, HeroAt.y + 500.0f}, c.enemyPlayer);
        // 3000 ms of waking time, and up to ten turns until the first scan.
        w.world.Ticks(45);
        // Gathering takes 30 turns and the wait for a scan up to ten, so 40 of the 45 turns are
        // enough and a hero still down is not merely late.
        EXPECT_EQ(!IsComatose(hero), c.wakes) << c.name;
        if (c.wakes) {
            // Half of 601 is 300.5; the fraction is dropped, which leaves 300.
            EXPECT_EQ(hero->GetHealth(), 300) << "601 x 0.5";
            EXPECT_EQ(hero->GetEntityState(), EGL::CGLEEntity::StateDefault);
            EXPECT_NE(hero->GetTaskState(), CHeroBehavior::ComaState);
            // It stays awake: the dying list does not run again.
            w.world.Ticks(30);
            EXPECT_EQ(hero->GetHealth(), 300);
        }
    }
}

TEST(HeroComa, SlippageTakesGatheredTimeBackAndZeroSlippageKeepsIt) {
    for (int32_t slippage : {0, 1000}) {
        CHeroWorld w;
        // Replaces the 1000 set by the world's constructor before any turn runs.
        w.Rules().heroResurrectionSlippage = slippage;
        w.world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
        EGL::CGLEEntity* hero = ComatoseHero(w);
        auto* behavior = BehaviorOf<CHeroBehavior>(hero);
        w.Hero({HeroAt.x + 300.0f, HeroAt.y}, 1);
        // 25 turns gather at most 2500 of the 3000 ms, so the hero is still down when the enemy
        // arrives.
        w.world.Ticks(25);
        const int32_t gathered = behavior->resurrectionTimePassed;
        EXPECT_GT(gathered, 0);
        const uint32_t enemy = w.Hero({HeroAt.x, HeroAt.y + 300.0f}, 2);
        w.world.Ticks(10);
        const int32_t afterEnemy = behavior->resurrectionTimePassed;
        // With zero slippage the sum may still grow until the enemy is noticed, hence at least
        // rather than equal. With 1000 the loss within ten turns has to outweigh such growth.
        if (slippage == 0) {
            EXPECT_GE(afterEnemy, gathered);
        } else {
            EXPECT_LT(afterEnemy, gathered);
        }
        EXPECT_TRUE(IsComatose(hero));
        // The enemy goes; counting resumes from what is left.
        w.Entity(enemy)->Kill(false);
        // Ten turns to notice that the enemy is gone, and one more to gather time in.
        w.world.Ticks(11);
        EXPECT_GT(behavior->resurrectionTimePassed, afterEnemy);
    }
}

TEST(HeroComa, TheIdleEventDoesNotEndAComaAndTheComaSurvivesSaveAndLoad) {
    CHeroWorld w;
    EGL::CGLEEntity* hero = ComatoseHero(w);
    const uint32_t id = hero->GetID();
    QN::CEvent idle(GGL::UnitEvents::GoIdle);
    // The event goes straight to the hero, so an effect on the coma would show without a turn
    // passing.
    hero->DispatchEvent(idle);
    EXPECT_TRUE(IsComatose(hero));

    w.Hero({HeroAt.x + 300.0f, HeroAt.y}, 1);
    w.world.Ticks(20);
    auto* behavior = BehaviorOf<CHeroBehavior>(hero);
    const int32_t gathered = behavior->resurrectionTimePassed;
    const int32_t spawn = behavior->spawnTurn;
    EXPECT_GT(gathered, 0);
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    // Rules and lists are put back before the next turn, since the counting of the coma depends on
    // the resurrection values.
    w.SetRules();
    w.MakeTaskLists();
    // Pointers to the hero and its behaviour from before the load no longer hold; the id carries
    // over, so both are looked up again.
    hero = w.Entity(id);
    ASSERT_NE(hero, nullptr);
    behavior = BehaviorOf<CHeroBehavior>(hero);
    EXPECT_EQ(behavior->resurrectionTimePassed, gathered);
    EXPECT_EQ(behavior->spawnTurn, spawn);
    EXPECT_EQ(behavior->friendNear, true);
    EXPECT_TRUE(IsComatose(hero));
    EGL::CEventGetValueInt time(GGL::HeroEvents::ComaTime);
    hero->DispatchEvent(time);
    EXPECT_EQ(time.GetValue(), gathered);
    // Twenty turns add at most 2000 ms, short of 3000. The hero wakes here because the time
    // gathered before the save still counts.
    w.world.Ticks(20);
    EXPECT_FALSE(IsComatose(hero));
}

TEST(HeroComa, HeroAnswersItsKindAndSpawnTurn) {
    CHeroWorld w;
    // Turns pass before the hero is created so that its spawn turn differs from zero and cannot be
    // mistaken for an unset value.
    w.world.Ticks(7);
    EGL::CGLEEntity* hero = w.Entity(w.Hero(HeroAt));
    EGL::CEventGetValueBool isHero(GGL::KindQueries::IsHero);
    hero->DispatchEvent(isHero);
    EXPECT_TRUE(isHero.GetValue());
    EGL::CEventGetValueInt spawn(GGL::HeroEvents::SpawnTurn);
    hero->DispatchEvent(spawn);
    EXPECT_EQ(spawn.GetValue(), 7);
    EGL::CEventGetValueBool soldierIsHero(GGL::KindQueries::IsHero);
    w.Entity(w.Soldier(HeroAt))->DispatchEvent(soldierIsHero);
    EXPECT_FALSE(soldierIsHero.GetValue());
}

TEST(HeroTalk, TheCallbackNeedsAScriptCharacterWithinTheDistance) {
    // The limit is exclusive: with the rule at 300, a character at 299 is heard and one at 300 is
    // not. Script information 0 prevents the call even at 200.
    const struct {
        float distance;
        int32_t information;
        bool called;
    } cases[] = {{200.0f, 1, true}, {299.0f, 1, true}, {300.0f, 1, false}, {200.0f, 0, false}};
    for (const auto& c : cases) {
        CHeroWorld w;
        ASSERT_TRUE(EScr::DoString(w.world.Script(),
                                   "calls = 0\nfunction GameCallback_NPCInteraction(h, n) calls = calls + 1 "
                                   "hero = h npc = n end"));
        EGL::CGLEEntity* hero = w.Entity(w.Hero(HeroAt));
        EGL::CGLEEntity* npc = w.Entity(w.Soldier({HeroAt.x + c.distance, HeroAt.y}, 5));
        GGL::CDorvain::FromEntity(npc)->SetScriptInformation(c.information);
        // Attaching by hand and executing the interaction task directly skips the walk, so the
        // task sees exactly the distance of the row.
        EGL::AttachEntity(&hero->GetAttachable(), GGL::ATTACHMENT_HERO_NPC.GetFixedID(), npc->GetID(), 0, 0);
        EGL::CGLETaskArgs interact;
        interact.taskType = CHeroBehavior::InteractWithNPCTask;
        hero->ExecuteTask(interact);
        lua_getglobal(w.world.Script(), "calls");
        EXPECT_EQ(lua_tonumber(w.world.Script(), -1), c.called ? 1.0 : 0.0) << c.distance << " " << c.information;
        lua_pop(w.world.Script(), 1);
        // The character is let go either way.
        EXPECT_EQ(EGL::GetFirst(hero->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_HERO_NPC.GetFixedID()), 0u);
    }
}

TEST(HeroTalk, TheTalkCommandWalksToTheCharacterAndCallsTheScript) {
    CHeroWorld w;
    ASSERT_TRUE(EScr::DoString(w.world.Script(),
                               "calls = 0\nfunction GameCallback_NPCInteraction(h, n) calls = calls + 1 "
                               "hero = h npc = n end"));
    const uint32_t heroId = w.Hero(HeroAt);
    const uint32_t npcId = w.Soldier({HeroAt.x + 1500.0f, HeroAt.y}, 5);
    GGL::CDorvain::FromEntity(w.Entity(npcId))->SetScriptInformation(1);
    // Posts the order to the game logic with a sender, instead of handing it to the hero, so that
    // the check of who may command the hero takes part.
    const auto talk = [&](uint32_t hero, uint32_t npc, int sender) {
        EGL::CNetEvent2Entities command(0x11038);
        command.entityId1 = hero;
        command.entityId2 = npc;
        command.SetSender(sender);
        w.world.Logic().PostEvent(command);
    };
    // Another player's order, a character of id 0 or a stale one: no order.
    talk(heroId, npcId, 2);
    talk(heroId, 0, 1);
    talk(heroId, 77777, 1);
    EXPECT_EQ(EGL::GetFirst(w.Entity(heroId)->GetAttachable().LinksToEntities(),
                            GGL::ATTACHMENT_HERO_NPC.GetFixedID()), 0u);
    talk(heroId, npcId, 1);
    // Command and link are both in place once the post returns, before any turn has run.
    EXPECT_EQ(BehaviorOf<GGL::CBattleBehavior>(w.Entity(heroId))->GetCommand(), GGL::HeroEvent::CommandTalk);
    EXPECT_EQ(EGL::GetFirst(w.Entity(heroId)->GetAttachable().LinksToEntities(),
                            GGL::ATTACHMENT_HERO_NPC.GetFixedID()), npcId);
    // From 1500 away the hero has to cover more than 1200 to come within 300, and the script is
    // called after that walk.
    w.world.Ticks(60);
    lua_getglobal(w.world.Script(), "calls");
    EXPECT_EQ(lua_tonumber(w.world.Script(), -1), 1.0);
    lua_getglobal(w.world.Script(), "npc");
    EXPECT_EQ(lua_tonumber(w.world.Script(), -1), static_cast<double>(npcId));
    // Two globals were pushed, so two values are popped to leave the Lua stack level.
    lua_pop(w.world.Script(), 2);
    EXPECT_LT(w.Entity(heroId)->GetPosition().Distance(w.Entity(npcId)->GetPosition()), 300.0f);
}

}  // namespace HeroesTest
