#pragma once

#include "core/Event.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <memory>

namespace EGL {
class CNetEventEntityID;
class CNetEventEntityIDAndInteger;
class CNetEventEntityAndPos;
class CNetEventEntityAndPosArray;
class CNetEvent2Entities;
class CNetEventEntityIDAndPlayerID;
class CNetEventEntityIDAndPlayerIDAndEntityType;
class CNetEventIntegerAndPlayerID;
class CNetEventPlayerIDAndInteger;
class CNetEventPlayerID;
class CNetEvent2PlayerIDsAndInteger;
}

namespace GGL {

class CGLGameLogic;
class CNetEventBuildingCreator;
class CNetEventCannonCreator;
class CNetEventTechnologyAndEntityID;
class CNetEventEntityIDAndUpgradeCategory;
class CNetEventExtractResource;
class CNetEventTransaction;
class CNetEventPlayerResourceDonation;
class CNetEventEntityIDPlayerIDAndInteger;

// What the player-command handlers need of the buildings and serfs (placing,
// selling, upgrading, research, workers, overtime, serf work, expelling).
// The game entities install theirs before main; where none is installed (the
// game logic without its entities, in tests) those commands change nothing.
// `fromCommand` is false on the trusted path of scripts.
class ICommandEntityServices {
public:
    virtual ~ICommandEntityServices() = default;
    // Takes every command the handlers leave to the entities (ids 0x11003,
    // 0x11005-0x1100A, 0x1100F, 0x11013, 0x11017-0x1101B, 0x1101E, 0x11028,
    // 0x11033).
    virtual void HandleCommand(const QN::CEvent& command, bool fromCommand) = 0;
    // The world position units approach the entity at, when it is a building; false otherwise.
    virtual bool GetApproachPosition(uint32_t entityId, EGL::C2DVector& position) = 0;
};

// Installs the entities' services (not owned; null: none).
void SetCommandEntityServices(ICommandEntityServices* services);
// The installed services; null when none are.
ICommandEntityServices* GetCommandEntityServices();

// The player-command handlers of the game logic, one per command id; the
// logic registers them in its handler table.
class CCommandHandlers {
public:
    explicit CCommandHandlers(CGLGameLogic& logic) : m_logic(logic) {}

    // Adds one handler per command id (none for 0x11016 and 0x11029).
    void Register();
    // While true, the commands run on the trusted path of scripts.
    void SetTrusted(bool trusted) { m_trusted = trusted; }

private:
    void Move(EGL::CNetEventEntityAndPosArray* command);
    void Patrol(EGL::CNetEventEntityAndPosArray* command);
    void AttackMove(EGL::CNetEventEntityAndPos* command);
    void Attack(EGL::CNetEvent2Entities* command);
    void Guard(EGL::CNetEvent2Entities* command);
    void Stance(EGL::CNetEventEntityID* command);
    void BuySerf(EGL::CNetEventEntityIDAndPlayerID* command);
    void LevyTax(EGL::CNetEventPlayerID* command);
    void SetTaxLevel(EGL::CNetEventIntegerAndPlayerID* command);
    void PlainToEntity(EGL::CNetEventEntityID* command);
    void AbilityToEntity(EGL::CNetEventEntityID* command);
    void AbilityAtPosition(EGL::CNetEventEntityAndPos* command);
    void AbilityOnTarget(EGL::CNetEvent2Entities* command);
    void UnitOnTarget(EGL::CNetEvent2Entities* command);
    void UnitAtPosition(EGL::CNetEventEntityAndPos* command);
    void BuyLeader(CNetEventEntityIDAndUpgradeCategory* command);
    void BuySoldier(EGL::CNetEventEntityID* command);
    void ReleaseSoldier(EGL::CNetEventEntityID* command);
    void ChangeFormation(EGL::CNetEventEntityIDAndInteger* command);
    void BuyCannon(EGL::CNetEventEntityIDAndInteger* command);
    void PlaceCannon(CNetEventCannonCreator* command);
    void Transaction(CNetEventTransaction* command);
    void PayTribute(EGL::CNetEventPlayerIDAndInteger* command);
    void SetDiplomacy(EGL::CNetEvent2PlayerIDsAndInteger* command);
    void WorkerAlarm(EGL::CNetEventPlayerID* command);
    void SerfAlarm(EGL::CNetEventPlayerID* command);
    void SetWeather(EGL::CNetEventIntegerAndPlayerID* command);
    void Bless(EGL::CNetEventIntegerAndPlayerID* command);
    void Donate(CNetEventPlayerResourceDonation* command);
    void BuyHero(EGL::CNetEventEntityIDAndPlayerIDAndEntityType* command);
    void BuyMerchantOffer(CNetEventEntityIDPlayerIDAndInteger* command);
    void Steal(EGL::CNetEvent2Entities* command);
    void ToEntities(QN::CEvent* command);

    template <uint32_t Id, class Payload>
    void Add(void (CCommandHandlers::*method)(Payload*));

    CGLGameLogic& m_logic;
    bool m_trusted = false;
};

}  // namespace GGL
