/*
 * Moves a cursor over the ground with the mouse and asks the client to place something there on a
 * left click. HandleInput stores the mouse pixel, Follow turns it into m_position and sets the
 * cursor's mode, and Place sends that position to the client. The cursor's mode links the two
 * steps: Place does nothing while it is 0. Events are ignored until SetRenderable has supplied a
 * cursor.
 */
#include "render/ext/tools/RwPlacer.h"

#include "core/InputEvent.h"
#include "render/ext/tools/Renderable.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

namespace ERwTools {

CRwPlacer::~CRwPlacer() {
    // Without this the runtime class would keep a dangling pointer and delete it again later. For
    // a CRwPlacer_NoSingelton the call changes nothing, as its address is not the kept one.
    EToolsManager::CToolRuntimeClass<CRwPlacer>::Forget(this);
    if (m_ownsTransformer)
        delete m_transformer;
}

void* CRwPlacer::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
    case PlacerId:
        return static_cast<IPlacer*>(this);
    case EToolsManager::ToolLinkId:
        return static_cast<EToolsManager::ITool*>(&m_clientLink);
    case EToolsManager::InputDrivenId:
        return static_cast<EToolsManager::IInputDriven*>(this);
    case EToolsManager::SingleInstanceMarkerId:
        return this;
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CRwPlacer>::Get();
    default:
        return nullptr;
    }
}

bool CRwPlacer::SetRenderable(IRenderable* renderable) {
    if (!renderable)
        return false;
    m_renderable = renderable;
    // Mode 0 also blocks Place until Follow has found a ground point for the new cursor.
    m_renderable->SetMode(0);
    return true;
}

void CRwPlacer::SetCoordTransformer(ICoordTransformer* transformer, bool owns) {
    // Storing the same pointer again must not destroy it first.
    if (m_ownsTransformer && transformer != m_transformer)
        delete m_transformer;
    m_transformer = transformer;
    m_ownsTransformer = owns;
}

ICoordTransformer* CRwPlacer::GetCoordTransformer() {
    if (!m_transformer)
        SetCoordTransformer(new CDefCoordTransformer(), true);
    return m_transformer;
}

bool CRwPlacer::ScreenToWorld(RwCamera* camera, int32_t x, int32_t y, RwV3d& point) {
    const RwV2d pixel = {float(x), float(y)};
    return GetCoordTransformer()->ScreenToWorld(camera, pixel, point, -1.0f);
}

bool CRwPlacer::HandleInput(const QN::CEvent& event, QN::IObject*) {
    const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event);
    if (!mouse || !m_renderable)
        return false;
    const uint32_t keys = mouse->GetKeyData();
    switch (event.GetEventType()) {
    case QN::EventMouseMove:
        m_mouseX = mouse->GetX();
        m_mouseY = mouse->GetY();
        Follow();
        break;
    case QN::EventButtonDown:
        // Other buttons leave the stored pixel alone, so Follow repeats the last known one.
        if (keys & QN::MouseButtonLeft) {
            m_pressed = true;
            m_mouseX = mouse->GetX();
            m_mouseY = mouse->GetY();
        }
        Follow();
        break;
    case QN::EventButtonUp:
        if (!m_pressed)
            break;
        // The release does not recompute the position: the client gets the one from the last
        // Follow. A release without the left bit ends the press and places nothing.
        if (keys & QN::MouseButtonLeft)
            Place(keys & (QN::ModifierShift | QN::ModifierControl | QN::ModifierAlt));
        m_pressed = false;
        break;
    default:
        break;
    }
    return false;
}

IPlacerClient* CRwPlacer::Client() const {
    return static_cast<IPlacerClient*>(m_clientLink.GetInterface());
}

void CRwPlacer::Follow() {
    IPlacerClient* client = Client();
    if (!client)
        return;
    if (!ScreenToWorld(client->GetCamera(), m_mouseX, m_mouseY, m_position)) {
        m_renderable->SetMode(0);
        return;
    }
    // Mode 1 marks a position the client accepts, 2 one it refuses; the cursor is moved there in
    // both cases.
    m_renderable->SetMode(client->IsValidPosition(&m_position) ? 1 : 2);
    m_renderable->SetPosition(m_position.x, m_position.y, m_position.z);
}

void CRwPlacer::Place(uint32_t modifiers) {
    IPlacerClient* client = Client();
    if (client && m_renderable->GetMode() != 0)
        client->Place(&m_position, modifiers);
}

// Answering null for the marker makes CreateObject hand out a new tool each time instead of
// keeping one. The runtime class must be answered here too, since the base would give that of
// CRwPlacer; other ids go to the base.
void* CRwPlacer_NoSingelton::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
    case EToolsManager::SingleInstanceMarkerId:
        return nullptr;
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CRwPlacer_NoSingelton>::Get();
    default:
        return CRwPlacer::CastToIdentifier(interfaceId);
    }
}

}  // namespace ERwTools
