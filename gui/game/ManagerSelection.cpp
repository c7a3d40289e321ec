/*
 * Keeps the player's selection: which entities may be in it together, in what order, and how many.
 * Entries flagged IsVisualMarker are soldiers shown along with their selected leader; they don't
 * count as selected and come and go with that leader. Additions pass through AddToSelection, which
 * sorts by priority and trims to MaxSelected. SelectEntity and the functions below it only report
 * a change, and the caller passes it on with OnSelectionChanged, whereas PurgeSelection and
 * ReplaceEntityID notify by themselves.
 */
#include "gui/game/Manager.h"

#include "gui/game/State.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/ScriptCallbacks.h"

#include <algorithm>

namespace GGUI {
namespace {

using SEntry = CEntitySelection::SEntry;

// Describes a uniform selection. KindNone covers an empty selection as well as a mixed or
// unsupported one.
enum EKind : int32_t { KindNone = -1, KindUnit = 1, KindUnits = 2, KindWorker = 3, KindBuilding = 4 };

// Priorities by category, tested in this order; the first match decides.
struct SCategoryPriority {
    const GGL::CStaticCategoryID& category;
    int32_t priority;
};

const SCategoryPriority HeroPriorities[] = {
    {GGL::CategoryHero1, 108}, {GGL::CategoryHero2, 107}, {GGL::CategoryHero3, 106}, {GGL::CategoryHero4, 105},
    {GGL::CategoryHero5, 104}, {GGL::CategoryHero6, 103}, {GGL::CategoryHero7, 102}, {GGL::CategoryHero8, 101},
};
const SCategoryPriority LeaderPriorities[] = {
    {GGL::CategoryCavalryHeavy, 56}, {GGL::CategorySword, 55}, {GGL::CategorySpear, 54},
    {GGL::CategoryBow, 53},          {GGL::CategoryCavalryLight, 52}, {GGL::CategoryCannon, 51},
};

// Returns the priority of the first row whose category holds the entity, or other when none does.
// A leader in both CategoryCavalryHeavy and CategorySword gets 56, because that row comes first.
template <size_t N>
int32_t ByCategory(GGL::IGLGUIInterface& logic, uint32_t id, const SCategoryPriority (&table)[N], int32_t other) {
    for (const SCategoryPriority& row : table) {
        if (logic.IsEntityInCategory(id, row.category.GetID()))
            return row.priority;
    }
    return other;
}

}  // namespace

std::vector<uint32_t> CManager::GetSelectedEntities() const {
    std::vector<uint32_t> ids;
    for (const SEntry& entry : m_selection.GetEntries()) {
        if (!entry.IsVisualMarker)
            ids.push_back(entry.EntityID);
    }
    return ids;
}

// The ranges don't overlap: heroes 100 to 108, leaders 50 to 56, serfs 10, other entities 1,
// markers 0. Heroes are tested before leaders, so an entity that is both ranks as a hero. Markers
// must stay lowest so that sorting puts them behind the real entries.
int32_t CManager::SelectionPriority(const SEntry& entry) const {
    if (entry.IsVisualMarker)
        return 0;
    GGL::IGLGUIInterface* logic = m_guiInterface;
    if (!logic)
        return 1;
    const uint32_t id = entry.EntityID;
    if (logic->IsHero(id))
        return ByCategory(*logic, id, HeroPriorities, 100);
    if (logic->IsLeader(id))
        return ByCategory(*logic, id, LeaderPriorities, 50);
    if (logic->IsSerf(id))
        return 10;
    return 1;
}

void CManager::SortSelection() {
    // A bubble sort keeps equal priorities in their order.
    std::vector<SEntry>& entries = m_selection.GetEntries();
    // Priorities are asked for once per entry and then swapped in step with the entries; if the
    // two lists got out of step, the order would be wrong.
    std::vector<int32_t> priorities;
    priorities.reserve(entries.size());
    for (const SEntry& entry : entries)
        priorities.push_back(SelectionPriority(entry));
    for (size_t pass = 1; pass < entries.size(); ++pass) {
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            // The strict comparison leaves equal neighbours alone. Priorities 1, 10, 56 become 10,
            // 56, 1 after the first pass and 56, 10, 1 after the second.
            if (priorities[i] < priorities[i + 1]) {
                std::swap(entries[i], entries[i + 1]);
                std::swap(priorities[i], priorities[i + 1]);
            }
        }
    }
    // The lowest-priority, latest entities give way beyond the limit.
    while (GetSelectedEntities().size() > MaxSelected) {
        const uint32_t last = m_selection.GetLastUnflaggedId();
        m_selection.Remove(last);
        // The soldiers of a dropped leader have to go too, or their markers would stay without a
        // selected leader.
        RemoveSoldiersOf(last);
    }
}

void CManager::RemoveSoldiersOf(uint32_t leader) {
    if (!m_guiInterface || !m_guiInterface->IsLeader(leader))
        return;
    std::vector<uint32_t> soldiers;
    m_guiInterface->GetSoldiersOfLeader(leader, soldiers);
    std::vector<SEntry>& entries = m_selection.GetEntries();
    for (uint32_t soldier : soldiers) {
        // Only flagged entries are erased, so a real entry with the same id would stay.
        std::erase_if(entries, [soldier](const SEntry& e) { return e.IsVisualMarker && e.EntityID == soldier; });
    }
}

bool CManager::AddToSelection(uint32_t id) {
    if (m_selection.Contains(id))
        return false;
    m_selection.Add(id);
    if (m_guiInterface && m_guiInterface->IsLeader(id)) {
        std::vector<uint32_t> soldiers;
        m_guiInterface->GetSoldiersOfLeader(id, soldiers);
        for (uint32_t soldier : soldiers)
            m_selection.AddFlagged(soldier);
    }
    // Sorting comes after the soldiers are added, so the new markers move behind all real entries
    // and the limit is applied to the finished list.
    SortSelection();
    return true;
}

bool CManager::RemoveFromSelection(uint32_t id) {
    std::vector<SEntry>& entries = m_selection.GetEntries();
    // Markers are skipped: a soldier shown only through its leader can't be removed by its own id.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [id](const SEntry& e) { return !e.IsVisualMarker && e.EntityID == id; });
    if (found == entries.end())
        return false;
    entries.erase(found);
    RemoveSoldiersOf(id);
    return true;
}

bool CManager::ClearSelection() {
    if (m_selection.IsEmpty())
        return false;
    m_selection.GetEntries().clear();
    return true;
}

// Two or more units are KindUnits, but two workers or two buildings give KindNone, since those
// kinds exist only for a single entity.
int32_t CManager::ClassifySelection() {
    GGL::IGLGUIInterface* logic = m_guiInterface;
    int32_t buildings = 0;
    int32_t workers = 0;
    int32_t units = 0;
    for (uint32_t id : GetSelectedEntities()) {
        if (!logic)
            return KindNone;
        // A worker passes IsDorvain too, so it has to be tested before the plain unit branch.
        if (logic->IsBuilding(id))
            ++buildings;
        else if (logic->IsDorvain(id) && logic->IsWorker(id))
            ++workers;
        else if (logic->IsDorvain(id))
            ++units;
        else
            return KindNone;
    }
    // Each comparison adds 1 for a group that is present, so 3 units and 1 worker add up to 2 and
    // count as mixed.
    if ((buildings != 0) + (workers != 0) + (units != 0) > 1)
        return KindNone;
    if (units == 1)
        return KindUnit;
    if (units > 1)
        return KindUnits;
    if (workers == 1)
        return KindWorker;
    if (buildings == 1)
        return KindBuilding;
    return KindNone;
}

// Adds an entity under the rules for mixing. Units may gather; a building or a worker stands alone
// and replaces another building or worker, but is refused while units are selected. A building is
// refused while a worker is selected, too. Returns whether the selection changed.
bool CManager::SelectEntity(uint32_t id, bool clearFirst, bool toggle) {
    if (id == 0)
        return false;
    bool changed = false;
    if (clearFirst)
        changed = ClearSelection();
    if (toggle && m_selection.Contains(id))
        return RemoveFromSelection(id) || changed;

    const int32_t kind = ClassifySelection();
    // ClearSelection stands left of the || so that it runs even when changed is already true.
    if (kind == KindNone)
        changed = ClearSelection() || changed;
    GGL::IGLGUIInterface* logic = m_guiInterface;
    const bool persons = kind == KindUnit || kind == KindUnits || kind == KindWorker;
    if (logic && logic->IsBuilding(id)) {
        if (persons)
            return changed;
        changed = ClearSelection() || changed;
    } else if (logic && logic->IsDorvain(id) && logic->IsWorker(id)) {
        if (kind == KindUnit || kind == KindUnits)
            return changed;
        if (kind == KindBuilding || kind == KindWorker)
            changed = ClearSelection() || changed;
    } else if (logic && logic->IsDorvain(id)) {
        if (kind == KindBuilding || kind == KindWorker)
            changed = ClearSelection() || changed;
    }
    if (!m_selection.Contains(id))
        changed = AddToSelection(id) || changed;
    return changed;
}

void CManager::PurgeSelection() {
    std::vector<uint32_t> gone;
    for (uint32_t id : GetSelectedEntities()) {
        // Ids are gathered first and removed afterwards. Without an engine interface every
        // selected entity counts as gone.
        if (!m_engineInterface || !m_engineInterface->IsEntityIDValid(id))
            gone.push_back(id);
    }
    for (uint32_t id : gone)
        RemoveFromSelection(id);
    if (!gone.empty())
        OnSelectionChanged(false);

    bool added = false;
    if (m_guiInterface) {
        // The list is read anew because the callback above may have changed the selection. It is a
        // copy, so adding markers inside the loop doesn't disturb it.
        for (uint32_t id : GetSelectedEntities()) {
            if (!m_guiInterface->IsLeader(id))
                continue;
            std::vector<uint32_t> soldiers;
            m_guiInterface->GetSoldiersOfLeader(id, soldiers);
            for (uint32_t soldier : soldiers) {
                if (!m_selection.Contains(soldier)) {
                    m_selection.AddFlagged(soldier);
                    added = true;
                }
            }
        }
    }
    if (added)
        OnSelectionChanged(false);
    // Handed over last, and on every call, so the view gets the list with dead entities removed
    // and new soldiers added.
    m_services->SetSelectionList(m_selection);
}

void CManager::OnSelectionChanged(bool idReplaced) {
    if (m_scriptState)
        EScr::CallFunction(m_scriptState, "GameCallback_GUI_SelectionChanged");
    // The state is fetched after the script call, so it is the one in force once the script has
    // run.
    if (CState* state = m_viewHandler->GetState()) {
        const C3DViewHandler::CStateCall call(*m_viewHandler);
        state->OnSelectionChanged(idReplaced);
    }
}

void CManager::ReplaceEntityID(uint32_t oldId, uint32_t newId) {
    bool changed = false;
    for (SEntry& entry : m_selection.GetEntries()) {
        // Markers are renamed as well as real entries. Each entry keeps its place, because the
        // list isn't sorted again.
        if (entry.EntityID == oldId) {
            entry.EntityID = newId;
            changed = true;
        }
    }
    if (changed)
        OnSelectionChanged(true);
}

bool CManager::IsUserSelectable(uint32_t id) const {
    return m_guiInterface && m_guiInterface->GetUserSelectableValue(id) > 0.0f;
}

// Maps a picked entity to the one that should be selected, or 0 for none. It must be alive,
// selectable and under the player's control; a construction site yields its building and, if
// leaderForSoldier is set, a soldier yields its leader.
uint32_t CManager::GetSelectableEntity(uint32_t id, bool leaderForSoldier) {
    GGL::IGLGUIInterface* logic = m_guiInterface;
    if (!logic || !m_engineInterface || id == 0 || !logic->GetEntity(id))
        return 0;
    if (!IsPlayerControlled(logic->GetPlayer(id)) || !IsUserSelectable(id) ||
        m_engineInterface->GetEntityHealth(id) <= 0 || m_engineInterface->IsEntityDeadOrMissing(id))
        return 0;
    if (!logic->IsDorvain(id)) {
        if (logic->IsBuilding(id))
            return id;
        if (logic->IsConstructionSite(id))
            return logic->GetBuildingOfEntity(id);
        return 0;
    }
    if (leaderForSoldier && logic->IsSoldier(id)) {
        id = logic->GetLeaderOfSoldier(id);
        // The checks above were made on the soldier, so the leader's own selectability is tested
        // here.
        if (id == 0 || !IsUserSelectable(id))
            return 0;
    }
    if (logic->IsLeader(id) || logic->IsSerf(id) || logic->IsHero(id) || logic->IsWorker(id))
        return id;
    return 0;
}

}  // namespace GGUI
