#pragma once

#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/CoordTransformer.h"
#include "render/ext/tools/InputHandler.h"
#include "render/ext/tools/SimpleTool.h"

#include "core/Object.h"

#include <cstdint>

struct RwCamera;

namespace QN {
class CKeyEvent;
class CMouseEvent;
}  // namespace QN

namespace ERwTools {


inline constexpr uint32_t CameraBehaviourId = 0x4271333F;

// Input that steers the camera handler (InputDrivenId, CameraBehaviourId).
class ICameraBehaviour : public EToolsManager::IInputDriven {
public:
    // Destroys the current transformer when it is owned, then keeps this one.
    virtual void SetCoordTransformer(ICoordTransformer* transformer, bool owns) = 0;
    virtual bool IsDragging() const = 0;
    // The next plain mouse move only records where the cursor is.
    virtual void ResetMouse() = 0;
};

// The default camera behaviour (class 0x45CAFEBB, a single instance): keys
// scroll, zoom and rotate, the wheel zooms, the cursor at the screen border
// scrolls and a middle-button drag moves the look-at point. Its tool link
// leads to the camera handler; the engine camera is the one the handler's
// camera link answers. Without either no event is consumed.
class CDefCameraBehaviour : public QN::IObject, public ICameraBehaviour {
public:
    static constexpr uint32_t ClassId = 0x45CAFEBB;

    CDefCameraBehaviour() = default;
    ~CDefCameraBehaviour() override;
    CDefCameraBehaviour(const CDefCameraBehaviour&) = delete;
    CDefCameraBehaviour& operator=(const CDefCameraBehaviour&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) override;
    void SetCoordTransformer(ICoordTransformer* transformer, bool owns) override;
    bool IsDragging() const override { return m_dragging; }
    void ResetMouse() override { m_firstMove = true; }

    EToolsManager::CSimpleTool& GetToolLink() { return m_toolLink; }
    // The transformer in use; a default one (owned) when none was set.
    ICoordTransformer* GetCoordTransformer();

protected:
    // Puts the cursor at a pixel of the window with the keyboard focus.
    virtual void PlaceCursor(int32_t x, int32_t y);

private:
    struct SInput {
        ICameraHandle* handle;
        RwCamera* camera;
        int32_t width;
        int32_t height;
    };
    // The handle and the engine camera with a raster; false when one is missing.
    bool Fetch(SInput& input);
    bool OnKeyDown(ICameraHandle& handle, const QN::CKeyEvent& event);
    bool OnKeyUp(ICameraHandle& handle, const QN::CKeyEvent& event);
    bool OnButtonDown(const SInput& input, const QN::CMouseEvent& event);
    bool OnButtonUp(ICameraHandle& handle, const QN::CMouseEvent& event);
    bool OnDragMove(const SInput& input, const QN::CMouseEvent& event);
    void DragRelativeToCamera(const SInput& input, int32_t x, int32_t y);
    void DragGrabbingGround(const SInput& input, int32_t x, int32_t y);
    bool OnPlainMove(ICameraHandle& handle, const SInput& input, int32_t x, int32_t y);
    void GrabAt(RwCamera* camera, int32_t x, int32_t y);

    EToolsManager::CSimpleTool m_toolLink{CameraMovementId};
    bool m_dragging = false;
    RwV3d m_grabPoint = {0, 0, 0};
    float m_dragStartLookAtX = 0.0f;
    float m_dragStartLookAtY = 0.0f;
    int32_t m_lastMouseX = 0;
    int32_t m_lastMouseY = 0;
    bool m_firstMove = true;
    ICoordTransformer* m_transformer = nullptr;
    bool m_ownsTransformer = false;
};

}  // namespace ERwTools
