#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/engine/C2DBitArray.h"
#include "logic/interfaces/PlayerExplorationView.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EGL {

class CEntityVectorMap;

// One unit's view: a circle of `radius` cells around cell (centerV, centerW).
struct CExplorationCircle {
    uint32_t centerV = 0;
    uint32_t centerW = 0;
    uint32_t radius = 0;
};

// A player's exploration: the map being drawn, the last finished one (what
// the player sees now) and every cell ever seen. The update object draws the
// circles of this player and of those it shares with into the work map.
//
// Saved through its field table, the three maps as objects. A read leaves the
// maps it brings beside the handler's own; AfterLoad takes them over.
class CPlayerExplorationHandler : public QN::IObject, public IPlayerExplorationView {
public:
    static constexpr uint32_t ClassId = 0xEE20FA93;
    static constexpr int MaxPlayer = 8;
    // Largest map side, and circle centre or radius (a radius that covers
    // such a map from any cell of it), also for a saved handler.
    static constexpr uint32_t MaxMapSize = 4096;
    static constexpr uint32_t MaxCircleValue = 2 * MaxMapSize;

    CPlayerExplorationHandler() : CPlayerExplorationHandler(1, 0, 0) {}
    CPlayerExplorationHandler(uint32_t playerId, uint32_t sizeX, uint32_t sizeY);
    ~CPlayerExplorationHandler() override;
    CPlayerExplorationHandler(const CPlayerExplorationHandler&) = delete;
    CPlayerExplorationHandler& operator=(const CPlayerExplorationHandler&) = delete;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "PlayerID", "ShareExplorationWithPlayersMask", "ExplorationMapSizeX"/"Y",
    // "ExplorationMapWork"/"Current"/"Seen", "ExplorationCircle" ("CenterV",
    // "CenterW", "Radius"), "UpdateCounter".
    static const QN::CFieldInfo* GetFieldTable();
    // After a read: takes the maps read over and checks what was read. False
    // (logged) when the data was damaged; the handler is usable either way:
    // missing or foreign maps keep the handler's own, maps of the wrong size
    // start empty, and circles out of range are dropped.
    bool AfterLoad();

    // Shares (or stops sharing) player's circles into this player's maps; not for oneself.
    void SetShareExploration(int player, bool on);
    bool SharesWith(int player) const { return player >= 1 && player <= MaxPlayer && (shareMask >> player) & 1; }

    void ResetWork();
    // This player's circles from its entities (range above 0 only).
    void GatherCircles(const CEntityVectorMap* entities);
    void ClearCircles() { circles.clear(); }
    // Draws circles[from .. min(from + budget, count) - 1] into the work map; answers how many.
    uint32_t DrawCircles(const std::vector<CExplorationCircle>& source, uint32_t from, uint32_t budget);
    // The work map becomes current and joins the seen map.
    void Publish();

    // The current map as the visible cells, the seen map as the explored ones.
    SExplorationView GetExplorationView() const override { return {m_current->View(), m_seen->View(), updateCounter}; }

    const C2DArray1Bit& GetCurrent() const { return *m_current; }
    const C2DArray1Bit& GetSeen() const { return *m_seen; }
    const C2DArray1Bit& GetWork() const { return *m_work; }

    uint32_t playerId = 1;
    uint32_t shareMask = 0;
    uint32_t mapSizeX = 0;
    uint32_t mapSizeY = 0;
    std::vector<CExplorationCircle> circles;
    uint32_t updateCounter = 0;

private:
    friend struct CExplorationFields;
    enum { Work, Current, Seen, MapCount };

    // Points the saved slots at the maps in use.
    void AliasMaps();
    std::unique_ptr<C2DArray1Bit>& Map(int index);

    std::unique_ptr<C2DArray1Bit> m_work;
    std::unique_ptr<C2DArray1Bit> m_current;
    std::unique_ptr<C2DArray1Bit> m_seen;
    // The maps as the field table writes and reads them: the maps in use, or
    // objects a read made, owned here until AfterLoad.
    QN::IObject* m_mapSlots[MapCount] = {};
    std::vector<uint32_t> m_types;  // reused by GatherCircles
};

// The cyclic redraw of every player's exploration, spread over about six turns.
class CPlayerExplorationUpdate : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x081E57CD;
    static constexpr uint32_t Unlimited = 0xFFFFFFFFu;
    static constexpr uint32_t DrawingTurns = 6;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    void SetPlayerRange(uint32_t first, uint32_t last);
    // `handlers` is indexed by player 1..8 (entry 0 unused), null for absent
    // players; `entities` likewise gives each player's entities.
    void Tick(CPlayerExplorationHandler* const* handlers, const CEntityVectorMap* const* entities);

    uint32_t state = 0;
    uint32_t firstPlayer = 1;
    uint32_t lastPlayer = 1;
    uint32_t drawPlayer = 1;
    uint32_t drawOwner = 1;
    uint32_t drawIndex = 0;
    uint32_t turnCounter = 0;
    uint32_t budget = Unlimited;

private:
    void Gather(CPlayerExplorationHandler* const* handlers, const CEntityVectorMap* const* entities);
    void ResetPosition();
    uint32_t ComputeBudget(CPlayerExplorationHandler* const* handlers) const;
    bool DrawStep(CPlayerExplorationHandler* const* handlers);
    // The players of the cycle with a handler, clipped to 1..8 (saved values are not trusted).
    uint32_t First() const { return firstPlayer < 1 ? 1 : firstPlayer; }
    uint32_t Last() const { return lastPlayer > 8 ? 8 : lastPlayer; }
};

}  // namespace EGL
