#pragma once

#include "display/Entity.h"
#include "logic/interfaces/PlayerExplorationView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace EGL {
class CChangeRecord;
class IEntityDisplayIterator;
class IEntitiesDisplay;
class IRegionInfo;
}

namespace GGlue {
struct CEntitiesDisplayTable;
}

namespace ED {

class CEntitiesTypeFlags;
class CRenderOptions;
class CRenderSettings;
class CVisibleRegionGrid;
class IOrnamentalItemsRegion;

// Keeps a display entity for every logic entity in a landscape region the
// camera sees, and for no other; the logic globals own it while a game logic
// is attached. Positions are in world units, times in seconds.
class IVisibleEntityManager {
public:
    // Destroys the manager.
    virtual void Release() = 0;
    virtual void Update(int32_t turn, float gameTime, CVisibleRegionGrid& regions) = 0;
    virtual void RenderOrnamentalItems(CVisibleRegionGrid& regions) = 0;
    // The display entity of the id; null when none is shown.
    virtual CEntity* GetEntity(uint32_t entityId) = 0;
    // The display entity's frame position, else the logic entity's; false without either.
    virtual bool GetEntityPosition(uint32_t entityId, float& x, float& y) = 0;
    // Re-tints the entities of the regions whose heights or vertex colours changed.
    virtual void RetintChangedRegions() = 0;
    virtual void DestroyAll() = 0;

protected:
    virtual ~IVisibleEntityManager() = default;
};

// What the manager reads besides the logic's entity view. Every member may
// be null or empty; the comment says what stands in for it then.
struct SVisibleEntitySources {
    const GGlue::CEntitiesDisplayTable* types = nullptr;  // null: no type is shown
    const CEntitiesTypeFlags* typeFlags = nullptr;        // null: made from `types`
    const CRenderSettings* settings = nullptr;            // null: the default switches
    const CRenderOptions* options = nullptr;              // null: ornamental detail 1
    EGL::IRegionInfo* regionInfo = nullptr;               // null: ornamental entities never change
    // The viewing player's exploration, asked at every fill; null: every cell is seen.
    std::function<const EGL::IPlayerExplorationView*()> exploration;
    // The light's change counter; empty while there is no light.
    std::function<uint32_t()> lightChanges;
    // The terrain's height and vertex-colour change records (RetintChangedRegions).
    const EGL::CChangeRecord* heightChanges = nullptr;
    const EGL::CChangeRecord* colourChanges = nullptr;
    SEntityContext context;
};

// The visible-entity manager. Each frame every visible region is filled
// from the logic at most once per logic turn: list A with the entities of
// categories 1-4, list B with those of 5 (and 6 while the ornamental-items
// system is off); a fill reuses the display entity of an id, makes missing
// ones and destroys those the region no longer holds. Under fog of war an
// entity in an explored cell out of sight is shown at half brightness when
// its type is "RenderInFoW", else hidden; with ornamental detail 0
// "HighQualityOnly" types are hidden. Regions unseen for 40 frames are
// emptied, at most four a frame. Entities are owned here, one per slot of
// the logic's entity store (the id's low 16 bits). While the display
// globals have ornamental items and their system is on, each visible region
// keeps an ornamental-items region, built anew whenever the logic's change
// count of the region moves, and hands it to them to draw.
class CVisibleEntityManager final : public IVisibleEntityManager {
public:
    static constexpr int32_t Regions = 24;
    static constexpr int32_t Cells = Regions * Regions;
    static constexpr uint32_t Slots = 0x10000;
    static constexpr uint32_t MaskListA = 0x1E;
    static constexpr uint32_t MaskListBOrnamental = 0x20;
    static constexpr uint32_t MaskListB = 0x60;
    static constexpr uint32_t MaskOrnamental = 0x40;
    // Unseen longer than this many frames, a region's entities may be swept.
    static constexpr uint32_t KeepFrames = 39;
    static constexpr int32_t SweepCellsPerFrame = 4;
    static constexpr int32_t SweepRowStep = 7;

    CVisibleEntityManager(EGL::IEntitiesDisplay& logic, SVisibleEntitySources sources);
    ~CVisibleEntityManager() override;
    CVisibleEntityManager(const CVisibleEntityManager&) = delete;
    CVisibleEntityManager& operator=(const CVisibleEntityManager&) = delete;

    void Release() override { delete this; }
    void Update(int32_t turn, float gameTime, CVisibleRegionGrid& regions) override;
    // Hands the visible regions' ornamental items to the display globals' service.
    void RenderOrnamentalItems(CVisibleRegionGrid& regions) override;
    CEntity* GetEntity(uint32_t entityId) override;
    bool GetEntityPosition(uint32_t entityId, float& x, float& y) override;
    void RetintChangedRegions() override;
    void DestroyAll() override;

    // How many display entities exist.
    size_t GetEntityCount() const { return m_count; }
    // The region's entities (both lists' current chains); empty off the table.
    std::vector<CEntity*> GetRegionEntities(int32_t regionX, int32_t regionY) const;
    // The turn of the region's last fill; -1 for none (or off the table).
    int32_t GetFillTurn(int32_t regionX, int32_t regionY) const;

private:
    // A chain of display entities, linked through their cell-list fields.
    struct SChain {
        CEntity* head = nullptr;
    };
    // Two chains, the current and the old one.
    struct SList {
        SChain chains[2];
        int current = 0;
        SChain& Current() { return chains[current]; }
        SChain& Old() { return chains[current ^ 1]; }
    };
    struct SCell {
        int32_t fillTurn = -1;
        uint32_t lastSight = 0;
        SList lists[2];
        uint32_t ornamentalChanges = 0;
        std::unique_ptr<IOrnamentalItemsRegion> ornamental;
    };
    struct SFill {
        uint32_t queryFlags;
        bool fog;
        bool highQuality;
        std::optional<EGL::SExplorationView> exploration;
    };

    void Fill(SCell& cell, int32_t regionX, int32_t regionY, const SFill& fill, bool ornamental);
    void Synchronise(SList& list, EGL::IEntityDisplayIterator& found, const SFill& fill);
    void HandOnOrnamentalItems(const CVisibleRegionGrid& regions, uint32_t queryFlags);
    std::unique_ptr<IOrnamentalItemsRegion> MakeOrnamentalRegion() const;
    // 2 in a cell seen now, 1 in one explored, 0 otherwise.
    static int32_t FogAt(const EGL::SExplorationView* exploration, float x, float y);
    void Sweep();
    void MarkAllUnfilled();
    void DestroyChain(SChain& chain);
    void DestroyCell(SCell& cell);
    void Destroy(CEntity* entity);
    static void Link(SChain& chain, CEntity* entity);
    static void Unlink(CEntity* entity);
    // The entity's terrain tint times its brightness (255 seen, 127 explored) on every atomic.
    void Shade(CEntity* entity);
    void Retint(CEntity* entity);
    void RetintCell(SCell& cell);
    // Calls f on each entity of a chain; f may destroy the entity it is given.
    template <typename F>
    static void ForEach(CEntity* head, F&& f);
    uint32_t ReadSwitches() const;
    int32_t ReadDetail() const;

    EGL::IEntitiesDisplay& m_logic;
    SVisibleEntitySources m_sources;
    std::unique_ptr<CEntitiesTypeFlags> m_ownFlags;
    const CEntitiesTypeFlags* m_typeFlags;
    std::vector<std::unique_ptr<CEntity>> m_slots;
    std::vector<uint8_t> m_brightness;
    std::array<SCell, Cells> m_cells;
    size_t m_count = 0;
    uint32_t m_switches = 0xFFFFFFFFu;
    uint32_t m_frame = 1;
    int32_t m_sweepRow = 0;
    uint32_t m_lightChanges = 0;
    int32_t m_detail = -1;
    std::vector<IOrnamentalItemsRegion*> m_ornamentalRender;
};

}  // namespace ED
