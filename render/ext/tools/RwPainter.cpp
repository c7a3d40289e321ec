/*
 * Turns mouse presses and moves into paint calls at ground points. HandleInput passes mouse events
 * on while the tool link yields a client, and Handle then converts the pixel with the coordinate
 * transformer, asks the client about the point, updates the cursor and, with the left or right
 * button down, calls the client. Paint skips these steps and hands ground coordinates straight to
 * the client.
 */
#include "render/ext/tools/RwPainter.h"

#include "core/InputEvent.h"
#include "render/ext/tools/Renderable.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

namespace ERwTools {

CRwPainter::~CRwPainter() {
    if (m_ownsTransformer)
        delete m_transformer;
}

void* CRwPainter::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
    case PainterId:
        return static_cast<IPainter*>(this);
    case EToolsManager::ToolLinkId:
        return static_cast<EToolsManager::ITool*>(&m_clientLink);
    case EToolsManager::InputDrivenId:
        return static_cast<EToolsManager::IInputDriven*>(this);
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CRwPainter>::Get();
    default:
        return nullptr;
    }
}

bool CRwPainter::Paint(float x, float y, uint32_t buttons) {
    IPainterClient* client = Client();
    return client && client->PaintMove(x, y, buttons);
}

void CRwPainter::SetCoordTransformer(ICoordTransformer* transformer, bool owns) {
    // Passing the current transformer again must not delete it, since the same pointer is stored
    // below; such a call just changes who owns it.
    if (m_ownsTransformer && transformer != m_transformer)
        delete m_transformer;
    m_transformer = transformer;
    m_ownsTransformer = owns;
}

ICoordTransformer* CRwPainter::GetCoordTransformer() {
    // After SetCoordTransformer(nullptr, ...) the next call lands here again, so callers can use
    // the result without a null check.
    if (!m_transformer)
        SetCoordTransformer(new CDefCoordTransformer(), true);
    return m_transformer;
}

bool CRwPainter::HandleInput(const QN::CEvent& event, QN::IObject*) {
    const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event);
    if (!mouse || !Client())
        return false;
    switch (event.GetEventType()) {
    case QN::EventMouseMove:
        return OnMouseMove(mouse->GetX(), mouse->GetY(), mouse->GetKeyData());
    case QN::EventButtonDown:
        return OnButtonDown(mouse->GetX(), mouse->GetY(), mouse->GetKeyData());
    default:
        return false;
    }
}

bool CRwPainter::OnMouseMove(int32_t x, int32_t y, uint32_t buttons) {
    return Handle(x, y, buttons, false);
}

bool CRwPainter::OnButtonDown(int32_t x, int32_t y, uint32_t buttons) {
    return Handle(x, y, buttons, true);
}

IPainterClient* CRwPainter::Client() const {
    return static_cast<IPainterClient*>(m_clientLink.GetInterface());
}

bool CRwPainter::Handle(int32_t x, int32_t y, uint32_t buttons, bool click) {
    IPainterClient* client = Client();
    if (!client)
        return false;
    RwV3d point = {0, 0, 0};
    const RwV2d pixel = {float(x), float(y)};
    // The order matters: the client is asked about the point after the transformer has filled it
    // in.
    if (!GetCoordTransformer()->ScreenToWorld(client->GetCamera(), pixel, point, -1.0f) ||
        !client->IsValidPosition(&point)) {
        if (m_cursor)
            m_cursor->SetMode(0);
        return false;
    }
    if (m_cursor) {
        m_cursor->SetMode(1);
        m_cursor->SetPosition(point.x, point.y, point.z);
    }
    // The cursor is already updated here, so it follows the mouse with no button held, while
    // painting needs left or right.
    if (!(buttons & (QN::MouseButtonLeft | QN::MouseButtonRight)))
        return false;
    return click ? client->PaintClick(point.x, point.y, buttons) : client->PaintMove(point.x, point.y, buttons);
}

}  // namespace ERwTools
