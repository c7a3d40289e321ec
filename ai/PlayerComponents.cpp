/*
 * Holds the parts of a computer player that count, supply and time things. Strength and resources
 * do their work in an Update that returns early until their timer is due, while the kind counters,
 * record lists and rebuild settings change only when called. Strength sums over the leaders in the
 * owner's record lists, so those lists must be current. Each part except the lists saves itself as
 * its own block, and its Load reads the fields back in the same order.
 */
#include "ai/PlayerComponents.h"

#include "ai/Entity.h"
#include "ai/EntityKinds.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/RecordWorld.h"
#include "core/Formatter.h"
#include "logic/game/PlayerStatus.h"

#include <algorithm>

namespace GAI {

namespace {

// The four tags share one name and version and differ only in their number.
const QN::CBlockDesc RebuildTag(0x8626072E, 1, "GAIEntity");
const QN::CBlockDesc ResourcesTag(0xB95ED87E, 1, "GAIEntity");
const QN::CBlockDesc StrengthTag(0x7C9BA06E, 1, "GAIEntity");
const QN::CBlockDesc KindCountTag(0x807EFB6E, 1, "GAIEntity");

// Seven little-endian i32 as 28 raw bytes.
void WriteSlots(QN::IFormatter& formatter, const std::array<int32_t, CPlayerComponentResources::SlotCount>& slots) {
    uint8_t bytes[CPlayerComponentResources::SlotCount * 4];
    for (size_t i = 0; i < slots.size(); ++i) {
        // Shifting the unsigned form gives the same bytes on every host: 258 becomes 2, 1, 0, 0
        // and -1 becomes four times 255.
        const uint32_t v = static_cast<uint32_t>(slots[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    formatter.WriteData(bytes, sizeof bytes);
}

// The reverse of WriteSlots: bytes 2, 1, 0, 0 give 2 + 1 * 256 = 258. The values are taken as they
// come, without a range check.
void ReadSlots(QN::IFormatter& formatter, std::array<int32_t, CPlayerComponentResources::SlotCount>& slots) {
    uint8_t bytes[CPlayerComponentResources::SlotCount * 4];
    formatter.ReadData(bytes, sizeof bytes);
    for (size_t i = 0; i < slots.size(); ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
        slots[i] = static_cast<int32_t>(v);
    }
}

bool IsSlot(int slot) {
    return slot >= 0 && slot < CPlayerComponentResources::SlotCount;
}

}  // namespace

// Between due times the last sum stays in use. The leaders are dereferenced without a test, so a
// record has to leave the list before it is destroyed.
void CPlayerComponentStrength::Update(const CPlayer& owner) {
    if (!m_timer.IsDue())
        return;
    float troops = 0.0f;
    for (const CEntity* leader : owner.GetEntityLists().Get(CPlayerComponentEntityLists::Leaders))
        troops += RecordWorld::TroopsOf(leader->GetEntityId());
    m_troops = troops;
}

void CPlayerComponentStrength::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(StrengthTag);
    formatter.WriteFloat32(m_troops);
    m_timer.Save(formatter);
    formatter.WriteBlockEnd(StrengthTag);
}

void CPlayerComponentStrength::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(StrengthTag, QN::IFormatter::DescriptorVersion);
    // The saved count lets GetBalance work after loading, before the timer is next due.
    m_troops = RecordWorld::ReadFiniteFloat(formatter);
    RecordWorld::LoadFinite(m_timer, formatter);
    formatter.ReadBlockEnd(StrengthTag);
}

// Adds a fixed amount to each good that is below its target, rather than filling up to it. With
// target 500 and amount 100, a stock of 450 becomes 550, and a stock of 500 gets nothing.
void CPlayerComponentResources::Update(uint32_t playerId) {
    if (!m_timer.IsDue())
        return;
    GGL::CPlayerStatus* status = RecordWorld::PlayerStatus(playerId);
    if (!status)
        return;
    for (int slot = 0; slot < SlotCount; ++slot) {
        // A slot set to Off takes no part in the refresh, whatever its amount.
        if (m_targets[slot] == Off)
            continue;
        if (status->resources.GetAmount(SlotGoods[slot], true) < static_cast<float>(m_targets[slot]))
            status->resources.Add(SlotGoods[slot], static_cast<float>(m_amounts[slot]));
    }
}

void CPlayerComponentResources::SetTarget(int slot, int32_t target) {
    if (IsSlot(slot))
        m_targets[slot] = target;
}

// Changes the player's stock at once by adding the difference: for a wanted 100 with 300 in stock
// it adds -200. Targets and refresh amounts stay as they are.
void CPlayerComponentResources::SetAmount(uint32_t playerId, int slot, int32_t amount) {
    GGL::CPlayerStatus* status = RecordWorld::PlayerStatus(playerId);
    if (!status || !IsSlot(slot))
        return;
    const int32_t good = SlotGoods[slot];
    status->resources.Add(good, static_cast<float>(amount) - status->resources.GetAmount(good, true));
}

// Sets what a later Update adds at one time; the stock itself does not change here.
void CPlayerComponentResources::SetRefreshAmount(int slot, int32_t amount) {
    if (IsSlot(slot))
        m_amounts[slot] = amount;
}

void CPlayerComponentResources::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(ResourcesTag);
    WriteSlots(formatter, m_targets);
    WriteSlots(formatter, m_amounts);
    m_timer.Save(formatter);
    formatter.WriteBlockEnd(ResourcesTag);
}

void CPlayerComponentResources::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(ResourcesTag, QN::IFormatter::DescriptorVersion);
    // The two arrays are raw bytes without labels, so targets must be read before amounts, as Save
    // wrote them.
    ReadSlots(formatter, m_targets);
    ReadSlots(formatter, m_amounts);
    RecordWorld::LoadFinite(m_timer, formatter);
    formatter.ReadBlockEnd(ResourcesTag);
}

// A kind out of range reads as 0 instead of reaching past the array.
uint32_t CPlayerComponentKindCount::Get(int32_t kind) const {
    return kind >= 0 && kind < KindCount ? m_counts[kind] : 0;
}

// Kind 0 is never counted, here or in Decrease, and kinds out of range are ignored.
void CPlayerComponentKindCount::Increase(int32_t kind) {
    if (kind > 0 && kind < KindCount)
        ++m_counts[kind];
}

// Stops at 0, because Get returns an unsigned number and one step below 0 would read as
// 4294967295.
void CPlayerComponentKindCount::Decrease(int32_t kind) {
    if (kind > 0 && kind < KindCount && m_counts[kind] > 0)
        --m_counts[kind];
}

// Writes four bytes per kind, lowest first. The number of kinds is not stored, so a change to the
// size of the array changes the layout that Load expects.
void CPlayerComponentKindCount::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(KindCountTag);
    std::vector<uint8_t> bytes(m_counts.size() * 4);
    for (size_t i = 0; i < m_counts.size(); ++i) {
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(m_counts[i] >> (8 * b));
    }
    formatter.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    formatter.WriteBlockEnd(KindCountTag);
}

void CPlayerComponentKindCount::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(KindCountTag, QN::IFormatter::DescriptorVersion);
    std::vector<uint8_t> bytes(m_counts.size() * 4);
    formatter.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (size_t i = 0; i < m_counts.size(); ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
        m_counts[i] = v;
    }
    formatter.ReadBlockEnd(KindCountTag);
}

// Maps the four listed building kinds to their lists. Any other kind gives ListCount, which Add
// and Remove ignore, so the result can be passed on untested.
CPlayerComponentEntityLists::EList CPlayerComponentEntityLists::ListOfKind(int32_t kind) {
    switch (kind) {
    case KindBarracks:
        return Barracks;
    case KindArchery:
        return Archeries;
    case KindStable:
        return Stables;
    case KindFoundry:
        return Foundries;
    default:
        return ListCount;
    }
}

// Does not look for duplicates: a leader added twice would count twice in the troop sum.
void CPlayerComponentEntityLists::Add(EList list, CEntity* record) {
    if (list < ListCount)
        m_lists[list].push_back(record);
}

// Takes out the first match and keeps the order of the rest. An absent record changes nothing, and
// the record itself is not deleted.
void CPlayerComponentEntityLists::Remove(EList list, CEntity* record) {
    if (list >= ListCount)
        return;
    std::vector<CEntity*>& records = m_lists[list];
    const auto found = std::find(records.begin(), records.end(), record);
    if (found != records.end())
        records.erase(found);
}

// With minimum 10 and range 5, a random fraction of 0.5 gives a delay of 12.5.
float CPlayerComponentRebuild::RandomDelay() const {
    return m_minimum + m_range * GetRandomFraction();
}

// The second value is the width of the span, not its upper end: for 10 to 15 pass 10 and 5.
void CPlayerComponentRebuild::SetDelay(float minimum, float range) {
    m_minimum = minimum;
    m_range = range;
}

bool CPlayerComponentRebuild::IsIgnored(uint32_t type) const {
    return std::find(m_ignored.begin(), m_ignored.end(), type) != m_ignored.end();
}

void CPlayerComponentRebuild::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(RebuildTag);
    formatter.WriteFloat32(m_minimum);
    formatter.WriteFloat32(m_range);
    formatter.WriteBool(m_on);
    formatter.WriteBlockEnd(RebuildTag);
}

void CPlayerComponentRebuild::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(RebuildTag, QN::IFormatter::DescriptorVersion);
    m_minimum = RecordWorld::ReadFiniteFloat(formatter);
    m_range = RecordWorld::ReadFiniteFloat(formatter);
    m_on = formatter.ReadBool();
    // The ignored types are not part of the block, so those set before loading are dropped here
    // and have to be given again.
    m_ignored.clear();
    formatter.ReadBlockEnd(RebuildTag);
}

}  // namespace GAI
