/*
 * Runs a building that units can cross: it raises the stored water level to the deck, opens the
 * bridge area for walking once construction is complete, and clears that area of units and animals
 * when the bridge falls. The area rectangles and the deck height come from the bridge props, and
 * without them these steps are skipped. The base class does its part first in creation, blocking
 * and progress updates, while Destroy clears the area before handing over to it. During Destroy,
 * m_beingDestroyed holds UpdateBlocking back.
 */
#include "logic/entities/buildings/BridgeEntity.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/buildings/BridgeProperties.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace GGL {

using EGL::C2DVector;

namespace {

constexpr int32_t AnimalCategory = 2;
// Widens the deck rectangles by five steps of 100 on each side when the level is written; the
// search for victims uses the smaller ClearMargin.
constexpr float DeckMargin = 500.0f;
constexpr float ClearMargin = 100.0f;
constexpr int64_t Step = 100;

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

std::vector<EGL::CLandscapeRect> LandscapeRects(const std::vector<EGL::CBlockingRect>& areas) {
    std::vector<EGL::CLandscapeRect> rects;
    rects.reserve(areas.size());
    for (const EGL::CBlockingRect& area : areas)
        rects.push_back({area.low, area.high});
    return rects;
}

// A float of type data as an integer, held within +-1e9 (NaN gives 0).
int64_t ToInt(float value) {
    // The negated comparison lets NaN in as well; NaN < 0 is false, so it gives 0, while large
    // negative values give the lower bound. The cast below thus never meets a value that int64_t
    // cannot hold.
    if (!(value > -1.0e9f))
        return value < 0.0f ? -1000000000 : 0;
    return value < 1.0e9f ? static_cast<int64_t>(value) : 1000000000;
}

// The first value from `from` in steps of Step that is not below `low`.
int64_t FirstAtOrAbove(int64_t from, int64_t low) {
    // Rounds the number of steps up, so the result stays on the grid that starts at `from`. From
    // -700 with low -650: (50 + 99) / 100 = 1 step, giving -600.
    return from >= low ? from : from + (low - from + Step - 1) / Step * Step;
}

// The attachment may have been made from either side, so links in both directions count.
bool IsHeroHawk(EGL::CGLEEntity& entity) {
    const uint32_t hawk = ATTACHMENT_HERO_HAWK.GetID();
    EGL::CGLEAttachableBase& links = entity.GetAttachable();
    return EGL::Count(links.LinksToEntities(), hawk) > 0 || EGL::Count(links.LinksFromEntities(), hawk) > 0;
}

}  // namespace

CBridgeEntity::CBridgeEntity() {
    AddEventHandler(EGL::EventId::HealthReachedZero,
                    new EGL::TEventHandler<EGL::EventId::HealthReachedZero, QN::CEvent, CBridgeEntity>(
                        this, &CBridgeEntity::OnHealthZero));
}

const CBridgeProperties* CBridgeEntity::GetBridgeProps() const {
    return dynamic_cast<const CBridgeProperties*>(GetTypeProps());
}

void CBridgeEntity::CreateBehaviors() {
    CBuilding::CreateBehaviors();
    WriteDeckHeight();
}

void CBridgeEntity::AttachBehaviors() {
    CBuilding::AttachBehaviors();
    WriteDeckHeight();
}

void CBridgeEntity::Destroy(bool keepLinks) {
    if (IsDestroyed())
        return;
    // From here until the end of Destroy, UpdateBlocking returns at once; a call during the
    // teardown would otherwise mark the bridge area again.
    m_beingDestroyed = true;
    // With keepLinks set, neither the units, the landscape nor the attached base is touched, and
    // only the building's own destruction runs.
    if (!keepLinks) {
        ClearBridgeArea();
        const CBridgeProperties* props = GetBridgeProps();
        if (EGL::CGLELandscape* landscape = Landscape(); landscape && props)
            landscape->ClearBlockingRects(m_position, LandscapeRects(props->bridgeArea), m_orientation, BridgeMask);
        if (EGL::CGLEEntity* base = EGL::GetEntityByID(GetAttachedTo(ATTACHMENT_BUILDING_BASE.GetID())))
            base->Kill(false);
    }
    CBuilding::Destroy(keepLinks);
    m_beingDestroyed = false;
}

void CBridgeEntity::UpdateBlocking() {
    if (m_beingDestroyed)
        return;
    CBuilding::UpdateBlocking();
    const CBridgeProperties* props = GetBridgeProps();
    EGL::CGLELandscape* landscape = Landscape();
    // Asks the base class by name, because this class's own version reports 1.0 for a bridge still
    // under construction. Written as a negated comparison, it also stops on NaN.
    if (!props || !landscape || !(CBuilding::GetConstructionProgress() >= 1.0f))
        return;
    for (const EGL::CBlockingRect& area : props->bridgeArea) {
        // Comes after the base class's blocking, so that the walking bits are cleared last and the
        // deck can be crossed.
        landscape->SetBlockingRect(m_position, area.low, area.high, m_orientation, BridgeMask);
        landscape->ClearBlockingRect(m_position, area.low, area.high, m_orientation, WalkingMask);
    }
}

void CBridgeEntity::SetConstructionProgress(float progress) {
    CBuilding::SetConstructionProgress(progress);
    // The stored value is read back rather than using the argument, so the model follows what the
    // base class kept. At 0.4 a construction model is chosen, at 1.0 model 0.
    const float stored = CBuilding::GetConstructionProgress();
    const CBridgeProperties* props = GetBridgeProps();
    if (m_taskState != DestroyedTaskState && stored < 1.0f && props)
        SetModel(props->ConstructionModelFor(stored));
    else
        SetModel(0);
}

float CBridgeEntity::GetConstructionProgress() const {
    // Callers see a finished bridge in every state but the destroyed one; code here that needs the
    // real progress must go to CBuilding.
    return m_taskState != DestroyedTaskState ? 1.0f : CBuilding::GetConstructionProgress();
}

// Whatever position is asked for, the answer is the bridge's own.
C2DVector CBridgeEntity::GetFreePositionNear(const C2DVector&) { return m_position; }

void CBridgeEntity::RegisterWithPlayer() {
    CBuilding::RegisterWithPlayer();
    UpdateBlocking();
}

void CBridgeEntity::WriteDeckHeight() {
    const CBridgeProperties* props = GetBridgeProps();
    EGL::CGLELandscape* landscape = Landscape();
    if (!props || !landscape)
        return;
    const EGL::CGLETerrainHiRes& nodes = landscape->GetTerrainHiRes();
    EGL::CGLETerrainLowRes& water = landscape->GetTerrainLowRes();
    const auto nodeX = static_cast<int32_t>(std::floor(m_position.x * 0.01f + 0.5f));
    const auto nodeY = static_cast<int32_t>(std::floor(m_position.y * 0.01f + 0.5f));
    if (!nodes.IsOnHiRes(nodeX, nodeY))
        return;
    // Added in 64 bits so that the sum cannot wrap, then held to the 16-bit range: 65000 + 1000 =
    // 66000 is stored as 65535.
    const uint64_t deck = static_cast<uint64_t>(nodes.GetHeight(nodeX, nodeY)) + props->height;
    const auto level = static_cast<uint16_t>(std::min<uint64_t>(deck, 0xFFFF));
    // Only points on the map count; a huge area from type data costs no more than the map.
    const C2DVector world = landscape->GetWorldSize();
    // The limits are offsets from the bridge, like the area itself, with one step to spare. On a
    // map 10000 wide with the bridge at x = 3000 they are -3100 and 7100.
    const int64_t lowX = ToInt(-m_position.x) - Step;
    const int64_t highX = ToInt(world.x - m_position.x) + Step;
    const int64_t lowY = ToInt(-m_position.y) - Step;
    const int64_t highY = ToInt(world.y - m_position.y) + Step;
    for (const EGL::CBlockingRect& area : props->bridgeArea) {
        const int64_t endX = std::min(ToInt(area.high.x + DeckMargin), highX);
        const int64_t endY = std::min(ToInt(area.high.y + DeckMargin), highY);
        for (int64_t x = FirstAtOrAbove(ToInt(area.low.x - DeckMargin), lowX); x < endX; x += Step) {
            for (int64_t y = FirstAtOrAbove(ToInt(area.low.y - DeckMargin), lowY); y < endY; y += Step) {
                const float gx = (static_cast<float>(x) + m_position.x) * 0.01f;
                const float gy = (static_cast<float>(y) + m_position.y) * 0.01f;
                // Four grid points make one water cell, and a sample may lie between two points.
                // At gx = 7.5, floor gives 7 / 4 = 1 and ceil gives 8 / 4 = 2, so the cells on
                // both sides get the level.
                const int32_t cells[2][2] = {{static_cast<int32_t>(std::floor(gx)) / 4,
                                              static_cast<int32_t>(std::floor(gy)) / 4},
                                             {static_cast<int32_t>(std::ceil(gx)) / 4,
                                              static_cast<int32_t>(std::ceil(gy)) / 4}};
                for (const auto& cell : cells)
                    if (water.IsOnLowRes(cell[0], cell[1]))
                        water.SetWaterLevel(cell[0], cell[1], level);
            }
        }
    }
}

void CBridgeEntity::ClearBridgeArea() {
    const CBridgeProperties* props = GetBridgeProps();
    if (!props)
        return;
    std::vector<uint32_t> found;
    for (const EGL::CBlockingRect& area : props->bridgeArea) {
        const C2DVector low{m_position.x + area.low.x - ClearMargin, m_position.y + area.low.y - ClearMargin};
        const C2DVector high{m_position.x + area.high.x + ClearMargin, m_position.y + area.high.y + ClearMargin};
        EGL::CGLEEntityAreaIterator inside(low, high);
        // Areas may overlap, so an id already found is not listed again.
        while (inside.Next())
            if (std::find(found.begin(), found.end(), inside.Current()) == found.end())
                found.push_back(inside.Current());
    }
    // Ids first: the handling moves and kills entities.
    for (uint32_t id : found) {
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        // Entities can vanish while earlier ids are handled, and the bridge itself may lie in its
        // own area.
        if (!entity || entity == this)
            continue;
        // Units drown and animals are killed, except a hawk linked to a hero; other entities stay
        // as they are.
        if (CDorvain* unit = CDorvain::FromEntity(entity))
            unit->Drown();
        else if (entity->GetAccessCategory() == AnimalCategory && !IsHeroHawk(*entity))
            entity->Kill(false);
    }
}

// Clears the area as soon as health runs out; Destroy does so again, unless links are kept, for
// whatever has entered since.
void CBridgeEntity::OnHealthZero(QN::CEvent*) { ClearBridgeArea(); }

namespace {

// Bridges are made from bridge props.
const QN::CPropsRegistration s_bridgeEntityProps(CBridgeEntity::ClassId, CBridgeProperties::ClassId);

}  // namespace

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBridgeEntity);
