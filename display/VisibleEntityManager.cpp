/*
 * Mirrors the logic's entities of the visible regions as display entities, refilling a region when
 * the turn changes or it was marked unfilled. Update first fills all regions due, moving each
 * entity still wanted from an old chain to a current one, and only then destroys what is left in
 * the old chains. The slot table owns the entities; the chains of the cells merely link them, so
 * an entity must be unlinked before its slot is reset. Brightness is kept per slot and multiplied
 * into the tint whenever an entity is shaded.
 */
#include "display/VisibleEntityManager.h"

#include "display/DisplayProps.h"
#include "display/EntitiesTypeFlags.h"
#include "display/EntityCreation.h"
#include "display/GlobalsBase.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/VisibleRegionGrid.h"
#include "display/ornamental/OrnamentalItems.h"
#include "display/ornamental/OrnamentalItemsRegion.h"
#include "logic/interfaces/EntitiesDisplay.h"
#include "logic/interfaces/RegionInfo.h"
#include "logic/interfaces/TerrainChangeRecord.h"
#include "logic/interfaces/DisplayTables.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

namespace ED {

namespace {

// A change in either of these switches alters which entities a fill shows, so Update then marks
// every region unfilled.
constexpr uint32_t SwitchesRelevant = SwitchInvisibleObjectsOn | SwitchFogOfWarOff;
// Passed through to the logic's region query as its filter flag 2.
constexpr uint32_t SwitchFilterVisible = 0x00200000;
constexpr uint32_t SlotMask = 0xFFFF;
constexpr float CellSize = 100.0f;
// The change records are asked with both region coordinates moved by this much: region (0, 0) is
// their area (2, 2).
constexpr int32_t ChangeAreaBorder = 2;
constexpr uint8_t Seen = 255;
constexpr uint8_t Explored = 127;
constexpr size_t OrnamentalRenderReserve = 64;

int32_t CellIndex(int32_t regionX, int32_t regionY) {
    return regionX + regionY * CVisibleEntityManager::Regions;
}

bool InTable(int32_t regionX, int32_t regionY) {
    return regionX >= 0 && regionY >= 0 && regionX < CVisibleEntityManager::Regions &&
           regionY < CVisibleEntityManager::Regions;
}

// Carries the arguments of ShadeAtomic through the untyped data pointer of RpClumpForAllAtomics.
struct SShade {
    const uint8_t* tint;  // blue, green, red, alpha
    uint32_t brightness;
};

// Writes the shaded tint into the atomic's effect data, turning blue-green-red into red-green-blue
// order. A red of 200 at brightness 127 gives 200 * 127 / 255 = 99; alpha is copied unscaled.
// Atomics without effect data are passed over, and returning the atomic keeps the clump's
// iteration going.
RpAtomic* ShadeAtomic(RpAtomic* atomic, void* data) {
    const SShade& shade = *static_cast<const SShade*>(data);
    if (QNRw::SAtomicEffectData* record = QNRw::GetAtomicEffectData(atomic)) {
        record->colour[0] = uint8_t(shade.tint[2] * shade.brightness / 255);
        record->colour[1] = uint8_t(shade.tint[1] * shade.brightness / 255);
        record->colour[2] = uint8_t(shade.tint[0] * shade.brightness / 255);
        record->colour[3] = shade.tint[3];
    }
    return atomic;
}

// The ornamental entities of a region query, as the ornamental regions read them.
class CLogicOrnamentalItems final : public IOrnamentalItemIterator {
public:
    // Borrows the iterator, which therefore has to outlive this adapter.
    explicit CLogicOrnamentalItems(EGL::IEntityDisplayIterator& found) : m_found(found) {}
    bool Next(SOrnamentalItem& item) override {
        // Null entries are skipped here, since returning false would end the caller's walk early.
        while (m_found.Next()) {
            const EGL::IEntityDisplay* logic = m_found.Current();
            if (!logic)
                continue;
            EGL::CEntityDisplayIdentity identity;
            logic->GetDisplayIdentity(identity);
            EGL::CEntityPlacement placement;
            logic->GetPlacement(placement);
            item = {identity.type, placement.x, placement.y, placement.scale};
            return true;
        }
        return false;
    }

private:
    EGL::IEntityDisplayIterator& m_found;
};

IOrnamentalItems* OrnamentalItems() {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->ornamentalItems : nullptr;
}

bool ChangedAt(const EGL::CChangeRecord* record, int32_t regionX, int32_t regionY) {
    return record && record->IsAreaChanged(regionX + ChangeAreaBorder, regionY + ChangeAreaBorder);
}

}  // namespace

CVisibleEntityManager::CVisibleEntityManager(EGL::IEntitiesDisplay& logic, SVisibleEntitySources sources)
    : m_logic(logic), m_sources(std::move(sources)), m_typeFlags(m_sources.typeFlags), m_slots(Slots),
      m_brightness(Slots, Seen) {
    m_ornamentalRender.reserve(OrnamentalRenderReserve);
    // From here on m_typeFlags is set, pointing either at the caller's table or at the one owned
    // here.
    if (!m_typeFlags) {
        m_ownFlags = std::make_unique<CEntitiesTypeFlags>(m_sources.types);
        m_typeFlags = m_ownFlags.get();
    }
    // Takes the present count as the starting point, so that the first Update does not re-tint for
    // changes made earlier.
    if (m_sources.lightChanges)
        m_lightChanges = m_sources.lightChanges();
}

CVisibleEntityManager::~CVisibleEntityManager() {
    DestroyAll();
}

uint32_t CVisibleEntityManager::ReadSwitches() const {
    return m_sources.settings ? m_sources.settings->GetSwitches() : CRenderSettings::DefaultSwitches;
}

int32_t CVisibleEntityManager::ReadDetail() const {
    return m_sources.options ? m_sources.options->Get(CRenderOptions::OrnamentalDetail) : 1;
}

void CVisibleEntityManager::Update(int32_t turn, float gameTime, CVisibleRegionGrid& regions) {
    // Advanced before anything else: lastSight is compared with it both to spot duplicate regions
    // and to measure how long a region has been unseen.
    ++m_frame;
    const uint32_t switches = ReadSwitches();
    const bool forced = (switches & SwitchStartRecord) != 0;
    // With SwitchStartRecord set, every frame refills the visible regions, even within the same
    // turn. The initial m_switches has all bits set.
    if (forced || (switches & SwitchesRelevant) != m_switches) {
        MarkAllUnfilled();
        m_switches = switches & SwitchesRelevant;
    }
    const int32_t detail = ReadDetail();
    // Entities already shown were chosen under the old detail, so all are dropped. This also
    // resets the fill turns, and the loop below refills the visible regions in the same frame.
    if (detail != m_detail) {
        DestroyAll();
        m_detail = detail;
    }
    SFill fill{};
    fill.queryFlags = (switches & SwitchInvisibleObjectsOn ? 1u : 0u) | (switches & SwitchFilterVisible ? 2u : 0u);
    fill.fog = (switches & SwitchFogOfWarOff) == 0;
    fill.highQuality = detail == 1;
    // Asked once per Update, so that all regions filled in this frame use the same view. Without
    // one, FogAt treats every position as seen.
    const EGL::IPlayerExplorationView* exploration =
        fill.fog && m_sources.exploration ? m_sources.exploration() : nullptr;
    if (exploration)
        fill.exploration = exploration->GetExplorationView();
    const bool ornamental = (switches & (SwitchStartRecord | SwitchOrnamentalItemsSystemOff)) == 0;

    // First pass: only fills. Destroying leftovers here would lose an entity that has walked from
    // this region into one filled later in the loop; it would have to be built again instead of
    // being moved over.
    for (const CVisibleRegionGrid::SEntry& entry : regions.GetEntries()) {
        if (!InTable(entry.regionX, entry.regionY))
            continue;
        SCell& cell = m_cells[size_t(CellIndex(entry.regionX, entry.regionY))];
        // A region listed twice in a frame is filled once.
        if (cell.lastSight == m_frame)
            continue;
        cell.lastSight = m_frame;
        if (cell.fillTurn != turn)
            Fill(cell, entry.regionX, entry.regionY, fill, ornamental);
    }
    if (ornamental)
        HandOnOrnamentalItems(regions, fill.queryFlags);

    // Second pass: every due region has claimed its entities by now, so whatever still hangs in an
    // old chain is wanted by none of them.
    for (const CVisibleRegionGrid::SEntry& entry : regions.GetEntries()) {
        if (!InTable(entry.regionX, entry.regionY))
            continue;
        SCell& cell = m_cells[size_t(CellIndex(entry.regionX, entry.regionY))];
        // The logic has no per-frame flag of its own: every entity of list A moves or animates per frame.
        ForEach(cell.lists[0].Current().head, [&](CEntity* entity) { entity->Update(turn, gameTime); });
        // fillTurn is written here and not in the first pass, because the old value is what tells
        // this pass that the region was refilled.
        if (cell.fillTurn != turn) {
            DestroyChain(cell.lists[0].Old());
            DestroyChain(cell.lists[1].Old());
            cell.fillTurn = turn;
        }
    }

    // Both lists are placed and tinted anew from the logic, including list B, whose entities get
    // no per-frame Update above.
    if (forced) {
        for (const CVisibleRegionGrid::SEntry& entry : regions.GetEntries()) {
            if (!InTable(entry.regionX, entry.regionY))
                continue;
            SCell& cell = m_cells[size_t(CellIndex(entry.regionX, entry.regionY))];
            for (SList& list : cell.lists) {
                ForEach(list.Current().head, [&](CEntity* entity) {
                    if (EGL::IEntityDisplay* logic = entity->GetLogic()) {
                        EGL::CEntityPlacement placement;
                        logic->GetPlacement(placement);
                        entity->Place(placement);
                    }
                    Retint(entity);
                });
            }
        }
    }

    Sweep();

    // Goes through all cells, not just the visible ones: a region out of sight may still hold
    // entities that come back into view before they are swept.
    if (m_sources.lightChanges) {
        const uint32_t changes = m_sources.lightChanges();
        if (changes != m_lightChanges) {
            m_lightChanges = changes;
            for (SCell& cell : m_cells)
                RetintCell(cell);
        }
    }
}

void CVisibleEntityManager::Fill(SCell& cell, int32_t regionX, int32_t regionY, const SFill& fill, bool ornamental) {
    // Bit n selects category n: 0x1E is 1 to 4, 0x20 is 5, and 0x60 is 5 and 6. Category 6 comes
    // into list B only when the ornamental regions do not take it.
    const uint32_t masks[2] = {MaskListA, ornamental ? MaskListBOrnamental : MaskListB};
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<EGL::IEntityDisplayIterator> found =
            m_logic.CreateRegionIterator(regionX, regionY, masks[i], fill.queryFlags);
        // Without an iterator the chains are still swapped, so the entities shown so far become
        // the old chain and Update destroys them.
        if (found)
            Synchronise(cell.lists[i], *found, fill);
        else
            cell.lists[i].current ^= 1;
    }
}

// Turns a world position into a fog cell of 100 units: x = 250 lies in cell 2. Negative positions
// are answered before the conversion to unsigned, and no exploration view counts as seen.
int32_t CVisibleEntityManager::FogAt(const EGL::SExplorationView* exploration, float x, float y) {
    if (!exploration)
        return 2;
    if (x < 0.0f || y < 0.0f)
        return 0;
    const auto cellX = uint32_t(x / CellSize);
    const auto cellY = uint32_t(y / CellSize);
    if (exploration->visible.Get(cellX, cellY))
        return 2;
    return exploration->explored.Get(cellX, cellY) ? 1 : 0;
}

// Makes the list's current chain match the query. The chains are swapped first, so the entities of
// the last fill start out in the old chain; each one found again is moved across, and the rest
// stay behind for Update to destroy.
void CVisibleEntityManager::Synchronise(SList& list, EGL::IEntityDisplayIterator& found, const SFill& fill) {
    list.current ^= 1;
    // Nothing should be left from the last fill; the old chain was emptied then.
    DestroyChain(list.Current());
    const uint8_t shownTypes = fill.highQuality
                                   ? CEntitiesTypeFlags::NotHighQualityOnly | CEntitiesTypeFlags::HighQualityOnly
                                   : CEntitiesTypeFlags::NotHighQualityOnly;
    while (found.Next()) {
        EGL::IEntityDisplay* logic = found.Current();
        if (!logic)
            continue;
        EGL::CEntityDisplayIdentity record;
        logic->GetDisplayIdentity(record);
        // Different ids can share a slot: 0x10005 and 0x20005 both land in slot 5. The full id is
        // therefore compared before the display entity is reused.
        const uint32_t slot = record.id & SlotMask;
        CEntity* shown = m_slots[slot].get();
        if (shown && (shown->GetEntityID() != record.id || shown->GetLogicModel() != record.model ||
                      (shown->GetFlags() & CEntity::FlagRebuild))) {
            Destroy(shown);
            shown = nullptr;
        }
        const uint8_t typeFlags = m_typeFlags->Get(record.type);
        int32_t visibility = fill.fog ? FogAt(fill.exploration ? &*fill.exploration : nullptr, record.x, record.y) : 2;
        // An explored cell out of sight shows only types flagged for it; for the others it counts
        // as unexplored.
        if (visibility == 1 && !(typeFlags & CEntitiesTypeFlags::RenderInFoW))
            visibility = 0;
        // An entity that has become hidden is destroyed at once rather than left to the old chain,
        // as it may be linked in another region's current chain.
        if (visibility == 0 || !(typeFlags & shownTypes)) {
            if (shown)
                Destroy(shown);
            continue;
        }
        if (!shown) {
            // A type number beyond the table yields null, and no display entity is made for it.
            const CDisplayEntityProps* type = m_sources.types && record.type < m_sources.types->props.size()
                                                  ? m_sources.types->props[record.type]
                                                  : nullptr;
            std::unique_ptr<CEntity> made = type ? CreateDisplayEntity(*logic, *type, m_sources.context) : nullptr;
            if (!made)
                continue;
            shown = made.get();
            m_slots[slot] = std::move(made);
            ++m_count;
        }
        // Has to be stored before Shade, which reads the slot's brightness.
        m_brightness[slot] = visibility == 2 ? Seen : Explored;
        Shade(shown);
        // A reused entity may hang in the old chain of this list or in a chain of another cell; a
        // new one is in none, which Unlink accepts.
        Unlink(shown);
        Link(list.Current(), shown);
    }
}

// A new region is built at once; then whenever the logic's change count of it moves.
void CVisibleEntityManager::HandOnOrnamentalItems(const CVisibleRegionGrid& regions, uint32_t queryFlags) {
    if (!OrnamentalItems())
        return;
    for (const CVisibleRegionGrid::SEntry& entry : regions.GetEntries()) {
        if (!InTable(entry.regionX, entry.regionY))
            continue;
        SCell& cell = m_cells[size_t(CellIndex(entry.regionX, entry.regionY))];
        // Region coordinates are scaled by 32 for the counter: region 3 asks at 96. Without region
        // info the count stays 0, so a region is built just once.
        const uint32_t changes =
            m_sources.regionInfo ? m_sources.regionInfo->GetRegionChangeCounter(entry.regionX * 32, entry.regionY * 32)
                                 : 0;
        if (cell.ornamental && changes == cell.ornamentalChanges)
            continue;
        if (!cell.ornamental)
            cell.ornamental = MakeOrnamentalRegion();
        cell.ornamentalChanges = changes;
        if (auto found = m_logic.CreateRegionIterator(entry.regionX, entry.regionY, MaskOrnamental, queryFlags)) {
            CLogicOrnamentalItems items(*found);
            cell.ornamental->Build(items);
        }
    }
}

std::unique_ptr<IOrnamentalItemsRegion> CVisibleEntityManager::MakeOrnamentalRegion() const {
    SOrnamentalRegionSources sources;
    sources.types = m_sources.types;
    sources.resources = m_sources.context.resources;
    sources.ground = m_sources.context.ground;
    sources.settings = m_sources.settings;
    sources.exploration = m_sources.exploration;
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    // Without display properties the region sources keep their own default luminance.
    if (globals && globals->displayProps)
        sources.seenLuminance = globals->displayProps->fogOfWarSeenLuminance;
    return std::make_unique<COrnamentalItemsRegion>(std::move(sources));
}

void CVisibleEntityManager::RenderOrnamentalItems(CVisibleRegionGrid& regions) {
    IOrnamentalItems* items = OrnamentalItems();
    if (!items)
        return;
    // The member vector is reused to keep its capacity, and cleared again after the call so that
    // no region pointers linger in it.
    m_ornamentalRender.clear();
    for (const CVisibleRegionGrid::SEntry& entry : regions.GetEntries())
        if (InTable(entry.regionX, entry.regionY))
            if (IOrnamentalItemsRegion* region = m_cells[size_t(CellIndex(entry.regionX, entry.regionY))].ornamental.get())
                m_ornamentalRender.push_back(region);
    items->Collect(m_ornamentalRender);
    m_ornamentalRender.clear();
}

// Looks at one row per frame and empties at most four of its cells. The row advances by 7 modulo
// 24 (0, 7, 14, 21, 4, ...); as 7 and 24 share no factor, 24 steps reach every row.
void CVisibleEntityManager::Sweep() {
    int32_t freed = 0;
    for (int32_t x = 0; x < Regions; ++x) {
        SCell& cell = m_cells[size_t(CellIndex(x, m_sweepRow))];
        // The unsigned difference stays right when the frame counter wraps. At 39 a region is
        // kept, at 40 it may go.
        if (m_frame - cell.lastSight <= KeepFrames)
            continue;
        if (!cell.lists[0].Current().head && !cell.lists[1].Current().head)
            continue;
        DestroyCell(cell);
        // Stopping before the end of the row leaves m_sweepRow alone, so the next frame goes on
        // with the remaining cells.
        if (++freed == SweepCellsPerFrame && x + 1 < Regions)
            return;
    }
    m_sweepRow = (m_sweepRow + SweepRowStep) % Regions;
}

void CVisibleEntityManager::MarkAllUnfilled() {
    // The entities themselves stay linked, so the next fill can reuse them.
    for (SCell& cell : m_cells)
        cell.fillTurn = -1;
}

CEntity* CVisibleEntityManager::GetEntity(uint32_t entityId) {
    CEntity* entity = m_slots[entityId & SlotMask].get();
    return entity && entity->GetEntityID() == entityId ? entity : nullptr;
}

bool CVisibleEntityManager::GetEntityPosition(uint32_t entityId, float& x, float& y) {
    const CEntity* entity = GetEntity(entityId);
    // The clump's world matrix gives the position as displayed; without a clump, the logic's
    // placement answers instead.
    if (RpClump* clump = entity ? entity->GetModelInstance() : nullptr) {
        const RwV3d& position = RwFrameGetWorldMatrix(RpClumpGetFrame(clump))->pos;
        x = position.x;
        y = position.y;
        return true;
    }
    const EGL::IEntityDisplay* logic = m_logic.GetEntityDisplay(entityId);
    if (!logic)
        return false;
    EGL::CEntityPlacement placement;
    logic->GetPlacement(placement);
    x = placement.x;
    y = placement.y;
    return true;
}

void CVisibleEntityManager::RetintChangedRegions() {
    const bool heights = m_sources.heightChanges && m_sources.heightChanges->HasChanges();
    const bool colours = m_sources.colourChanges && m_sources.colourChanges->HasChanges();
    // Spares the scan of all 576 regions when neither record holds a change.
    if (!heights && !colours)
        return;
    for (int32_t y = 0; y < Regions; ++y)
        for (int32_t x = 0; x < Regions; ++x)
            if (ChangedAt(m_sources.heightChanges, x, y) || ChangedAt(m_sources.colourChanges, x, y))
                RetintCell(m_cells[size_t(CellIndex(x, y))]);
}

void CVisibleEntityManager::DestroyAll() {
    // Cells go first: resetting the slots while chains still link the entities would leave the
    // chain heads dangling.
    for (SCell& cell : m_cells) {
        DestroyCell(cell);
        cell.ornamental.reset();
    }
    for (std::unique_ptr<CEntity>& slot : m_slots)
        slot.reset();
    m_count = 0;
}

std::vector<CEntity*> CVisibleEntityManager::GetRegionEntities(int32_t regionX, int32_t regionY) const {
    std::vector<CEntity*> entities;
    if (!InTable(regionX, regionY))
        return entities;
    for (const SList& list : m_cells[size_t(CellIndex(regionX, regionY))].lists)
        ForEach(list.chains[list.current].head, [&](CEntity* entity) { entities.push_back(entity); });
    return entities;
}

int32_t CVisibleEntityManager::GetFillTurn(int32_t regionX, int32_t regionY) const {
    return InTable(regionX, regionY) ? m_cells[size_t(CellIndex(regionX, regionY))].fillTurn : -1;
}

void CVisibleEntityManager::DestroyCell(SCell& cell) {
    for (SList& list : cell.lists) {
        DestroyChain(list.chains[0]);
        DestroyChain(list.chains[1]);
    }
    cell.fillTurn = -1;
}

// Ends because Destroy unlinks the head, which moves the chain on to the next entity.
void CVisibleEntityManager::DestroyChain(SChain& chain) {
    while (chain.head)
        Destroy(chain.head);
}

void CVisibleEntityManager::Destroy(CEntity* entity) {
    // Must come before the reset, since it reads the entity's links and repairs its neighbours.
    Unlink(entity);
    std::unique_ptr<CEntity>& slot = m_slots[entity->GetEntityID() & SlotMask];
    if (slot.get() == entity) {
        slot.reset();
        --m_count;
    }
}

// Puts the entity at the head; it must not be in a chain already. The entity keeps the chain's
// address, so chains must not move in memory, which the fixed array of cells ensures.
void CVisibleEntityManager::Link(SChain& chain, CEntity* entity) {
    entity->cellList = &chain;
    entity->cellPrevious = nullptr;
    entity->cellNext = chain.head;
    if (chain.head)
        chain.head->cellPrevious = entity;
    chain.head = entity;
}

// Takes the entity out of whichever chain it names in cellList, without the caller having to know
// it. An entity in no chain is left untouched.
void CVisibleEntityManager::Unlink(CEntity* entity) {
    auto* chain = static_cast<SChain*>(entity->cellList);
    if (!chain)
        return;
    if (entity->cellPrevious)
        entity->cellPrevious->cellNext = entity->cellNext;
    else
        chain->head = entity->cellNext;
    if (entity->cellNext)
        entity->cellNext->cellPrevious = entity->cellPrevious;
    entity->cellList = nullptr;
    entity->cellPrevious = entity->cellNext = nullptr;
}

template <typename F>
void CVisibleEntityManager::ForEach(CEntity* head, F&& f) {
    for (CEntity* entity = head; entity;) {
        // Read before the call, because f may destroy the entity; f must not destroy the following
        // one.
        CEntity* next = entity->cellNext;
        f(entity);
        entity = next;
    }
}

void CVisibleEntityManager::Shade(CEntity* entity) {
    // An entity without a model instance has nothing to shade.
    if (RpClump* clump = entity->GetModelInstance()) {
        SShade shade{entity->GetTint(), m_brightness[entity->GetEntityID() & SlotMask]};
        RpClumpForAllAtomics(clump, ShadeAtomic, &shade);
    }
}

void CVisibleEntityManager::Retint(CEntity* entity) {
    // Comes first because Shade multiplies the tint that the entity reports at that moment.
    entity->Retint();
    Shade(entity);
}

void CVisibleEntityManager::RetintCell(SCell& cell) {
    for (SList& list : cell.lists)
        ForEach(list.Current().head, [this](CEntity* entity) { Retint(entity); });
}

}  // namespace ED
