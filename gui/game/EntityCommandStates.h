#pragma once

#include "gui/game/State.h"

// The command states aimed at an entity. Each checks its target through the
// logic's GUI interface and posts one player command per actor; "hostile"
// means diplomacy state 3 between the controlled player and the target's
// player. After a command they return to the selection state unless said.
namespace GGUI {

#define GGUI_STATE_IDENTITY(id, name)                                   \
    static constexpr uint32_t ClassId = id;                             \
    uint32_t GetClassIdentifier() const override { return ClassId; }    \
    const char* GetName() const override { return name; }

// 0x11012 against the logic's attack target for the controlled player.
class CAttackCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x816584DD, "AttackCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A thief steals from a hostile building; only the last selected thief acts (0x11043).
class CStealGoodsState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x112C3B07, "StealGoodsCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A thief with stolen goods brings them to an own building (0x11044).
class CSecureStolenGoodsState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0xC455B817, "SecureStolenGoodsCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A thief without goods disarms a keg; only the last selected thief acts (0x11046).
class CDisarmKegCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x7355BF67, "DisarmKegCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A hero talks to a person with script information (0x11038).
class CNPCInteractionState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0xE1E52B17, "NPCInteraction")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A serf builds the building a target stands for (0x11017).
class CSerfConstructBuildingState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x09992B87, "SerfConstructBuildingCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A serf repairs a damaged own building (0x11018).
class CSerfRepairBuildingState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x69AEF107, "SerfRepairBuildingCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A serf extracts the target's resource there (0x11019); the check keeps
// the position and the resource type for the execute.
class CSerfExtractResourceState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0xE9DAEB87, "SerfExtractResourceCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;

private:
    EGL::C2DVector m_position;
    int32_t m_resourceType = 0;
};

// A hero throws a shuriken at the logic's shuriken target (0x1104C).
class CShurikenCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0xCE36524D, "ShurikenCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A hero snipes at the logic's snipe target (0x11049).
class CSnipeCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x7A00C4AD, "SnipeCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A thief without goods places a keg at a hostile building or an intact bridge (0x11045).
class CPlaceKegCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0xEB1BB807, "PlaceKegCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A hostile person that may be converted (0x1103F).
class CConvertDorvainCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x50E03DCD, "ConvertDorvainCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// A hostile building that may be converted (0x1103D).
class CConvertBuildingCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x5E868D4D, "ConvertBuildingCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// Guards a living entity of the controlled player or of one not hostile (0x11020).
class CGuardCommandState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x4ABFC876, "GuardCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// The states whose command names only a worker of the controlled player.
class CWorkerCommandState : public CEntityCommandState {
public:
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;

protected:
    virtual uint32_t CommandId() const = 0;
};

class CBlessDorvainState final : public CWorkerCommandState {
public:
    GGUI_STATE_IDENTITY(0x6027D046, "BlessDorvain")

protected:
    uint32_t CommandId() const override { return 0x11010; }
};

class CForceWorkerToWorkState final : public CWorkerCommandState {
public:
    GGUI_STATE_IDENTITY(0xDF71DC86, "ForceWorkerToWork")

protected:
    uint32_t CommandId() const override { return 0x11011; }
};

class CExpelDorvainState final : public CWorkerCommandState {
public:
    GGUI_STATE_IDENTITY(0xF8794A47, "ExpelDorvain")

protected:
    uint32_t CommandId() const override { return 0x1100F; }
};

// Barracks of the controlled player; nothing is sent.
class CBuySoldierState : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0xB982B848, "BuySoldier")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

class CBuyLeaderState final : public CBuySoldierState {
public:
    GGUI_STATE_IDENTITY(0x045B1258, "BuyLeader")
};

// A building with a further upgrade level (0x11008: the building).
class CUpgradeSingleBuildingState : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x039B1467, "UpgradeSingleBuilding")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// The same with 0x11007 (controlled player, building).
class CUpgradeBuildingState final : public CUpgradeSingleBuildingState {
public:
    GGUI_STATE_IDENTITY(0x95FAD777, "UpgradeBuilding")
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

// An own finished building whose type may be sold (0x11006).
class CSellBuildingState final : public CEntityCommandState {
public:
    GGUI_STATE_IDENTITY(0x8FF51827, "SellBuilding")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
};

}  // namespace GGUI
