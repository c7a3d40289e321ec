#pragma once

#include "render/core/RwVector.h"
#include "render/ext/tools/CoordTransformer.h"
#include "render/ext/tools/InputHandler.h"
#include "render/ext/tools/RwPicker.h"
#include "render/ext/tools/SimpleTool.h"

#include "core/Object.h"

#include <cstdint>

struct RpAtomic;
struct RwCamera;

namespace ERwTools {

inline constexpr uint32_t MoverId = 0x67CFBBFD;
inline constexpr uint32_t MoverClientId = 0xFACE3444;

// What the mover's tool link must lead to: what is moved and how. Nothing
// here implements it.
class IMoverClient {
public:
    virtual ~IMoverClient() = default;
    virtual RwCamera* GetCamera() = 0;
    virtual void BeginMove() = 0;
    virtual void EndMove() = 0;
    // Whether the picked atomic (null: nothing) may be grabbed.
    virtual bool CanGrab(RpAtomic* atomic) = 0;
    // The grab point moved by (dx, dy) on the ground.
    virtual void Move(float dx, float dy) = 0;
    // The mouse moved `delta` pixels down while turning.
    virtual void Rotate(float delta) = 0;
};

class IMover {
public:
    virtual ~IMover() = default;
    virtual void Move(float dx, float dy) = 0;
    virtual void Rotate(float delta) = 0;
    virtual void SetCoordTransformer(ICoordTransformer* transformer, bool owns) = 0;
};

// The mover tool (class 0xBFDE541A, not a single instance): grabs what its
// client accepts under the mouse, drags it over the ground with the left
// button and turns it with the right.
class CRwMover : public QN::IObject, public IMover, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t ClassId = 0xBFDE541A;

    CRwMover();
    ~CRwMover() override;
    CRwMover(const CRwMover&) = delete;
    CRwMover& operator=(const CRwMover&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void Move(float dx, float dy) override;
    void Rotate(float delta) override;
    void SetCoordTransformer(ICoordTransformer* transformer, bool owns) override;
    bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) override;

    ICoordTransformer* GetCoordTransformer();
    EToolsManager::CSimpleTool& GetClientLink() { return m_clientLink; }
    bool IsGrabbed() const { return m_grabbed; }
    CRwPicker& GetPicker() { return m_picker; }

private:
    IMoverClient* Client() const;
    bool Grab(int32_t x, int32_t y);
    void Drag(int32_t x, int32_t y);
    void RotateStep(int32_t y);

    ICoordTransformer* m_transformer = nullptr;
    EToolsManager::CSimpleTool m_clientLink{MoverClientId};
    RwV3d m_grabPoint = {0, 0, 0};
    int32_t m_lastY = 0;
    bool m_grabbed = false;
    bool m_moved = false;
    bool m_ownsTransformer = false;
    CRwPicker m_picker;
};

}  // namespace ERwTools
