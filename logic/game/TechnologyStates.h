#pragma once

#include "core/Signal.h"

#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

class CNetEventEventTechnologyPlayerIDAndEntityID;
class CTechnologyStates;
struct STechnology;

// A test of one technology of a player, used by the condition checks.
class CTechConditionPredicate {
public:
    virtual ~CTechConditionPredicate() = default;
    // The technology is researched (state 4).
    virtual bool Test(const CTechnologyStates& states, uint32_t technology) const;
};

// The technology's own technology conditions hold with researched technologies.
class CPreConditionPredicate : public CTechConditionPredicate {
public:
    bool Test(const CTechnologyStates& states, uint32_t technology) const override;
};

// One player's research state of every technology, indexed by technology id
// (entry 0 is not used). States: 2 researchable, 3 in research, 4 researched;
// scripts may set others. Research is paid when it starts, refunded in full
// when it is cancelled, and advances by the player's turns (automatic
// research) or by work (AddProgress). Every operation taking a technology
// accepts only ids 1 to count - 1 of both the technology table and the
// entries; any other id does nothing and answers 0 or false. The goods, the
// game time, the entities and the statistics are reached through
// GetTechnologyServices().
class CTechnologyStates {
public:
    enum : uint32_t {
        StatePreconditionsMet = 1,  // GUI only: researchable but for entity conditions
        StateResearchable = 2,
        StateInResearch = 3,
        StateResearched = 4,
        StateNotAvailable = 5,  // GUI only
    };

    struct SEntry {
        uint32_t state = StateResearchable;
        int32_t elapsed = 0;     // research time done, ms
        uint32_t startTime = 0;  // game time in ms when research started
        uint32_t entity = 0;     // the researching building; 0 when none
    };

    CTechnologyStates() = default;
    CTechnologyStates(const CTechnologyStates&) = delete;
    CTechnologyStates& operator=(const CTechnologyStates&) = delete;

    // One researchable entry per technology id; the automatic list emptied.
    void Initialize(int player);
    // Pays and starts when the state is 2, the player can pay and the
    // conditions hold; otherwise nothing.
    void StartResearch(uint32_t technology, uint32_t entity);
    // A technology in research goes back to 2 with its costs refunded.
    void CancelResearch(uint32_t technology);
    // One turn of the automatic researches.
    void Tick();
    // Adds research time; true once the research time is reached (state 4).
    bool AddTime(uint32_t technology, int32_t milliseconds);
    // Work progress; notifies when the technology turns researched.
    void AddProgress(uint32_t technology, float seconds);
    // Researched at once (scripts, abilities), with entity 0.
    void SetResearched(uint32_t technology);
    // Tells the researched signal, then the player's statistics.
    void OnResearched(uint32_t technology, uint32_t entity);
    // 0-100 in research (0 when the research time is under 1 ms), 100 researched, else 0.
    int32_t GetProgressPercent(uint32_t technology) const;
    bool CanAfford(uint32_t technology) const;
    // All four condition groups, technologies tested with the predicate.
    bool CheckConditions(uint32_t technology, const CTechConditionPredicate& predicate) const;
    // The technology conditions only.
    bool CheckTecConditions(uint32_t technology, const CTechConditionPredicate& predicate) const;
    // The state, or 1 / 5 for a researchable one whose conditions fail.
    uint32_t GetStateForGUI(uint32_t technology) const;

    // The stored state; 0 for an id outside the entries.
    uint32_t GetState(uint32_t technology) const;
    // Sets the stored state with no researching building (scripts); nothing for an invalid id.
    void SetState(uint32_t technology, uint32_t state);
    // The entry; null for an invalid id.
    const SEntry* GetEntry(uint32_t technology) const;
    int GetPlayerID() const { return m_playerId; }
    const std::vector<SEntry>& GetEntries() const { return m_entries; }
    const std::vector<uint32_t>& GetAutomaticList() const { return m_automatic; }
    // The sync checksum's digest: a CRC from 0xFFFFFFFF over each entry's
    // state (four bytes, least significant first), entry 0 included.
    uint32_t GetDigest() const;

    // "PlayerID", "TechnologyState" (records "Type" = state, "Value" =
    // elapsed, "ResearchStartedTimeStamp", "Entity") and "TechnologyInProcess".
    static const QN::CFieldInfo* GetFieldTable();

    // Told when a technology is researched; not saved.
    QN::TSignal<const CNetEventEventTechnologyPlayerIDAndEntityID&> Researched;

private:
    // The technology's record when the id is valid for this player's entries.
    const STechnology* Find(uint32_t technology) const;
    SEntry* FindEntry(uint32_t technology);
    void RemoveFromAutomaticList(uint32_t technology);

    int32_t m_playerId = 0;
    std::vector<SEntry> m_entries;
    std::vector<uint32_t> m_automatic;
};

}  // namespace GGL
