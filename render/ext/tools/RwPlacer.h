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

inline constexpr uint32_t PlacerId = 0x8712BABE;
inline constexpr uint32_t PlacerClientId = 0x55512FFF;

// What the placer's tool link must lead to. Nothing here implements it; a
// user of the placer supplies the placement rules.
class IPlacerClient {
public:
    virtual ~IPlacerClient() = default;
    // The engine camera the mouse looks through; null when there is none.
    virtual RwCamera* GetCamera() = 0;
    virtual bool IsValidPosition(const RwV3d* point) = 0;
    // A left click at `point` with the event's modifier bits.
    virtual void Place(const RwV3d* point, uint32_t modifiers) = 0;
};

class IPlacer {
public:
    virtual ~IPlacer() = default;
    // The cursor, hidden at once; not owned. Null is refused (false) and the
    // cursor kept.
    virtual bool SetRenderable(IRenderable* renderable) = 0;
    // Destroys the current transformer when owned, then takes this one.
    virtual void SetCoordTransformer(ICoordTransformer* transformer, bool owns) = 0;
    // The ground point under a whole pixel, through the transformer.
    virtual bool ScreenToWorld(RwCamera* camera, int32_t x, int32_t y, RwV3d& point) = 0;
};

// The placer tool (class 0x41ACE4D1, a single instance): moves a cursor
// model over the ground under the mouse, shows whether its client accepts
// the place, and places on a left click. It never consumes an event.
class CRwPlacer : public QN::IObject, public IPlacer, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t ClassId = 0x41ACE4D1;

    CRwPlacer() = default;
    ~CRwPlacer() override;
    CRwPlacer(const CRwPlacer&) = delete;
    CRwPlacer& operator=(const CRwPlacer&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    bool SetRenderable(IRenderable* renderable) override;
    void SetCoordTransformer(ICoordTransformer* transformer, bool owns) override;
    bool ScreenToWorld(RwCamera* camera, int32_t x, int32_t y, RwV3d& point) override;
    bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) override;

    // The transformer; a default one, owned, is made on first use.
    ICoordTransformer* GetCoordTransformer();
    EToolsManager::CSimpleTool& GetClientLink() { return m_clientLink; }
    const RwV3d& GetPosition() const { return m_position; }

private:
    IPlacerClient* Client() const;
    void Follow();
    void Place(uint32_t modifiers);

    ICoordTransformer* m_transformer = nullptr;
    EToolsManager::CSimpleTool m_clientLink{PlacerClientId};
    RwV3d m_position = {0, 0, 0};
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    IRenderable* m_renderable = nullptr;
    bool m_pressed = false;
    bool m_ownsTransformer = false;
};

// The placer without the single-instance marker (class 0x1775E2D7): every
// request makes a new one, which belongs to the caller.
class CRwPlacer_NoSingelton : public CRwPlacer {
public:
    static constexpr uint32_t ClassId = 0x1775E2D7;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
};

}  // namespace ERwTools
