/*
 * Decides whether a player's command may be carried out, without changing the game.
 * IsCommandAllowed first ties the command's id to its class, then checks the sender, the player
 * and entities it names, its coordinates and finally its values. The order matters, because later
 * steps cast the event on the strength of the class check. The first failed step logs its reason
 * and refuses the command. The helpers also answer no when the game tables they need are not
 * there.
 */
#include "logic/interfaces/CommandCheck.h"

#include "core/Log.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/TechnologyTables.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <cmath>
#include <vector>

namespace GGL {

namespace {

// Returns false in every case, so a check can log and refuse in one return statement.
bool Refuse(const QN::CEvent& command, int32_t sender, const char* reason) {
    QN::Log("Command 0x%05X of player %d dropped: %s.\n", command.GetEventType(), sender, reason);
    return false;
}

// An id without an entity counts as not owned, so commands naming something that is already gone
// are refused as well.
bool IsOwnEntity(uint32_t id, int32_t sender) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByIDChecked(id);
    return entity && entity->GetPlayer() == sender;
}

// Type 0 means no type and is turned down before the lookup.
bool IsEntityType(uint32_t type) {
    return type != 0 && EGL::GetEntityTypeProps(type) != nullptr;
}

// If the hero category has no id (0), no type passes as a hero.
bool IsHeroType(uint32_t type) {
    const EGL::CGLEEntityProps* props = type != 0 ? EGL::GetEntityTypeProps(type) : nullptr;
    return props && CategoryHero.GetID() != 0 && props->IsInCategory(CategoryHero.GetID());
}

// Without the game logic or its technology table every technology is refused.
bool IsTechnology(uint32_t technology) {
    const CGLGameLogic* logic = GetGameLogic();
    const CTechnologyTable* table = logic ? logic->GetTechnologies() : nullptr;
    return technology != 0 && table && table->Get(technology) != nullptr;
}

// A good is traded when the trade table in the logic properties has a record for it. Good 0 is
// refused before the search.
bool IsTradeResource(uint32_t good) {
    const CLogicProperties* rules = GetLogicProperties();
    if (good == 0 || !rules)
        return false;
    for (const CLogicProperties::STradeResource& record : rules->tradeResources)
        if (record.resourceType == good)
            return true;
    return false;
}

// The level is an index into taxationLevels: with 5 entries, 0 to 4 pass. The sign is tested
// before the cast to size_t, which would turn -1 into a huge number.
bool IsTaxLevel(int32_t level) {
    const CLogicProperties* rules = GetLogicProperties();
    return rules && level >= 0 && static_cast<size_t>(level) < rules->taxationLevels.size();
}

// The players the payload names as acting; -1 where the class names none.
int32_t PayloadPlayer(const QN::CEvent& command) {
    // Switching on the class id is what makes each cast below valid. A new command class with a
    // player in it needs a case here, or its player is not compared with the sender.
    switch (command.GetClassIdentifier()) {
    case EGL::CNetEventPlayerID::ClassId:
        return static_cast<const EGL::CNetEventPlayerID&>(command).playerId;
    case EGL::CNetEventIntegerAndPlayerID::ClassId:
        return static_cast<const EGL::CNetEventIntegerAndPlayerID&>(command).playerId;
    case EGL::CNetEventPlayerIDAndInteger::ClassId:
        return static_cast<const EGL::CNetEventPlayerIDAndInteger&>(command).playerId;
    case EGL::CNetEventPlayerIDGoodTypeAndInteger::ClassId:
        return static_cast<const EGL::CNetEventPlayerIDGoodTypeAndInteger&>(command).playerId;
    case EGL::CNetEventEntityIDAndPlayerID::ClassId:
        return static_cast<const EGL::CNetEventEntityIDAndPlayerID&>(command).playerId;
    case EGL::CNetEventEntityIDAndPlayerIDAndEntityType::ClassId:
        return static_cast<const EGL::CNetEventEntityIDAndPlayerIDAndEntityType&>(command).playerId;
    case CNetEventEntityIDPlayerIDAndInteger::ClassId:
        return static_cast<const CNetEventEntityIDPlayerIDAndInteger&>(command).playerId;
    case CNetEventBuildingCreator::ClassId:
        return static_cast<const CNetEventBuildingCreator&>(command).playerId;
    case EGL::CNetEvent2PlayerIDsAndInteger::ClassId:
        // Only the first player has to be the sender; the second is the other party and is not
        // checked here. The donation below works the same way.
        return static_cast<const EGL::CNetEvent2PlayerIDsAndInteger&>(command).playerId1;
    case CNetEventPlayerResourceDonation::ClassId:
        return static_cast<const CNetEventPlayerResourceDonation&>(command).playerId1;
    default:
        return -1;
    }
}

// Commands whose second entity must be the sender's too: the site a serf
// builds, the building it repairs, the building a thief brings goods home to.
bool SecondEntityIsOwn(uint32_t id) {
    // An id added here must belong to the class CNetEvent2Entities, because IsCommandAllowed casts
    // to it when this returns true.
    return id == 0x11017 || id == 0x11018 || id == 0x11044;
}

// Accepts 1 up to and including MaxCommandPositions places.
bool CheckPositions(const QN::CEvent& command, int32_t sender, size_t count) {
    if (count == 0)
        return Refuse(command, sender, "no position");
    if (count > MaxCommandPositions)
        return Refuse(command, sender, "too many positions");
    return true;
}

bool CheckSerfs(const QN::CEvent& command, int32_t sender, const std::vector<uint32_t>& serfs) {
    if (serfs.empty())
        return Refuse(command, sender, "no serf");
    // The size is tested before the loop, so an overlong list is refused without looking up its
    // entities.
    if (serfs.size() > MaxCommandSerfs)
        return Refuse(command, sender, "too many serfs");
    // One serf that is missing or not the sender's refuses the whole command, not just that serf.
    for (uint32_t serf : serfs)
        if (!IsOwnEntity(serf, sender))
            return Refuse(command, sender, "a serf of another player");
    return true;
}

// A sniper's or shuriken thrower's target: the GUI offers only enemies, and
// the ability itself would strike anyone, so a peer may name nothing else.
bool IsHostileTarget(uint32_t target, int32_t sender) {
    // A missing target and one of player 0 are both refused, the latter before the two players'
    // relation is asked for.
    const EGL::CGLEEntity* entity = EGL::GetEntityByIDChecked(target);
    return entity && entity->GetPlayer() != 0 && ArePlayersHostile(sender, entity->GetPlayer());
}

bool IsFinite(const EGL::C2DVector& position) {
    return std::isfinite(position.x) && std::isfinite(position.y);
}

// A NaN or infinite place would reach cell lookups as an undefined integer.
bool HasFinitePlaces(const QN::CEvent& command) {
    switch (command.GetClassIdentifier()) {
    case EGL::CNetEventEntityAndPos::ClassId: {
        const auto& event = static_cast<const EGL::CNetEventEntityAndPos&>(command);
        return std::isfinite(event.x) && std::isfinite(event.y);
    }
    case EGL::CNetEventEntityAndPosArray::ClassId: {
        const auto& event = static_cast<const EGL::CNetEventEntityAndPosArray&>(command);
        // An empty list passes here; CheckPositions refuses it later for the commands it covers.
        for (const EGL::C2DVector& position : event.positions)
            if (!IsFinite(position))
                return false;
        // Only NaN is refused for this orientation, while the two creator commands below require a
        // finite one.
        return !std::isnan(event.orientation);
    }
    case CNetEventBuildingCreator::ClassId: {
        const auto& event = static_cast<const CNetEventBuildingCreator&>(command);
        return IsFinite(event.position) && std::isfinite(event.orientation);
    }
    case CNetEventCannonCreator::ClassId: {
        const auto& event = static_cast<const CNetEventCannonCreator&>(command);
        return IsFinite(event.position) && std::isfinite(event.orientation);
    }
    // Classes not listed pass, so a new command that carries coordinates needs its own case.
    default:
        return true;
    }
}

// The bounds and types of the payload.
bool CheckValues(const QN::CEvent& command, int32_t sender) {
    // The casts below go by event id, not by class. They hold only because IsCommandAllowed has
    // already matched the class to the id, so this must run after that check.
    switch (command.GetEventType()) {
    case 0x11002:
    case 0x11025:
        return CheckPositions(command, sender,
                              static_cast<const EGL::CNetEventEntityAndPosArray&>(command).positions.size());
    case 0x11003:
        return CheckSerfs(command, sender, static_cast<const CNetEventBuildingCreator&>(command).serfs);
    // The value is an index of a tax level, and its upper bound comes from the loaded properties.
    case 0x1100E:
        if (!IsTaxLevel(static_cast<const EGL::CNetEventIntegerAndPlayerID&>(command).value))
            return Refuse(command, sender, "no such tax level");
        return true;
    case 0x1101A:
        if (!IsTechnology(static_cast<const CNetEventTechnologyAndEntityID&>(command).technologyType))
            return Refuse(command, sender, "no such technology");
        return true;
    case 0x1101C: {
        const auto& trade = static_cast<const CNetEventTransaction&>(command);
        // The finite test is needed because NaN fails both comparisons and would slip through
        // them. Both ends are excluded: the amount must be above 0 and below MaxTransactionAmount.
        if (!std::isfinite(trade.buyAmount) || trade.buyAmount <= 0.0f || trade.buyAmount >= MaxTransactionAmount)
            return Refuse(command, sender, "amount out of range");
        // Both sides of the trade must be in the trade table, so neither the good given nor the
        // good received can be 0.
        if (!IsTradeResource(trade.sellResource) || !IsTradeResource(trade.buyResource))
            return Refuse(command, sender, "a good that is not traded");
        return true;
    }
    case 0x1102F: {
        const auto& cannon = static_cast<const CNetEventCannonCreator&>(command);
        // Foundation and cannon are separate entity types, and one unknown type is enough to
        // refuse the command.
        if (!IsEntityType(cannon.foundationType) || !IsEntityType(cannon.cannonType))
            return Refuse(command, sender, "no such entity type");
        return true;
    }
    case 0x11034:
        // The entity type travels as a signed integer and is turned back to unsigned for the
        // lookup.
        if (!IsEntityType(static_cast<uint32_t>(static_cast<const EGL::CNetEventEntityIDAndInteger&>(command).value)))
            return Refuse(command, sender, "no such entity type");
        return true;
    case 0x1103B:
        // The amount is signed, so negative numbers have to be refused along with 0.
        if (static_cast<const CNetEventPlayerResourceDonation&>(command).resourceAmount <= 0)
            return Refuse(command, sender, "amount not above 0");
        return true;
    case 0x11049:
    case 0x1104C:
        // Here the second entity is the target. The first, the one that acts, has already passed
        // the ownership check.
        if (!IsHostileTarget(static_cast<const EGL::CNetEvent2Entities&>(command).entityId2, sender))
            return Refuse(command, sender, "a target that is not hostile");
        return true;
    case 0x1103C:
        // Only the type is judged here; the player and the entity in the same payload were checked
        // earlier.
        if (!IsHeroType(static_cast<const EGL::CNetEventEntityIDAndPlayerIDAndEntityType&>(command).entityType))
            return Refuse(command, sender, "not a hero type");
        return true;
    // The other commands have no value limits here and rest on the earlier checks alone.
    default:
        return true;
    }
}

}  // namespace

// Gives the entity that carries out the command, or 0 when the class names none. It tests the
// class itself, so it can be called before any other check. A new class needs a case here, or
// IsCommandAllowed skips the ownership test for it.
uint32_t ActingEntity(const QN::CEvent& command) {
    switch (command.GetClassIdentifier()) {
    case EGL::CNetEventEntityID::ClassId:
        return static_cast<const EGL::CNetEventEntityID&>(command).entityId;
    case EGL::CNetEventEntityIDAndInteger::ClassId:
        return static_cast<const EGL::CNetEventEntityIDAndInteger&>(command).entityId;
    case EGL::CNetEventEntityAndPos::ClassId:
        return static_cast<const EGL::CNetEventEntityAndPos&>(command).entityId;
    case EGL::CNetEventEntityAndPosArray::ClassId:
        return static_cast<const EGL::CNetEventEntityAndPosArray&>(command).entityId;
    case EGL::CNetEvent2Entities::ClassId:
        // The first entity acts; the second is its target or destination and is judged separately
        // in IsCommandAllowed.
        return static_cast<const EGL::CNetEvent2Entities&>(command).entityId1;
    case CNetEventCannonCreator::ClassId:
        return static_cast<const CNetEventCannonCreator&>(command).entityId;
    case CNetEventTechnologyAndEntityID::ClassId:
        return static_cast<const CNetEventTechnologyAndEntityID&>(command).entityId;
    case CNetEventEntityIDAndUpgradeCategory::ClassId:
        return static_cast<const CNetEventEntityIDAndUpgradeCategory&>(command).entityId;
    case CNetEventExtractResource::ClassId:
        // The serf does the work, so it is the serf that must belong to the sender.
        return static_cast<const CNetEventExtractResource&>(command).serfId;
    case CNetEventTransaction::ClassId:
        return static_cast<const CNetEventTransaction&>(command).marketId;
    case EGL::CNetEventEntityIDAndPlayerID::ClassId:
        // Selling, upgrading a category, buying a serf: the player's own building (0: none named).
        return static_cast<const EGL::CNetEventEntityIDAndPlayerID&>(command).entityId;
    case EGL::CNetEventEntityIDAndPlayerIDAndEntityType::ClassId:
        return static_cast<const EGL::CNetEventEntityIDAndPlayerIDAndEntityType&>(command).entityId;
    default:
        return 0;  // the merchant building of an offer may be anybody's
    }
}

bool IsCommandAllowed(const QN::CEvent& command, int32_t sender) {
    const uint32_t id = command.GetEventType();
    const uint32_t classId = GetCommandClassId(id);
    // Class 0 means the id is not a known command.
    if (classId == 0)
        return Refuse(command, sender, "no such command");
    // Everything after this depends on the match, since a payload of another class would be read
    // through the wrong type.
    if (command.GetClassIdentifier() != classId)
        return Refuse(command, sender, "the class does not match the id");
    // Player numbers run from 1 to 8. This comes before the ownership tests, so entities of player
    // 0 can never count as the sender's own.
    if (sender < 1 || sender > 8)
        return Refuse(command, sender, "no sender");
    const int32_t player = PayloadPlayer(command);
    // The value -1 means that the class names no player, and then the sender alone counts.
    if (player != -1 && player != sender)
        return Refuse(command, sender, "it names another player");
    // Id 0 names nobody (buying a serf or a hero with it uses the first headquarters).
    const uint32_t actor = ActingEntity(command);
    if (actor != 0 && !IsOwnEntity(actor, sender))
        return Refuse(command, sender, "an entity of another player");
    // Unlike the acting entity, the second one gets no exception for id 0: it has to exist and
    // belong to the sender.
    if (SecondEntityIsOwn(id) && !IsOwnEntity(static_cast<const EGL::CNetEvent2Entities&>(command).entityId2, sender))
        return Refuse(command, sender, "a building of another player");
    // This stands apart from the value checks because it goes by class, and so covers every
    // command that shares one of the listed classes.
    if (!HasFinitePlaces(command))
        return Refuse(command, sender, "a place that is not a number");
    return CheckValues(command, sender);
}

}  // namespace GGL
