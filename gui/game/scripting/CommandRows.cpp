// The rows that send player commands. Each builds one command event and hands
// it to the manager's PostCommand, the road a click in the 3D view takes:
// the command sink stamps the sender, and the logic carries out only what
// that player owns. Rows that name a player take it from the script as it
// is; a foreign or unknown one makes the logic drop the command.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/Manager.h"

#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/NetEvents.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GGUI::CommandRows {

namespace {

using namespace ScriptRows;

// One entity: 0x11008 and the many rows alike.
template <uint32_t EventId>
int EntityCommand(EScr::CLuaState* L) {
    // Enter hands back the manager, or null when there is none; then the row ends quietly without
    // reading its argument, and the script gets no error.
    if (CManager* manager = Enter()) {
        // The event id is a template argument, so each id yields its own function with the plain
        // signature that the row table's pointers need. A new row of this shape needs only a table
        // line.
        EGL::CNetEventEntityID command(EventId);
        command.entityId = EntityArg(L, 1);
        // The command is a local and dies when the row returns, so PostCommand must be finished
        // with it, or hold its own copy, by then.
        manager->PostCommand(command);
    }
    // The return value is the count of results for Lua. Command rows give 0 whether or not a
    // command went out, so a script can't tell the two cases apart.
    return 0;
}

// The controlled player alone.
template <uint32_t EventId>
int PlayerCommand(EScr::CLuaState*) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventPlayerID command(EventId);
        // The player comes from the manager and script arguments are ignored, so these rows act
        // for whichever player is controlled at the moment of the call.
        command.playerId = manager->GetControlledPlayer();
        manager->PostCommand(command);
    }
    return 0;
}

// The controlled player and a number from the script.
template <uint32_t EventId>
int ControlledPlayerValueCommand(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventIntegerAndPlayerID command(EventId);
        command.playerId = manager->GetControlledPlayer();
        // The number goes on as the script gave it, with no range check here.
        command.value = IntArg(L, 1);
        manager->PostCommand(command);
    }
    return 0;
}

// A category, then the player, both from the script.
template <uint32_t EventId>
int CategoryOfPlayerCommand(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventIntegerAndPlayerID command(EventId);
        // The script's order is category first, player second. A call with (7, 2) fills value with
        // 7 and playerId with 2; swapping the two indexes would still compile, as both are plain
        // integers.
        command.playerId = IntArg(L, 2);
        command.value = IntArg(L, 1);
        manager->PostCommand(command);
    }
    return 0;
}

// An entity and a number.
template <uint32_t EventId>
int EntityValueCommand(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventEntityIDAndInteger command(EventId);
        command.entityId = EntityArg(L, 1);
        // Argument 1 is the entity and argument 2 the number, which is passed on unchecked. No
        // player is set, since this event type is filled with the entity and the number only.
        command.value = IntArg(L, 2);
        manager->PostCommand(command);
    }
    return 0;
}

// Sends 0x11004 for the entity in argument 1, with the controlled player as buyer. Unlike
// SellBuilding and BuyLeader, it doesn't ask the logic about the entity first.
int BuySerf(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventEntityIDAndPlayerID command(0x11004);
        command.playerId = manager->GetControlledPlayer();
        command.entityId = EntityArg(L, 1);
        manager->PostCommand(command);
    }
    return 0;
}

// Whether the logic calls the entity a finished building (no construction site).
bool IsFinishedBuilding(const CManager& manager, uint32_t id) {
    GGL::IGLGUIInterface* logic = manager.GetGuiInterface();
    // Without a logic interface the answer is false, so the callers send nothing rather than reach
    // through a null pointer.
    return logic && logic->IsBuilding(id);
}

// Posts 0x11006 for the controlled player, but only after the logic has confirmed the entity as a
// finished building; for anything else the row ends without a command.
int SellBuilding(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const uint32_t building = EntityArg(L, 1);
    // The manager test must stand first: the helper takes a reference, and the short circuit keeps
    // a null manager from being dereferenced.
    if (!manager || !IsFinishedBuilding(*manager, building))
        return 0;
    EGL::CNetEventEntityIDAndPlayerID command(0x11006);
    command.playerId = manager->GetControlledPlayer();
    command.entityId = building;
    manager->PostCommand(command);
    return 0;
}

// Takes the building and an upgrade category. It makes the same finished-building check as
// SellBuilding, but its event is given no player.
int BuyLeader(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const uint32_t building = EntityArg(L, 1);
    if (!manager || !IsFinishedBuilding(*manager, building))
        return 0;
    GGL::CNetEventEntityIDAndUpgradeCategory command(0x1100B);
    command.entityId = building;
    // EntityArg reads the category too, although that is no entity id; the field is filled from
    // the same helper as the building.
    command.upgradeCategory = EntityArg(L, 2);
    manager->PostCommand(command);
    return 0;
}

// Takes a leader, not a building: argument 1 must be an entity the logic calls a leader, otherwise
// nothing is posted.
int BuySoldier(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const uint32_t leader = EntityArg(L, 1);
    // Folds a missing manager and a missing logic interface into one null, so the single test
    // below covers both. Past that test the manager is known to be set as well.
    GGL::IGLGUIInterface* logic = manager ? manager->GetGuiInterface() : nullptr;
    if (!logic || !logic->IsLeader(leader))
        return 0;
    EGL::CNetEventEntityID command(0x1100C);
    command.entityId = leader;
    manager->PostCommand(command);
    return 0;
}

// Player, good type and number all come from the script, in that order. The controlled player is
// not consulted, in contrast to SellBuilding.
int SellLorry(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventPlayerIDGoodTypeAndInteger command(0x11016);
        command.playerId = IntArg(L, 1);
        command.goodType = EntityArg(L, 2);
        command.value = IntArg(L, 3);
        manager->PostCommand(command);
    }
    return 0;
}

// Argument 1 is the entity and argument 2 the technology, the reverse of the order in the event
// type's name. The matching CancelResearch row needs the entity alone.
int StartResearch(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        GGL::CNetEventTechnologyAndEntityID command(0x1101A);
        command.entityId = EntityArg(L, 1);
        command.technologyType = EntityArg(L, 2);
        manager->PostCommand(command);
    }
    return 0;
}

// Reads the market, the resource to sell, the resource to buy and the amount to buy. No amount to
// sell is sent. The CancelTransaction row takes just one entity.
int StartTransaction(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        GGL::CNetEventTransaction command(0x1101C);
        command.marketId = EntityArg(L, 1);
        command.sellResource = EntityArg(L, 2);
        command.buyResource = EntityArg(L, 3);
        // The amount is read as a float, so a fraction from the script is not cut to a whole
        // number at this point.
        command.buyAmount = FloatArg(L, 4);
        manager->PostCommand(command);
    }
    return 0;
}

// Argument 1 is the player and argument 2 the number that goes with it; both reach the event as
// they are.
int PayTribute(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventPlayerIDAndInteger command(0x11026);
        command.playerId = IntArg(L, 1);
        command.value = IntArg(L, 2);
        manager->PostCommand(command);
    }
    return 0;
}

// The two players keep the script's order in playerId1 and playerId2, and the third argument is
// the state. A call with (1, 2, 3) asks for state 3 between players 1 and 2.
int SetDiplomacyState(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEvent2PlayerIDsAndInteger command(0x11027);
        command.playerId1 = IntArg(L, 1);
        command.playerId2 = IntArg(L, 2);
        command.value = IntArg(L, 3);
        manager->PostCommand(command);
    }
    return 0;
}

// Sends an entity together with a target position; x and y are floats taken from arguments 2 and 3
// without a check against the map's bounds.
int SendHawk(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventEntityAndPos command(0x1102C);
        command.entityId = EntityArg(L, 1);
        command.x = FloatArg(L, 2);
        command.y = FloatArg(L, 3);
        manager->PostCommand(command);
    }
    return 0;
}

// BuyHero(a, b, c): the player a buys a hero of type b at the entity c.
int BuyHero(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        EGL::CNetEventEntityIDAndPlayerIDAndEntityType command(0x1103C);
        command.playerId = IntArg(L, 1);
        command.entityId = EntityArg(L, 3);
        // Arguments 2 and 3 cross over against the order of the assignments: BuyHero(1, 50, 900)
        // gives playerId 1, entityType 50 and entityId 900.
        command.entityType = EntityArg(L, 2);
        manager->PostCommand(command);
    }
    return 0;
}

// BuyMerchantOffer(building, player, offer): offers are counted from 1 by the scripts, from 0 by the logic.
int BuyMerchantOffer(EScr::CLuaState* L) {
    if (CManager* manager = Enter()) {
        GGL::CNetEventEntityIDPlayerIDAndInteger command(0x11042);
        command.playerId = IntArg(L, 2);
        command.entityId = EntityArg(L, 1);
        // Offer 1 becomes 0 and offer 3 becomes 2. The subtraction is done unsigned because it
        // then wraps instead of overflowing a signed number, which would be undefined; an argument
        // of 0 arrives as -1.
        command.value = static_cast<int32_t>(static_cast<uint32_t>(IntArg(L, 3)) - 1u);
        manager->PostCommand(command);
    }
    return 0;
}

// Posts 0x1104B for the entity in argument 1. Only the id 0 is turned away here; whether the
// entity is a scout is not asked.
int ScoutPointToResources(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const uint32_t scout = EntityArg(L, 1);
    if (manager && scout != 0) {
        EGL::CNetEventEntityID command(0x1104B);
        command.entityId = scout;
        manager->PostCommand(command);
    }
    return 0;
}

}  // namespace

}  // namespace GGUI::CommandRows

namespace GGUI {

// Adds this file's rows to the list that head points to. The array is built on the first call
// only, so a later call, even with another head, would add nothing.
void AddCommandRows(EScr::CLuaFunctionEntry*& head) {
    using namespace CommandRows;
    const char* const gui = ScriptRows::GuiTable;
    // The rows must be static: the list links the entries themselves, and they have to outlive
    // this function. Each row takes head by reference, so the order of the lines decides the order
    // in the list.
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "BuySerf", &BuySerf},
        {head, gui, "SellSerf", &PlayerCommand<0x11005>},
        {head, gui, "SellBuilding", &SellBuilding},
        {head, gui, "UpgradeSingleBuilding", &EntityCommand<0x11008>},
        {head, gui, "UpgradeBuildingCategory", &CategoryOfPlayerCommand<0x11009>},
        {head, gui, "UpgradeDorvainCategory", &CategoryOfPlayerCommand<0x1100A>},
        {head, gui, "BuyLeader", &BuyLeader},
        {head, gui, "BuySoldier", &BuySoldier},
        {head, gui, "LevyTax", &PlayerCommand<0x1100D>},
        {head, gui, "SetTaxLevel", &ControlledPlayerValueCommand<0x1100E>},
        {head, gui, "ExpelDorvain", &EntityCommand<0x1100F>},
        {head, gui, "BlessDorvain", &EntityCommand<0x11010>},
        {head, gui, "ForceDorvainToWork", &EntityCommand<0x11011>},
        {head, gui, "LeaderGetOneSoldier", &EntityCommand<0x11013>},
        {head, gui, "LeaderReleaseOneSoldier", &EntityCommand<0x11014>},
        {head, gui, "LeaderChangeFormationType", &EntityValueCommand<0x11015>},
        {head, gui, "SellLorry", &SellLorry},
        {head, gui, "StartResearch", &StartResearch},
        {head, gui, "CancelResearch", &EntityCommand<0x1101B>},
        {head, gui, "StartTransaction", &StartTransaction},
        {head, gui, "CancelTransaction", &EntityCommand<0x1101D>},
        {head, gui, "CancelBuildingUpgrade", &EntityCommand<0x1101E>},
        {head, gui, "DorvainStand", &EntityCommand<0x11021>},
        {head, gui, "DorvainAggressive", &EntityCommand<0x11022>},
        {head, gui, "DorvainDefend", &EntityCommand<0x11023>},
        {head, gui, "PayTribute", &PayTribute},
        {head, gui, "SetDiplomacyState", &SetDiplomacyState},
        {head, gui, "SetCurrentMaxNumWorkersInBuilding", &EntityValueCommand<0x11028>},
        {head, gui, "EnterSerfAlarmMode", &PlayerCommand<0x1102A>},
        {head, gui, "QuitSerfAlarmMode", &PlayerCommand<0x1102B>},
        {head, gui, "SendHawk", &SendHawk},
        {head, gui, "ChangeToSerf", &EntityCommand<0x1102D>},
        {head, gui, "ChangeToBattleSerf", &EntityCommand<0x1102E>},
        {head, gui, "EnterWorkerAlarmMode", &PlayerCommand<0x11030>},
        {head, gui, "QuitWorkerAlarmMode", &PlayerCommand<0x11031>},
        {head, gui, "DorvainCamouflage", &EntityCommand<0x11032>},
        {head, gui, "ToggleOvertimeAtBuilding", &EntityCommand<0x11033>},
        {head, gui, "BuyCannon", &EntityValueCommand<0x11034>},
        {head, gui, "DorvainSummon", &EntityCommand<0x11035>},
        {head, gui, "SetWeather", &ControlledPlayerValueCommand<0x11036>},
        {head, gui, "BlessByBlessCategory", &ControlledPlayerValueCommand<0x11037>},
        {head, gui, "DorvainAffectUnitsInArea", &EntityCommand<0x11039>},
        {head, gui, "DorvainCircularAttack", &EntityCommand<0x1103A>},
        {head, gui, "BuyHero", &BuyHero},
        {head, gui, "DorvainInflictFear", &EntityCommand<0x1103E>},
        {head, gui, "ActivateAutoFillAtBarracks", &EntityCommand<0x11040>},
        {head, gui, "DeactivateAutoFillAtBarracks", &EntityCommand<0x11041>},
        {head, gui, "BuyMerchantOffer", &BuyMerchantOffer},
        {head, gui, "DorvainMotivateWorkers", &EntityCommand<0x11047>},
        {head, gui, "ScoutPointToResources", &ScoutPointToResources},
    };
    (void)rows;
}

}  // namespace GGUI
