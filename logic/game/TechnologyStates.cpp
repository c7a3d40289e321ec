/*
 * Tracks the research of one player with one entry per technology id, holding state, elapsed time,
 * start time and entity. Initialize sizes the entries and must come first, since Find rejects ids
 * outside them. StartResearch takes the costs and opens an entry; time then comes from Tick for
 * technologies on the automatic list, or from AddProgress. Both add it through AddTime and report
 * a completion through OnResearched, which raises the event and records the statistics. The
 * condition checks count researched technologies and ready entities and are shared by
 * StartResearch and GetStateForGUI.
 */
#include "logic/game/TechnologyStates.h"

#include "core/Crc32.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/CategoryTable.h"
#include "logic/game/ResourceRecord.h"
#include "logic/game/Technology.h"
#include "logic/game/TechnologyServices.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace GGL {

namespace {

using Amounts = std::vector<STechnologyConditions::SAmount>;

// The signal's event id.
constexpr uint32_t ResearchedEventId = 0;

// How many entries of a group must hold: its number, or all of its list when that is 0.
int64_t Needed(int32_t required, size_t listSize) {
    // With three entries, 0 means 3 and 2 means any two of them. An empty list with 0 needs
    // nothing, so the group holds.
    return required != 0 ? required : static_cast<int64_t>(listSize);
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// An entity group holds when enough entries find their amount of ready
// entities among the types that `typesOf` gives for the entry's id.
template <class TypesOf>
bool AmountGroupHolds(int player, int32_t required, const Amounts& list, TypesOf typesOf) {
    // Entries are tried in order until enough have held. `scratch` lives here so that `typesOf`
    // can fill it and answer a reference to it; the next entry overwrites it.
    ITechnologyServices& services = GetTechnologyServices();
    int64_t needed = Needed(required, list.size());
    std::vector<uint32_t> scratch;
    for (const STechnologyConditions::SAmount& entry : list) {
        if (needed <= 0)
            break;
        const std::vector<uint32_t>& types = typesOf(entry.type, scratch);
        // The amount is also the counting limit, so counting stops once the entry is decided. An
        // amount of 0 or less holds without entities, as the count is then 0.
        if (services.CountReadyEntities(player, types, entry.amount) >= entry.amount)
            --needed;
    }
    return needed <= 0;
}

}  // namespace

bool CTechConditionPredicate::Test(const CTechnologyStates& states, uint32_t technology) const {
    return states.GetState(technology) == CTechnologyStates::StateResearched;
}

bool CPreConditionPredicate::Test(const CTechnologyStates& states, uint32_t technology) const {
    // Asks whether the technology's own technology conditions are met, not whether it is
    // researched. The inner check uses the plain predicate, so the nesting ends one level down
    // even when technologies name each other.
    return states.CheckTecConditions(technology, CTechConditionPredicate());
}

// Both checks matter: the id must lie within m_entries, and the services must have a record for
// it. Methods that get a record from here index m_entries without a further check. Id 0 is never a
// technology.
const STechnology* CTechnologyStates::Find(uint32_t technology) const {
    if (technology < 1 || technology >= m_entries.size())
        return nullptr;
    return GetTechnologyServices().GetTechnology(technology);
}

CTechnologyStates::SEntry* CTechnologyStates::FindEntry(uint32_t technology) {
    return Find(technology) ? &m_entries[technology] : nullptr;
}

const CTechnologyStates::SEntry* CTechnologyStates::GetEntry(uint32_t technology) const {
    return Find(technology) ? &m_entries[technology] : nullptr;
}

uint32_t CTechnologyStates::GetState(uint32_t technology) const {
    const SEntry* entry = GetEntry(technology);
    return entry ? entry->state : 0;
}

void CTechnologyStates::SetState(uint32_t technology, uint32_t state) {
    // Clears the entity but leaves the elapsed time and the automatic list alone, and raises no
    // event. A listed technology set to researched is dropped by the next Tick.
    if (SEntry* entry = FindEntry(technology)) {
        entry->state = state;
        entry->entity = 0;
    }
}

void CTechnologyStates::RemoveFromAutomaticList(uint32_t technology) {
    std::erase(m_automatic, technology);
}

void CTechnologyStates::Initialize(int player) {
    m_playerId = player;
    // Drops all earlier progress. Without technologies the count is 0, the list stays empty and
    // Find answers null for every id.
    m_entries.assign(GetTechnologyServices().GetTechnologyCount(), SEntry{});
    m_automatic.clear();
}

void CTechnologyStates::StartResearch(uint32_t technology, uint32_t entity) {
    const STechnology* record = Find(technology);
    if (!record || m_entries[technology].state != StateResearchable)
        return;
    ITechnologyServices& services = GetTechnologyServices();
    // Nothing is changed until goods and conditions have both been checked, so a refused start
    // costs nothing.
    CResourceRecord* resources = services.GetResources(m_playerId);
    if (!resources || !resources->HasEnough(record->resourceCosts) ||
        !CheckConditions(technology, CTechConditionPredicate()))
        return;
    resources->Pay(record->resourceCosts);
    // The turn number times the turn length: turn 50 at 100 ms gives 5000.
    const uint32_t now = services.GetCurrentTurn() * static_cast<uint32_t>(services.GetTurnMilliseconds());
    m_entries[technology] = SEntry{StateInResearch, 0, now, entity};
    // Technologies without automatic research stay off the list, so Tick does not advance them;
    // their time comes through AddProgress.
    if (record->automaticResearch) {
        RemoveFromAutomaticList(technology);  // a script may have reset a listed one to 2
        m_automatic.push_back(technology);
    }
}

void CTechnologyStates::CancelResearch(uint32_t technology) {
    const STechnology* record = Find(technology);
    // Only what was paid is refunded.
    if (!record || m_entries[technology].state != StateInResearch)
        return;
    // The full costs come back, however much time has passed. The elapsed time may stay in the
    // entry, because StartResearch sets it to 0 again.
    if (CResourceRecord* resources = GetTechnologyServices().GetResources(m_playerId))
        resources->AddAll(record->resourceCosts);
    SEntry& entry = m_entries[technology];
    entry.entity = 0;
    entry.state = StateResearchable;
    RemoveFromAutomaticList(technology);
}

void CTechnologyStates::Tick() {
    if (m_automatic.empty())
        return;
    const int32_t milliseconds = GetTechnologyServices().GetTurnMilliseconds();
    // Pairs of technology and entity, copied because a callback may change the entry before its
    // own notice is sent.
    std::vector<std::pair<uint32_t, uint32_t>> completed;
    for (size_t i = 0; i < m_automatic.size();) {
        const uint32_t technology = m_automatic[i];
        const SEntry* entry = GetEntry(technology);
        // Researched meanwhile (by work or a script): it leaves without a second notice.
        if (!entry || entry->state == StateResearched) {
            m_automatic.erase(m_automatic.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Erasing moves the next technology to index i, so i must not advance. If 7 completes in
        // the list 4, 7, 9, index 1 holds 9 on the next pass.
        if (AddTime(technology, milliseconds)) {
            completed.emplace_back(technology, entry->entity);
            m_automatic.erase(m_automatic.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    // Told after the walk: the callbacks may start or cancel research.
    for (const auto& [technology, entity] : completed)
        OnResearched(technology, entity);
}

// Adds time and answers true once the research time is reached. It does so for an already
// researched technology as well and sends no notice itself, so callers must sort out repeated
// completions.
bool CTechnologyStates::AddTime(uint32_t technology, int32_t milliseconds) {
    const STechnology* record = Find(technology);
    if (!record)
        return false;
    SEntry& entry = m_entries[technology];
    // Added in 64 bits and clamped, so that large amounts of progress cannot overflow the int32.
    entry.elapsed = ClampToInt32(static_cast<int64_t>(entry.elapsed) + milliseconds);
    // Reaching the time exactly is enough: 6000 ms at 100 ms a turn completes on the 60th
    // addition. A research time of 0 completes on the first.
    if (entry.elapsed < record->GetResearchMilliseconds())
        return false;
    entry.state = StateResearched;
    return true;
}

void CTechnologyStates::AddProgress(uint32_t technology, float seconds) {
    const SEntry* entry = GetEntry(technology);
    if (!entry)
        return;
    // Noted before AddTime changes the state, so that work on a finished technology does not raise
    // the event again. `entry` stays valid, as AddTime does not resize m_entries.
    const bool wasResearched = entry->state == StateResearched;
    AddTime(technology, SecondsToMilliseconds(seconds));
    if (!wasResearched && entry->state == StateResearched)
        OnResearched(technology, entry->entity);
}

// Completes the technology without costs, conditions or elapsed time, and gives notice even if it
// was researched before. If it is on the automatic list, the next Tick removes it silently.
void CTechnologyStates::SetResearched(uint32_t technology) {
    SEntry* entry = FindEntry(technology);
    if (!entry)
        return;
    entry->entity = 0;
    entry->state = StateResearched;
    OnResearched(technology, 0);
}

void CTechnologyStates::OnResearched(uint32_t technology, uint32_t entity) {
    if (!Find(technology))
        return;
    // The event goes out before the statistics are written, so its receivers run first. Entity 0
    // means that no entity is tied to the completion, as from SetResearched.
    Researched.Raise(CNetEventEventTechnologyPlayerIDAndEntityID(ResearchedEventId, m_playerId, entity, technology));
    GetTechnologyServices().AddResearchedTechnology(m_playerId, technology);
}

int32_t CTechnologyStates::GetProgressPercent(uint32_t technology) const {
    const STechnology* record = Find(technology);
    if (!record)
        return 0;
    const SEntry& entry = m_entries[technology];
    if (entry.state == StateResearched)
        return 100;
    if (entry.state != StateInResearch)
        return 0;
    const int32_t total = record->GetResearchMilliseconds();
    if (total <= 0)  // under a millisecond: no share to tell
        return 0;
    // 1500 of 6000 ms gives 25, with fractions cut off. The product is taken in 64 bits because
    // elapsed times above 21474836 ms would overflow an int32 when multiplied by 100.
    return ClampToInt32(static_cast<int64_t>(entry.elapsed) * 100 / total);
}

bool CTechnologyStates::CanAfford(uint32_t technology) const {
    const STechnology* record = Find(technology);
    // For an unknown technology the goods stay null, and the test below then ends before it
    // touches the record.
    const CResourceRecord* resources = record ? GetTechnologyServices().GetResources(m_playerId) : nullptr;
    return resources && resources->HasEnough(record->resourceCosts);
}

// Works in two passes. The first settles the entries that name a technology and collects the
// others as wishes per category; the second walks the technologies to fulfil the wishes. The
// predicate decides what counts as fulfilled, so the same walk serves the real check and the look
// ahead for the GUI.
bool CTechnologyStates::CheckTecConditions(uint32_t technology, const CTechConditionPredicate& predicate) const {
    const STechnology* record = Find(technology);
    if (!record)
        return false;
    const auto& list = record->conditions.tecConditions;
    int64_t needed = Needed(record->conditions.requiredTecConditions, list.size());
    // Wanted counts per category, in the order the categories were first named.
    std::vector<std::pair<uint32_t, int64_t>> wishes;
    int64_t wished = 0;
    for (const STechnologyConditions::STec& condition : list) {
        if (needed <= 0)
            break;
        if (condition.tecType != 0) {
            if (predicate.Test(*this, condition.tecType))
                --needed;
            continue;
        }
        auto wish = std::find_if(wishes.begin(), wishes.end(),
                                 [&](const auto& w) { return w.first == condition.tecCategoryType; });
        if (wish == wishes.end())
            wishes.emplace_back(condition.tecCategoryType, 1);
        else
            ++wish->second;
        // Total of the open wishes over all categories, which lets the walk below stop once none
        // is left.
        ++wished;
    }
    ITechnologyServices& services = GetTechnologyServices();
    const uint32_t count = services.GetTechnologyCount();
    // Each technology fulfils at most one wish. With required 0 and the entries technology 5,
    // category 2 and category 2, three are needed: technology 5 settles one, and two different
    // technologies of category 2 must settle the rest. With just one of those, `needed` ends at 1
    // and the check fails.
    for (uint32_t other = 1; other < count && wished > 0 && needed > 0; ++other) {
        const STechnology* candidate = services.GetTechnology(other);
        if (!candidate)
            continue;
        auto wish = std::find_if(wishes.begin(), wishes.end(), [&](const auto& w) {
            // A category whose wishes are used up no longer matches, so surplus technologies of it
            // cannot stand in for another category.
            return w.first == candidate->tecCategoryType && w.second > 0;
        });
        if (wish == wishes.end() || !predicate.Test(*this, other))
            continue;
        --wish->second;
        --wished;
        --needed;
    }
    return needed < 1;
}

bool CTechnologyStates::CheckConditions(uint32_t technology, const CTechConditionPredicate& predicate) const {
    if (!CheckTecConditions(technology, predicate))
        return false;
    // Find cannot answer null here, because CheckTecConditions has already failed for a technology
    // without a record.
    const STechnologyConditions& conditions = Find(technology)->conditions;
    const int player = m_playerId;
    // The three lambdas turn the id of an entry into entity types: the id itself, the types of its
    // category, or those of its upgrade category for this player. They answer references; `single`
    // and `upgrade` fill the caller's scratch, while `category` hands on the list it is given.
    auto single = [](uint32_t type, std::vector<uint32_t>& scratch) -> const std::vector<uint32_t>& {
        scratch.assign(1, type);
        return scratch;
    };
    auto category = [](uint32_t id, std::vector<uint32_t>&) -> const std::vector<uint32_t>& {
        return EGL::GetCategoryEntityTypes(id);
    };
    auto upgrade = [player](uint32_t id, std::vector<uint32_t>& scratch) -> const std::vector<uint32_t>& {
        GetTechnologyServices().GetUpgradeCategoryTypes(player, id, scratch);
        return scratch;
    };
    // All three groups must hold, and the first that fails spares the counting for the rest.
    return AmountGroupHolds(player, conditions.requiredEntityConditions, conditions.entityConditions, single) &&
           AmountGroupHolds(player, conditions.requiredEntityCategoryConditions,
                            conditions.entityCategoryConditions, category) &&
           AmountGroupHolds(player, conditions.requiredUpgradeCategoryConditions,
                            conditions.upgradeCategoryConditions, upgrade);
}

uint32_t CTechnologyStates::GetStateForGUI(uint32_t technology) const {
    const SEntry* entry = GetEntry(technology);
    if (!entry)
        return 0;
    // Only a researchable technology whose conditions fail is shown differently. The two
    // substitute states are just answered and never stored in the entry.
    if (entry->state != StateResearchable || CheckConditions(technology, CTechConditionPredicate()))
        return entry->state;
    // Here each wanted technology is judged by its own technology conditions, which tells a
    // technology one step away from one that is further off.
    return CheckTecConditions(technology, CPreConditionPredicate()) ? StatePreconditionsMet : StateNotAvailable;
}

// Covers the states in id order and nothing else: entries that differ in elapsed time, start time
// or entity give the same digest. Without entries the start value is answered.
uint32_t CTechnologyStates::GetDigest() const {
    uint32_t digest = 0xFFFFFFFF;
    for (const SEntry& entry : m_entries) {
        // Split by shifts, lowest byte first, so the digest does not depend on the byte order of
        // the machine.
        const uint8_t bytes[4] = {static_cast<uint8_t>(entry.state), static_cast<uint8_t>(entry.state >> 8),
                                  static_cast<uint8_t>(entry.state >> 16), static_cast<uint8_t>(entry.state >> 24)};
        QN::CRC32Update(digest, bytes, 4);
    }
    return digest;
}

const QN::CFieldInfo* CTechnologyStates::GetFieldTable() {
    using QN::CFieldInfo;
    // The element names Type and Value stand for the members `state` and `elapsed`. Renaming a
    // member is harmless to the data, but renaming an element changes its format.
    static const CFieldInfo entry[] = {
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(SEntry, state), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(SEntry, elapsed), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ResearchStartedTimeStamp", QN_FIELD_OFFSET(SEntry, startTime), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Entity", QN_FIELD_OFFSET(SEntry, entity), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    // The entries are a list of records described by the table above, while the automatic list
    // holds plain 4-byte ids and needs the handler for uint32 vectors.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CTechnologyStates, m_playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("TechnologyState", QN_FIELD_OFFSET(CTechnologyStates, m_entries), sizeof(SEntry), entry,
                             QN::GetVectorListHandler<SEntry>()),
        CFieldInfo::Member("TechnologyInProcess", QN_FIELD_OFFSET(CTechnologyStates, m_automatic), 4,
                           &QN::UIntFieldHandler, QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
