/*
 * Draws texts and icons over the 3D view, once a frame, from Render through RenderFrame. Each
 * frame first settles the entity under the cursor, then the one to highlight, and only then walks
 * the entities on screen. Each valid one gets a fresh record from the logic, a screen anchor, its
 * base items and, if highlighted, selected or covered by the show-all switch, its details. The
 * hover tracker carries over between frames, while the highlight is rebuilt in each. Two script
 * functions reach the widget through a file-wide pointer to flip its switches.
 */
#include "gui/game/OnScreenInformationWidget.h"

#include "gui/game/Manager.h"
#include "gui/game/NotesWindowController.h"
#include "gui/game/OnScreenCanvas.h"
#include "gui/game/OnScreenElements.h"
#include "gui/game/OnScreenLogic.h"
#include "gui/game/OnScreenRenderer.h"
#include "gui/game/SelectionState.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/PlatformUtils.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "script/LuaValues.h"

#include <algorithm>
#include <cmath>

namespace GGUI {
namespace {

// Does not own the widget; the constructor sets it and the destructor clears it.
C3DOnScreenInformationCustomWidget* s_onScreenInformation = nullptr;

constexpr float OnScreenGridSize = 100.0f;
constexpr float DefaultHeightOffset = 200.0f;

using R = COnScreenRenderer;

// The logic's terrain height at the grid node of a world position; 0 outside the map.
float OnScreenGridHeight(IViewServices& view, float x, float y) {
    float height = 0.0f;
    uint32_t tile = 0;
    // Floor, unlike a plain cast, keeps positions just outside the map apart from the first node:
    // -50 / 100 gives node -1, where truncation would give 0. A position of 350 gives node 3.
    view.GetGridCell(static_cast<int32_t>(std::floor(x / OnScreenGridSize)), static_cast<int32_t>(std::floor(y / OnScreenGridSize)),
                     height, tile);
    return height;
}

// Where the entity's information is drawn, in screen pixels; false when that is off screen.
bool OnScreenAnchor(IViewServices& view, IOnScreenLogic& logic, const SOnScreenRecord& record, const SScreenEntity& entity,
            float& screenX, float& screenY) {
    float x = entity.x;
    float y = entity.y;
    float z = entity.z;
    // A construction site replaces the displayed position altogether, height included, with the
    // site's own spot on the terrain.
    if (record.hasConstructionSite) {
        x = record.siteX;
        y = record.siteY;
        z = OnScreenGridHeight(view, x, y);
    } else if (!record.hasUnit) {
        // What is not a unit is anchored no lower than the terrain at its logic position: a
        // displayed z of 120 over ground at 300 counts as 300. A unit keeps its displayed z.
        float logicX = 0.0f;
        float logicY = 0.0f;
        if (logic.GetPosition(entity.entityId, logicX, logicY))
            z = std::max(z, OnScreenGridHeight(view, logicX, logicY));
    }
    // The size value lifts the anchor above the entity: z 300 with the default offset of 200
    // projects the point at 500.
    return view.ProjectToScreen(x, y, z + record.info.sizeValue, screenX, screenY);
}

SOnScreenRecord OnScreenRecord(IOnScreenLogic& logic, int32_t player, uint32_t id, bool hasDisplayEntity) {
    SOnScreenRecord record;
    record.info.entityId = id;
    // Set before Fill, so the default offset stands wherever the logic writes no value of its own.
    record.info.sizeValue = DefaultHeightOffset;
    record.hasDisplayEntity = hasDisplayEntity;
    logic.Fill(player, record);
    return record;
}

// The setter comes in as a member pointer, so both script functions share one way of reading the
// argument. Any non-zero integer switches on; 0.5 truncates to 0 and switches off.
void ApplyOnScreenSwitch(EScr::CLuaState* L, void (C3DOnScreenInformationCustomWidget::*set)(bool)) {
    QN::SetFloatingPointMode();
    const int32_t value = EScr::LuaGetInt(L, 1);
    if (C3DOnScreenInformationCustomWidget* widget = C3DOnScreenInformationCustomWidget::GetInstance())
        (widget->*set)(value != 0);
}

}  // namespace

C3DOnScreenInformationCustomWidget::C3DOnScreenInformationCustomWidget()
    : C3DOnScreenInformationCustomWidget(EGL::GetIDTable(EGL::EIDTable::EntityTypes)) {}

C3DOnScreenInformationCustomWidget::C3DOnScreenInformationCustomWidget(const QN::IIDManager* entityTypes)
    : m_renderer(std::make_unique<COnScreenRenderer>(entityTypes)) {
    s_onScreenInformation = this;
}

C3DOnScreenInformationCustomWidget::~C3DOnScreenInformationCustomWidget() {
    // An older widget destroyed after a newer one was made must leave the newer one's pointer in
    // place.
    if (s_onScreenInformation == this)
        s_onScreenInformation = nullptr;
}

C3DOnScreenInformationCustomWidget* C3DOnScreenInformationCustomWidget::GetInstance() {
    return s_onScreenInformation;
}

void* C3DOnScreenInformationCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // The class has two bases and a void pointer carries no type, so the caller must get the
    // address of the ICustomWidget part, which can differ from that of the whole object.
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

void C3DOnScreenInformationCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) {
    CManager* manager = CManager::GetExisting();
    if (!manager)
        return;
    // Logic and canvas live for this call only, so the reference to the manager is not kept from
    // one frame to the next.
    COnScreenLogic logic(*manager);
    CGuiOnScreenCanvas canvas;
    RenderFrame(*manager, logic, canvas);
}

void C3DOnScreenInformationCustomWidget::RenderFrame(CManager& manager, IOnScreenLogic& logic,
                                                      IOnScreenCanvas& canvas) {
    // One time stamp serves the whole frame, so hover linger and feedback age are measured against
    // the same moment.
    const float now = GuiSeconds();
    // UpdateHighlight returns early when nothing is hovered, so last frame's highlight has to be
    // cleared here. It also reads what UpdateHover settles, so the two calls cannot be swapped.
    m_highlight = STracker();
    UpdateHover(manager, logic, now);
    UpdateHighlight(manager, logic, now);

    IViewServices& view = manager.GetViewServices();
    std::vector<SScreenEntity> onScreen;
    view.GetEntitiesOnScreen(onScreen);
    const int32_t player = manager.GetControlledPlayer();
    for (const SScreenEntity& entity : onScreen) {
        if (!logic.IsEntityIDValid(entity.entityId))
            continue;
        const SOnScreenRecord record = OnScreenRecord(logic, player, entity.entityId, true);
        float x = 0.0f;
        float y = 0.0f;
        if (!OnScreenAnchor(view, logic, record, entity, x, y))
            continue;
        // showsMine holds back only the highlight from hovering; a selected entity still gets its
        // details.
        const bool highlighted =
            (m_highlight.hasEntity && m_highlight.current == entity.entityId && !record.info.showsMine) ||
            manager.GetSelection().Contains(entity.entityId);
        DrawBase(manager, logic, canvas, record, x, y);
        if (highlighted || (m_showAll && record.hasUnit))
            DrawDetails(manager, logic, canvas, record, x, y);
    }
    // Ages come from the clock, so entries that pass their lifetime while the switch is off are
    // dropped undrawn once it is on again.
    if (m_showEffects)
        m_renderer->RenderResourceFeedback(view, canvas, now);
}

void C3DOnScreenInformationCustomWidget::UpdateHover(CManager& manager, IOnScreenLogic& logic, float now) {
    const C3DViewHandler& handler = manager.Get3DViewHandler();
    const std::unique_ptr<IPickFilter> filter = MakePickFilter(manager, false);
    const uint32_t picked =
        manager.GetViewServices().PickEntity(handler.GetMouseX(), handler.GetMouseY(), filter.get());
    // Only a real pick renews the time. Without one, the last entity stands in as the current one
    // until the linger runs out.
    if (picked != 0) {
        m_hover.current = picked;
        m_hover.last = picked;
        m_hover.time = now;
    } else {
        m_hover.current = m_hover.last;
    }
    // Runs after current was taken from last, so the entity still counts for this frame and is
    // gone in the next. Picked last at 10.0, it is kept at 10.6; at 10.8 last is cleared, and the
    // following frame finds 0.
    if (now - m_hover.time > HoverLinger)
        m_hover.last = 0;
    m_hover.hasEntity = m_hover.current != 0 && logic.IsEntityIDValid(m_hover.current);
    // An entity that has ceased to exist is forgotten at once, without waiting for the linger.
    if (!m_hover.hasEntity) {
        m_hover.current = 0;
        m_hover.last = 0;
    }
}

void C3DOnScreenInformationCustomWidget::UpdateHighlight(CManager& manager, IOnScreenLogic& logic, float now) {
    if (!m_hover.hasEntity)
        return;
    const SOnScreenRecord record = OnScreenRecord(logic, manager.GetControlledPlayer(), m_hover.current, false);
    uint32_t id = m_hover.current;
    // A linked entity takes precedence over the construction site's building; with neither, the
    // hovered entity itself is highlighted.
    if (record.info.relatedEntity != 0)
        id = record.info.relatedEntity;
    else if (record.hasConstructionSite)
        id = record.buildingId;
    m_highlight.current = id;
    m_highlight.last = id;
    m_highlight.time = now;
    // The redirected id gets its own check, as only the hovered one was tested so far. RenderFrame
    // must therefore look at hasEntity before it compares ids.
    m_highlight.hasEntity = logic.IsEntityIDValid(id);
}

void C3DOnScreenInformationCustomWidget::DrawBase(CManager& manager, IOnScreenLogic& logic, IOnScreenCanvas& canvas,
                                                  const SOnScreenRecord& record, float x, float y) {
    SOnScreenDraw draw{canvas, logic, manager.GetControlledPlayer(),
                       manager.GetViewServices().GetPlayerColor(record.Owner()), false};
    const GGL::SGUIEntityInfo& info = record.info;
    if (record.hasBuilding) {
        m_renderer->Draw(R::Building, draw, record, x, y);
        m_renderer->Draw(R::Plunder, draw, record, x, y);
    } else if (record.hasUnit) {
        // The angry face needs a living worker whose work value lies strictly below the angry
        // threshold; a value equal to it draws nothing here.
        if (info.isWorker && info.healthFraction != 0.0f) {
            GGL::SGUIMotivationInfo thresholds;
            thresholds.entityId = info.entityId;
            logic.GetMotivationInfo(thresholds);
            if (info.workValue < thresholds.thresholdAngry)
                m_renderer->Draw(R::Motivation, draw, record, x, y - 25.0f);
        }
        m_renderer->Draw(R::Npc, draw, record, x, y);
        m_renderer->Draw(R::Hero, draw, record, x, y);
    } else {
        m_renderer->Draw(R::Bridge, draw, record, x, y);
        m_renderer->Draw(R::BombTick, draw, record, x, y);
    }
}

void C3DOnScreenInformationCustomWidget::DrawDetails(CManager& manager, IOnScreenLogic& logic,
                                                     IOnScreenCanvas& canvas, const SOnScreenRecord& record, float x,
                                                     float y) {
    SOnScreenDraw draw{canvas, logic, manager.GetControlledPlayer(),
                       manager.GetViewServices().GetPlayerColor(record.Owner()), false};
    const GGL::SGUIEntityInfo& info = record.info;
    // Captures draw by reference, so a change to draw.centred applies to the calls that follow it.
    const auto at = [&](R::EElement element, float ex, float ey) { m_renderer->Draw(element, draw, record, ex, ey); };
    const bool alive = info.healthFraction != 0.0f;
    if (record.hasUnit) {
        if (info.isSerf) {
            if (alive) {
                at(R::Healthbar, x, y);
                at(R::Type, x, y - 22.0f);
            }
        } else if (info.isLeader) {
            // The bar and soldier marks of a leader who is no hero shift 10 pixels left: at x 400
            // they start from 390, a hero's from 400.
            const float barX = info.isHero ? x : x - 10.0f;
            if (info.isHero)
                at(R::Type, x, y - 27.0f);
            at(R::Healthbar, barX, y - 2.0f);
            at(R::Soldiers, barX, y + 1.0f);
            at(R::Experience, x - 25.0f, y);
            at(R::Thief, x - 25.0f, y - 25.0f);
        } else if (info.isWorker) {
            if (alive) {
                at(R::Type, x - 16.0f, y);
                at(R::Task, x - 21.0f, y + 23.0f);
                at(R::Healthbar, x - 11.0f, y + 21.0f);
                at(R::Worktime, x - 11.0f, y + 24.0f);
                at(R::Motivation, x, y - 25.0f);
            }
        } else if (!info.isSoldier) {
            draw.centred = true;
            at(R::Type, x, y - 25.0f);
        }
        return;
    }
    if (record.hasBuilding) {
        at(R::Healthbar, x, y);
        at(R::Type, x, y - 22.0f);
        // The first match wins, so the order of these tests decides what a building shows. One
        // with both a resident limit and workers shows only sleepers, and a refiner is never asked
        // for its deposit.
        if (info.residentLimit > 0) {
            at(R::Sleepers, x, y + 12.0f);
        } else if (info.farmLimit > 0) {
            at(R::Workers, x, y + 12.0f);
            at(R::Chomping, x, y + 32.0f);
        } else if (info.isRefiner) {
            at(R::Refiner, x, y - 2.0f);
            at(R::Workers, x, y + 24.0f);
        } else if (logic.GetResourceDeposit(record.buildingId) != 0) {
            at(R::Resources, x, y - 1.0f);
            at(R::Workers, x, y + 25.0f);
        } else if (info.maxWorkers > 0) {
            at(R::Workers, x, y + 12.0f);
        } else if (info.isMerchant) {
            at(R::MerchantBuilding, x, y - 44.0f);
        }
        return;
    }
    if (record.Owner() == 0) {
        at(R::Resources, x, y + 12.0f);
        // The answer belongs to the element's latest draw, so Resources must be drawn first; the
        // type name appears only beside an amount. The cast relies on the factory making a
        // COnScreenElementResources for this kind.
        if (static_cast<COnScreenElementResources&>(m_renderer->GetElement(R::Resources)).IsAmountShown())
            at(R::Type, x, y);
    }
}

void C3DOnScreenInformationCustomWidget::AddResourceFeedback(uint32_t entityId, int32_t amount) {
    // Stamped with the same clock that RenderFrame reads, since the age is the difference of the
    // two.
    if (CManager* manager = CManager::GetExisting())
        m_renderer->AddResourceFeedback(manager->GetViewServices(), entityId, amount, GuiSeconds());
}

const QN::CFieldInfo* C3DOnScreenInformationCustomWidget::GetFieldTable() {
    // Holds only the end marker, so the class offers no fields of its own.
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

int DebugOnScreenShowAll(EScr::CLuaState* L) {
    ApplyOnScreenSwitch(L, &C3DOnScreenInformationCustomWidget::SetShowAll);
    return 0;
}

int DebugOnScreenShowEffects(EScr::CLuaState* L) {
    ApplyOnScreenSwitch(L, &C3DOnScreenInformationCustomWidget::SetShowEffects);
    return 0;
}

QN_REGISTER_CLASS(GGUI::C3DOnScreenInformationCustomWidget);

}  // namespace GGUI
