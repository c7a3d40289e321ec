/*
 * Turns mouse events into move and rotate calls on a client reached through a tool link. A button
 * press tries a grab, which the client accepts or refuses by what the picker finds. While grabbed,
 * a left drag sends the ground distance between successive mouse positions and a right drag sends
 * vertical pixels. The grab point and last mouse row are shared by both, so each event must update
 * them for the next. Without a client nothing can be grabbed.
 */
#include "render/ext/tools/RwMover.h"

#include "core/InputEvent.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

namespace ERwTools {

CRwMover::CRwMover() {
    m_picker.SetPickMode(PickTrianglesThenSpheres);
}

CRwMover::~CRwMover() {
    if (m_ownsTransformer)
        delete m_transformer;
}

void* CRwMover::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
    case MoverId:
        return static_cast<IMover*>(this);
    // Answers the link member, not the mover itself, so that a client can be connected through it.
    case EToolsManager::ToolLinkId:
        return static_cast<EToolsManager::ITool*>(&m_clientLink);
    case EToolsManager::InputDrivenId:
        return static_cast<EToolsManager::IInputDriven*>(this);
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CRwMover>::Get();
    default:
        return nullptr;
    }
}

void CRwMover::Move(float dx, float dy) {
    if (IMoverClient* client = Client())
        client->Move(dx, dy);
}

void CRwMover::Rotate(float delta) {
    if (IMoverClient* client = Client())
        client->Rotate(delta);
}

void CRwMover::SetCoordTransformer(ICoordTransformer* transformer, bool owns) {
    // Setting the same transformer again does not delete it; only the ownership flag changes.
    if (m_ownsTransformer && transformer != m_transformer)
        delete m_transformer;
    m_transformer = transformer;
    m_ownsTransformer = owns;
}

ICoordTransformer* CRwMover::GetCoordTransformer() {
    // The default is created on first use and owned by the mover, so a later replacement or the
    // destructor deletes it.
    if (!m_transformer)
        SetCoordTransformer(new CDefCoordTransformer(), true);
    return m_transformer;
}

bool CRwMover::HandleInput(const QN::CEvent& event, QN::IObject*) {
    const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event);
    if (!mouse)
        return false;
    const uint32_t keys = mouse->GetKeyData();
    const bool left = (keys & QN::MouseButtonLeft) != 0;
    const bool right = (keys & QN::MouseButtonRight) != 0;
    switch (event.GetEventType()) {
    case QN::EventMouseMove:
        if (!m_grabbed)
            return false;
        // A move with neither button held means the drag is over, so the grab is dropped.
        if (!left && !right) {
            m_grabbed = false;
            m_moved = false;
            return false;
        }
        m_moved = true;
        // With both buttons held, dragging wins over turning.
        if (left)
            Drag(mouse->GetX(), mouse->GetY());
        else
            RotateStep(mouse->GetY());
        return true;
    case QN::EventButtonDown:
        if (!left && !right)
            return false;
        if (Grab(mouse->GetX(), mouse->GetY())) {
            m_moved = false;
            if (IMoverClient* client = Client())
                client->BeginMove();
        }
        return m_grabbed;
    case QN::EventButtonUp:
        if (!left && !right)
            return false;
        if (m_moved) {
            if (IMoverClient* client = Client())
                client->EndMove();
        }
        m_grabbed = false;
        m_moved = false;
        return false;
    default:
        return false;
    }
}

IMoverClient* CRwMover::Client() const {
    return static_cast<IMoverClient*>(m_clientLink.GetInterface());
}

// Keeps the grab while the ground stays under the mouse; else the client
// decides on what the picker finds there.
bool CRwMover::Grab(int32_t x, int32_t y) {
    // Stored before any early return, so a turn that follows a press or a drag starts from this
    // row without a jump.
    m_lastY = y;
    IMoverClient* client = Client();
    if (!client)
        return false;
    RwCamera* camera = client->GetCamera();
    const RwV2d pixel = {float(x), float(y)};
    const bool onGround = GetCoordTransformer()->ScreenToWorld(camera, pixel, m_grabPoint, -1.0f);
    // Once grabbed, the picker is not asked again while the ground is hit, so the drag holds even
    // if the mouse leaves the object.
    m_grabbed = m_grabbed && onGround;
    if (m_grabbed)
        return true;
    if (!client->CanGrab(m_picker.Pick(camera, x, y, nullptr)))
        return false;
    m_grabbed = true;
    return true;
}

void CRwMover::Drag(int32_t x, int32_t y) {
    if (!m_grabbed)
        return;
    // Saved first because Grab overwrites the point: from (10, 20) to (13, 18) the client gets
    // Move(3, -2).
    const float oldX = m_grabPoint.x;
    const float oldY = m_grabPoint.y;
    if (Grab(x, y) && m_grabbed)
        Move(m_grabPoint.x - oldX, m_grabPoint.y - oldY);
}

void CRwMover::RotateStep(int32_t y) {
    if (m_grabbed)
        Rotate(float(y - m_lastY));
    m_lastY = y;
}

}  // namespace ERwTools
