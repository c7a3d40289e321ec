#pragma once

#include "render/core/RwVector.h"
#include "render/ext/tools/CoordTransformer.h"
#include "render/ext/tools/InputHandler.h"
#include "render/ext/tools/SimpleTool.h"

#include "core/Object.h"

#include <cstdint>

struct RwCamera;

namespace ERwTools {

class IRenderable;

inline constexpr uint32_t PainterId = 0x416E7A7A;
inline constexpr uint32_t PainterClientId = 0x604A9B4E;

// What the painter's tool link must lead to: what is painted. Nothing here
// implements it.
class IPainterClient {
public:
    virtual ~IPainterClient() = default;
    virtual RwCamera* GetCamera() = 0;
    virtual bool IsValidPosition(const RwV3d* point) = 0;
    // The mouse moved to (x, y) on the ground with these buttons held.
    virtual bool PaintMove(float x, float y, uint32_t buttons) = 0;
    // A button went down at (x, y) on the ground.
    virtual bool PaintClick(float x, float y, uint32_t buttons) = 0;
};

class IPainter {
public:
    virtual ~IPainter() = default;
    // The client's PaintMove; false while the tool link is unbound.
    virtual bool Paint(float x, float y, uint32_t buttons) = 0;
    // The cursor shown at the ground point; not owned, null for none.
    virtual void SetCursor(IRenderable* cursor) = 0;
    virtual void SetCoordTransformer(ICoordTransformer* transformer, bool owns) = 0;
};

// The painter tool (class 0x1D04748E, not a single instance): paints at the
// ground point under the mouse while the left or right button is held.
class CRwPainter : public QN::IObject, public IPainter, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t ClassId = 0x1D04748E;

    CRwPainter() = default;
    ~CRwPainter() override;
    CRwPainter(const CRwPainter&) = delete;
    CRwPainter& operator=(const CRwPainter&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    bool Paint(float x, float y, uint32_t buttons) override;
    void SetCursor(IRenderable* cursor) override { m_cursor = cursor; }
    void SetCoordTransformer(ICoordTransformer* transformer, bool owns) override;
    bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) override;

    ICoordTransformer* GetCoordTransformer();
    bool OnMouseMove(int32_t x, int32_t y, uint32_t buttons);
    bool OnButtonDown(int32_t x, int32_t y, uint32_t buttons);
    EToolsManager::CSimpleTool& GetClientLink() { return m_clientLink; }

private:
    IPainterClient* Client() const;
    // The two handlers but for the client's call; false when it was not called.
    bool Handle(int32_t x, int32_t y, uint32_t buttons, bool click);

    EToolsManager::CSimpleTool m_clientLink{PainterClientId};
    bool m_ownsTransformer = false;
    IRenderable* m_cursor = nullptr;
    ICoordTransformer* m_transformer = nullptr;
};

}  // namespace ERwTools
