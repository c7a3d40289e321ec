/*
 * Runs one computer player from Init to Deactivate. Init binds the armies and the village to this
 * player and its id. Each update measures troop strength first and then, for an enabled player,
 * handles the anchor, the goods, the armies and the village in that order. Save and Load go
 * through the parts in the same order. The player id and the record lists are not in the block.
 */
#include "ai/Player.h"

#include "ai/Army.h"
#include "ai/LogicQueries.h"
#include "ai/RecordWorld.h"
#include "ai/Village.h"
#include "core/Exception.h"
#include "core/Formatter.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"

#include <string>

namespace GAI {

namespace {

const QN::CBlockDesc PlayerTag(0xED79822E, 1, "GAIEntity");
const QN::CBlockDesc ArmyIndexTag(0x52AFE4DE, 1, "GAIPlayerArmiesTag");

CVector TowardCentre(const CVector& position) {
    return Difference(RecordWorld::MapCentre(), position);
}

}  // namespace

const CObjectTypeID CPlayer::TypeID;

// Fills every army slot, because the other methods use the pointers without a null test.
CPlayer::CPlayer() : CObject(TypeID), m_village(std::make_unique<CVillage>()) {
    for (std::unique_ptr<CArmyFighting>& army : m_armies)
        army = std::make_unique<CArmyFighting>();
}

// Defined here because the header only declares the army and village classes, and unique_ptr needs
// the complete types to delete them.
CPlayer::~CPlayer() = default;

// The id and anchor are set before the armies and the village receive the player, so both are
// already valid if their Init reads them.
void CPlayer::Init(const SCreation& creation) {
    m_playerId = creation.playerId;
    SetAnchor(creation.start);
    m_anchorSector = 0;
    for (std::unique_ptr<CArmyFighting>& army : m_armies)
        army->Init(this);
    m_village->Init(this);
    m_anchorCheckPending = true;
    Activate();
}

void CPlayer::Deactivate() {
    m_playerId = NoId;
    for (std::unique_ptr<CArmyFighting>& army : m_armies)
        army->Deactivate();
    m_village->Deactivate();
    CObject::Deactivate();
}

// Strength is refreshed even for a disabled player, since GetBalance reads the count of both
// sides.
void CPlayer::Update() {
    m_strength.Update(*this);
    if (!m_aiEnabled || m_playerId == 0 || m_playerId == NoId)
        return;
    UpdateAnchor();
    m_resources.Update(m_playerId);
    for (std::unique_ptr<CArmyFighting>& army : m_armies)
        army->Update();
    m_village->Update();
}

// The sector is worked out before a possible snap, from the cell cut to whole numbers (12.7 gives
// 12), and again on the next call. The blocked test runs once for each time the pending flag is
// set; SetAnchor does not set it.
void CPlayer::UpdateAnchor() {
    const CVector& cell = m_anchor.GetPosition();
    const int32_t sector = GetSectorOfCell(static_cast<int32_t>(cell.x), static_cast<int32_t>(cell.y));
    m_anchorSector = static_cast<uint32_t>(sector);
    if (!m_anchorCheckPending)
        return;
    m_anchorCheckPending = false;
    if (IsCellBlocked(cell.x, cell.y))
        m_anchor.Snap();
}

void CPlayer::SetAnchor(const CVector& position) {
    m_anchor.SetPosition(position);
    m_anchor.SetDirection(TowardCentre(position));
}

// The flag is kept even when the player has no status; an attraction handler of another class is
// left alone.
void CPlayer::SetAiEnabled(bool enabled) {
    m_aiEnabled = enabled;
    GGL::CPlayerStatus* status = RecordWorld::PlayerStatus(m_playerId);
    if (!status)
        return;
    if (auto* attraction = dynamic_cast<GGL::CPlayerAttractionHandler*>(status->attractionHandler))
        attraction->aiPlayerFlag = enabled;
}

// With 40 troops against 10 the result is 1 - 10/40 = 0.75, the other way round 10/40 - 1 = -0.75,
// and equal sides give 0.
float CPlayer::GetBalance(const CPlayer& other) const {
    const float own = m_strength.GetTroopCount();
    const float theirs = other.m_strength.GetTroopCount();
    if (own > theirs)
        return 1.0f - theirs / own;
    // Without this test two empty sides would divide 0 by 0.
    if (own == 0.0f)
        return 0.0f;
    return own / theirs - 1.0f;
}

void CPlayer::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(PlayerTag);
    formatter.WriteBool(m_aiEnabled);
    formatter.WriteBool(m_anchorCheckPending);
    formatter.WriteUInt32(m_anchorSector);
    m_rebuild.Save(formatter);
    m_anchor.Save(formatter);
    m_resources.Save(formatter);
    m_strength.Save(formatter);
    m_kindCount.Save(formatter);
    m_village->Save(formatter);
    for (uint32_t i = 0; i < ArmyCount; ++i) {
        formatter.WriteBlockBegin(ArmyIndexTag);
        formatter.WriteUInt32(i);
        formatter.WriteBlockEnd(ArmyIndexTag);
        m_armies[i]->Save(formatter);
    }
    formatter.WriteBlockEnd(PlayerTag);
}

void CPlayer::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(PlayerTag, QN::IFormatter::DescriptorVersion);
    m_aiEnabled = formatter.ReadBool();
    m_anchorCheckPending = formatter.ReadBool();
    m_anchorSector = formatter.ReadUInt32();
    m_rebuild.Load(formatter);
    RecordWorld::LoadFinite(m_anchor, formatter);
    m_resources.Load(formatter);
    m_strength.Load(formatter);
    m_kindCount.Load(formatter);
    m_village->Load(formatter);
    std::array<bool, ArmyCount> seen{};
    for (int n = 0; n < ArmyCount; ++n) {
        formatter.ReadBlockBegin(ArmyIndexTag, QN::IFormatter::DescriptorVersion);
        const uint32_t index = formatter.ReadUInt32();
        formatter.ReadBlockEnd(ArmyIndexTag);
        // Tested before the index is used as a subscript. Ten rounds without a repeat also mean
        // that every army is loaded, in whatever order they were written.
        if (index >= ArmyCount || seen[index]) {
            const std::string message = "Invalid army index " + std::to_string(index) + " of computer player " +
                                        std::to_string(m_playerId) + "!";
            throw QN::CMessageException(message.c_str());
        }
        seen[index] = true;
        m_armies[index]->Load(formatter);
    }
    formatter.ReadBlockEnd(PlayerTag);
}

}  // namespace GAI
