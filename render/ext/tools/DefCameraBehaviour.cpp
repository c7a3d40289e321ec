/*
 * Turns key, wheel and mouse events into calls on the bound camera handler. For each event
 * HandleInput first fetches the handle, the engine camera and the raster size, then passes them to
 * the method for that event. A press of the middle button stores the look-at, the mouse position
 * and a ground point, which the drag moves then work from. Outside a drag, mouse moves can scroll
 * the view at the raster's borders. The result tells whether the event was used.
 */
#include "render/ext/tools/DefCameraBehaviour.h"

#include "core/InputEvent.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"
#include "render/world/RwCameraRays.h"

#include <cmath>

namespace ERwTools {
namespace {

// Windows virtual-key codes, compared with the low 16 bits of the key data.
enum : uint32_t {
    KeyPageUp = 0x21,
    KeyPageDown = 0x22,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyInsert = 0x2D,
    KeyDelete = 0x2E,
};

// Key data is split in two halves: 0x00040021 has 0x21 in the low half, KeyPageUp for a key event,
// and a modifier bit in the high half.
constexpr uint32_t ButtonBits = 0xFFFF;
constexpr uint32_t ModifierBits = 0xFFFF0000;

ICameraHandle* HandleOf(QN::IObject* handler) {
    return handler ? static_cast<ICameraHandle*>(handler->CastToIdentifier(CameraHandleId)) : nullptr;
}

// The engine camera the handler renders through: its own camera link's object.
RwCamera* CameraOf(QN::IObject* handler) {
    // Goes from the handler to its own tool link, to the object bound there and to that object's
    // engine camera. A gap at any step gives null, which Fetch treats as no camera.
    auto* link = handler ? static_cast<EToolsManager::ITool*>(handler->CastToIdentifier(EToolsManager::ToolLinkId))
                         : nullptr;
    QN::IObject* owner = link ? link->GetBound() : nullptr;
    auto* rwCamera = owner ? static_cast<IRwCamera*>(owner->CastToIdentifier(RwCameraId)) : nullptr;
    return rwCamera ? rwCamera->GetCamera() : nullptr;
}

// Where the pixel's ray meets the plane z = height; a ray that does not go
// down is taken straight down.
RwV3d CutAtHeight(RwCamera* camera, float x, float y, float height) {
    // Preset to a ray straight down, so the line is defined even if the call below does not fill
    // it.
    RwLine line = {{0, 0, 0}, {0, 0, -1}};
    const RwV2d pixel = {x, y};
    RwCameraCalcPixelRay(camera, &line, &pixel);
    RwV3d start = line.start;
    // A start below the plane is lifted onto it. The distance s then becomes 0 and the start
    // itself is the result.
    if (start.z < height)
        start.z = height;
    RwV3d d = {line.end.x - start.x, line.end.y - start.y, line.end.z - start.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f)
        d = {d.x / length, d.y / length, d.z / length};
    // Written as a negation so that NaN also ends up here. Together with the level and rising rays
    // this keeps the division below away from zero.
    if (!(d.z < 0.0f))
        d = {0.0f, 0.0f, -1.0f};
    // Distance along the ray to the plane: from z 1000 to height 0 with direction (0.6, 0, -0.8),
    // s is 1250, so x moves by 750 and z ends at 0.
    const float s = (start.z - height) / std::fabs(d.z);
    return {start.x + s * d.x, start.y + s * d.y, start.z + s * d.z};
}

}  // namespace

CDefCameraBehaviour::~CDefCameraBehaviour() {
    EToolsManager::CToolRuntimeClass<CDefCameraBehaviour>::Forget(this);
    // A transformer set without ownership belongs to the caller and is left alone.
    if (m_ownsTransformer)
        delete m_transformer;
}

void* CDefCameraBehaviour::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
    case EToolsManager::ToolLinkId:
        // The link is a member, not a base, so this address differs from the object's own and is
        // valid only as long as the behaviour lives.
        return static_cast<EToolsManager::ITool*>(&m_toolLink);
    case EToolsManager::InputDrivenId:
        return static_cast<EToolsManager::IInputDriven*>(this);
    case CameraBehaviourId:
        return static_cast<ICameraBehaviour*>(this);
    case EToolsManager::SingleInstanceMarkerId:
        return this;
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CDefCameraBehaviour>::Get();
    default:
        return nullptr;
    }
}

void CDefCameraBehaviour::SetCoordTransformer(ICoordTransformer* transformer, bool owns) {
    // Setting the current transformer again does not delete it; it only changes who owns it. After
    // a null, the next GetCoordTransformer makes a default one.
    if (m_ownsTransformer && m_transformer != transformer)
        delete m_transformer;
    m_transformer = transformer;
    m_ownsTransformer = owns;
}

ICoordTransformer* CDefCameraBehaviour::GetCoordTransformer() {
    // Made on first need, so a transformer set before any press saves creating the default.
    if (!m_transformer) {
        m_transformer = new CDefCoordTransformer();
        m_ownsTransformer = true;
    }
    return m_transformer;
}

void CDefCameraBehaviour::PlaceCursor(int32_t x, int32_t y) {
    // Takes client pixels, while Windows wants screen pixels: with the client origin at (100, 50),
    // the point (2, 300) becomes (102, 350). Without a focused window in this thread the cursor
    // stays where it is.
    Win32::HWND window = Win32::GetFocus();
    int originX = 0;
    int originY = 0;
    if (window && Win32::GetClientOrigin(window, originX, originY))
        Win32::SetCursorPos(originX + x, originY + y);
}

bool CDefCameraBehaviour::Fetch(SInput& input) {
    QN::IObject* handler = m_toolLink.GetBound();
    // Looked up anew for each event, so nothing kept from an earlier event can outlive a change of
    // the binding. The other methods use the frame, the raster and its size unchecked and rely on
    // the tests here.
    input.handle = HandleOf(handler);
    input.camera = input.handle ? CameraOf(handler) : nullptr;
    if (!input.camera || !RwCameraGetFrame(input.camera) || !input.camera->frameBuffer)
        return false;
    input.width = input.camera->frameBuffer->width;
    input.height = input.camera->frameBuffer->height;
    return input.width > 0 && input.height > 0;
}

bool CDefCameraBehaviour::HandleInput(const QN::CEvent& event, QN::IObject*) {
    SInput input;
    if (!Fetch(input))
        return false;
    switch (event.GetEventType()) {
    case QN::EventKeyDown:
        return OnKeyDown(*input.handle, static_cast<const QN::CKeyEvent&>(event));
    case QN::EventKeyUp:
        return OnKeyUp(*input.handle, static_cast<const QN::CKeyEvent&>(event));
    case QN::EventMouseWheel: {
        const auto& mouse = static_cast<const QN::CMouseEvent&>(event);
        // With a modifier held the wheel is not used here, and the event is reported as not
        // handled.
        if (mouse.GetKeyData() & ModifierBits)
            return false;
        input.handle->ZoomWheel(mouse.GetDelta());
        return true;
    }
    case QN::EventButtonDown:
        return OnButtonDown(input, static_cast<const QN::CMouseEvent&>(event));
    case QN::EventButtonUp:
        return OnButtonUp(*input.handle, static_cast<const QN::CMouseEvent&>(event));
    case QN::EventMouseMove: {
        const auto& mouse = static_cast<const QN::CMouseEvent&>(event);
        if (m_dragging)
            return OnDragMove(input, mouse);
        return OnPlainMove(*input.handle, input, mouse.GetX(), mouse.GetY());
    }
    default:
        return false;
    }
}

bool CDefCameraBehaviour::OnKeyDown(ICameraHandle& handle, const QN::CKeyEvent& event) {
    switch (event.GetKeyData() & 0xFFFF) {
    case KeyPageUp: handle.ZoomIn(true); return true;
    case KeyPageDown: handle.ZoomOut(true); return true;
    case KeyEnd: handle.ScrollZDown(true); return true;
    case KeyHome: handle.ScrollZUp(true); return true;
    case KeyLeft: handle.ScrollLeft(true); return true;
    case KeyUp: handle.ScrollUp(true); return true;
    case KeyRight: handle.ScrollRight(true); return true;
    case KeyDown: handle.ScrollDown(true); return true;
    case KeyInsert: handle.RotCounterClockwise(true); return true;
    case KeyDelete: handle.RotClockwise(true); return true;
    default: return false;
    }
}

// Each release clears its whole axis, so letting go of one of two held keys stops it.
bool CDefCameraBehaviour::OnKeyUp(ICameraHandle& handle, const QN::CKeyEvent& event) {
    switch (event.GetKeyData() & 0xFFFF) {
    case KeyPageUp:
    case KeyPageDown: handle.ZoomOut(false); return true;
    case KeyHome:
    case KeyEnd: handle.ScrollZUp(false); return true;
    case KeyLeft:
    case KeyRight: handle.ScrollRight(false); return true;
    case KeyUp:
    case KeyDown: handle.ScrollUp(false); return true;
    case KeyInsert:
    case KeyDelete: handle.RotClockwise(false); return true;
    default: return false;
    }
}

void CDefCameraBehaviour::GrabAt(RwCamera* camera, int32_t x, int32_t y) {
    const RwV2d pixel = {static_cast<float>(x), static_cast<float>(y)};
    RwV3d point;
    // A failed projection keeps the old grab point.
    if (GetCoordTransformer()->ScreenToWorld(camera, pixel, point, -1.0f))
        m_grabPoint = point;
}

bool CDefCameraBehaviour::OnButtonDown(const SInput& input, const QN::CMouseEvent& event) {
    if ((event.GetKeyData() & ButtonBits & QN::MouseButtonMiddle) == 0)
        return false;
    m_lastMouseX = event.GetX();
    m_lastMouseY = event.GetY();
    // The relative drag adds its offset to this look-at for as long as the button is held, so it
    // must be taken before the first drag move.
    input.handle->ScrollGetLookAt(m_dragStartLookAtX, m_dragStartLookAtY);
    GrabAt(input.camera, event.GetX(), event.GetY());
    m_dragging = true;
    return true;
}

bool CDefCameraBehaviour::OnButtonUp(ICameraHandle& handle, const QN::CMouseEvent& event) {
    // Ends the drag. For another button the position is stored instead, so that the next plain
    // move is compared with it.
    if (event.GetKeyData() & ButtonBits & QN::MouseButtonMiddle) {
        m_dragging = false;
        return true;
    }
    m_lastMouseX = event.GetX();
    m_lastMouseY = event.GetY();
    handle.ScrollSetLookAtTime(0.0f);
    return false;
}

bool CDefCameraBehaviour::OnDragMove(const SInput& input, const QN::CMouseEvent& event) {
    // The button may have been released without an event arriving here. This move then only ends
    // the drag; border scrolling resumes with the next one.
    if ((event.GetKeyData() & QN::MouseButtonMiddle) == 0) {
        m_dragging = false;
        return false;
    }
    // Stops scrolling on both axes that a key or the border began, which would otherwise add to
    // the drag.
    input.handle->ScrollRight(false);
    input.handle->ScrollUp(false);
    // The frame's matrices are not synchronised yet: wait for the next move.
    if (RwFrameGetDirtyFlags(RwCameraGetFrame(input.camera)) != 0)
        return true;
    if (input.handle->ScrollMouseGetMode() == 0)
        DragRelativeToCamera(input, event.GetX(), event.GetY());
    else
        DragGrabbingGround(input, event.GetX(), event.GetY());
    return true;
}

// The offset since the press along the camera's right and at rows; a cursor
// at the border jumps to the other side and the press point moves with it.
void CDefCameraBehaviour::DragRelativeToCamera(const SInput& input, int32_t x, int32_t y) {
    // Only the x and y of both rows are used, so the look-at moves level however steeply the
    // camera is pitched.
    const RwMatrix& matrix = RwCameraGetFrame(input.camera)->modelling;
    const float dx = static_cast<float>(x - m_lastMouseX);
    const float dy = static_cast<float>(y - m_lastMouseY);
    // World units per pixel: a zoom factor of 0.7 gives 6.5, so 10 pixels sideways with right at
    // (1, 0) move the look-at by 65. The offset counts from the press and not from the last move,
    // so rounding does not add up.
    const float k = input.handle->GetZoomFactor() * 5.0f + 3.0f;
    input.handle->ScrollSetLookAt(m_dragStartLookAtX + k * (dx * matrix.right.x + dy * matrix.at.x),
                                  m_dragStartLookAtY + k * (dx * matrix.right.y + dy * matrix.at.y), true);
    int32_t cursorX = x;
    int32_t cursorY = y;
    // At width 800 with the press at 100, a cursor at 799 has the offset 699. After the jump to 2
    // and the shift to -700 it is 702, so the view carries on instead of springing back. Landing
    // on 2 or width - 2 stays just inside the borders, as 1 or width - 1 would trigger the
    // opposite jump.
    if (x >= input.width - 1) {
        m_lastMouseX -= input.width;
        cursorX = 2;
    } else if (x <= 1) {
        m_lastMouseX += input.width;
        cursorX = input.width - 2;
    }
    if (y >= input.height - 1) {
        m_lastMouseY -= input.height;
        cursorY = 2;
    } else if (y <= 1) {
        m_lastMouseY += input.height;
        cursorY = input.height - 2;
    }
    if (cursorX != x || cursorY != y) {
        PlaceCursor(cursorX, cursorY);
        GrabAt(input.camera, m_lastMouseX, m_lastMouseY);
    }
}

// The ground at the grab height stays under the cursor: the look-at moves by
// the ground offsets of one pixel, taken from three rays around the centre.
void CDefCameraBehaviour::DragGrabbingGround(const SInput& input, int32_t x, int32_t y) {
    const float cx = static_cast<float>(input.width) * 0.5f;
    const float cy = static_cast<float>(input.height) * 0.5f;
    // The default transformer gives the height it was asked for, -1; another one may give the real
    // height of the ground.
    const float height = m_grabPoint.z;
    const RwV3d p0 = CutAtHeight(input.camera, cx, cy, height);
    const RwV3d p1 = CutAtHeight(input.camera, cx, cy + 1.0f, height);
    const RwV3d p2 = CutAtHeight(input.camera, cx + 1.0f, cy, height);
    // Centre minus neighbour, so the view moves against the mouse: if one pixel to the right is 2
    // units of x, e2.x is -2 and a move of 10 pixels shifts the look-at by -20.
    const RwV3d e1 = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    const RwV3d e2 = {p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
    const float dx = static_cast<float>(x - m_lastMouseX);
    const float dy = static_cast<float>(y - m_lastMouseY);
    // Moved on with every event, because here each step is added to the current look-at and not to
    // the one from the press.
    m_lastMouseX = x;
    m_lastMouseY = y;
    float lookAtX = 0.0f;
    float lookAtY = 0.0f;
    input.handle->ScrollGetLookAt(lookAtX, lookAtY);
    input.handle->ScrollSetLookAt(lookAtX + dx * e2.x + dy * e1.x, lookAtY + dx * e2.y + dy * e1.y, true);
    int32_t cursorX = x;
    int32_t cursorY = y;
    if (x >= input.width - 1) {
        // The stored position is one pixel behind the new cursor, so the move caused by the jump
        // counts as one pixel in the direction of travel, not as a whole screen width.
        cursorX = 2;
        m_lastMouseX = 1;
    } else if (x <= 1) {
        cursorX = input.width - 2;
        m_lastMouseX = input.width - 1;
    }
    if (y >= input.height - 1) {
        cursorY = 2;
        // Changes something only in a corner, where it drops that one horizontal pixel; otherwise
        // cursorX still equals x.
        m_lastMouseX = cursorX;
        m_lastMouseY = 1;
    } else if (y <= 1) {
        cursorY = input.height - 2;
        m_lastMouseX = cursorX;
        m_lastMouseY = input.height - 1;
    }
    if (cursorX != x || cursorY != y)
        PlaceCursor(cursorX, cursorY);
}

bool CDefCameraBehaviour::OnPlainMove(ICameraHandle& handle, const SInput& input, int32_t x, int32_t y) {
    handle.ScrollSetLookAtTime(0.0f);
    if (!handle.ScrollGetBorderFlag())
        return false;
    // There is no earlier position to compare with yet, so the first move is only recorded.
    if (m_firstMove) {
        m_firstMove = false;
    } else if (x != m_lastMouseX || y != m_lastMouseY) {
        const int32_t right = input.width - 1;
        const int32_t bottom = input.height - 1;
        // Acts on crossings alone. At width 800, going from 5 to 0 starts scrolling left, 0 to 1
        // changes nothing, and reaching 2 stops the axis. Resting at the border thus sends no
        // repeated calls.
        if (x <= 1 && m_lastMouseX > 1)
            handle.ScrollLeft(true);
        else if (x >= right && m_lastMouseX < right)
            handle.ScrollRight(true);
        else if (x > 1 && x < right && (m_lastMouseX <= 1 || m_lastMouseX >= right))
            handle.ScrollRight(false);
        // Tested apart from x, so a corner can scroll on both axes at once.
        if (y <= 1 && m_lastMouseY > 1)
            handle.ScrollUp(true);
        else if (y >= bottom && m_lastMouseY < bottom)
            handle.ScrollDown(true);
        else if (y > 1 && y < bottom && (m_lastMouseY <= 1 || m_lastMouseY >= bottom))
            handle.ScrollUp(false);
    }
    m_lastMouseX = x;
    m_lastMouseY = y;
    // False even when scrolling has just begun, so the move still counts as not handled.
    return false;
}

}  // namespace ERwTools
