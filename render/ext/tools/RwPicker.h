#pragma once

#include "render/ext/tools/InputHandler.h"
#include "render/ext/tools/SimpleTool.h"
#include "render/world/collision/RpCollisionQuery.h"

#include "core/Object.h"

#include <cstdint>
#include <vector>

struct RpAtomic;
struct RpClump;
struct RwCamera;

namespace ERwTools {

inline constexpr uint32_t PickerId = 0x3D91C4E4;
inline constexpr uint32_t PickerClientId = 0x4FAB7641;

// Called for each atomic whose bounding sphere the ray meets, with 0 and a
// flag that starts as "test triangles": false skips the atomic; true keeps it,
// and the flag left decides between triangles and spheres for this atomic
// and those after it.
using PickFilter = bool (*)(RpAtomic* atomic, float unused, bool* testTriangles);

// Pick modes: bounding spheres only; triangles only; triangles, and when
// nothing was hit a second pass with bounding spheres.
enum EPickMode : int32_t { PickSpheres = 0, PickTriangles = 1, PickTrianglesThenSpheres = 2 };

// What the picker's tool link must lead to (PickerClientId). Nothing here
// implements it; a user of the click handling supplies it.
class IPickerClient {
public:
    virtual ~IPickerClient() = default;
    // The engine camera to pick with; null when there is none.
    virtual RwCamera* GetCamera() = 0;
    // A left click on `atomic` (null: on nothing) with the event's modifier bits.
    virtual bool OnPicked(RpAtomic* atomic, uint32_t modifiers) = 0;
};

// The record of one search.
struct SPickState {
    RpIntersection query;  // the pixel's ray, a line
    RpAtomic* best = nullptr;
    float bestFraction = 3.40282347e38f;
    int32_t triangleIndex = -1;
    bool sphereOnly = false;
    bool found = false;
    RwV3d hitPoint = {0, 0, 0};
    PickFilter filter = nullptr;
};

// The atomic under a pixel (whole pixels of the camera's raster): the nearest
// hit along the pixel's ray wins; with triangles the nearest triangle. Null
// when nothing is hit.
class IPicker {
public:
    virtual ~IPicker() = default;
    // Among the atomics of the clumps, in list order; keeps its record on the stack.
    virtual RpAtomic* PickInClumps(const std::vector<RpClump*>& clumps, RwCamera* camera, int32_t x, int32_t y,
                                   PickFilter filter) = 0;
    // Among all clumps of the camera's world; null for a camera in no world.
    // Keeps its record in one static record, so it is not re-entrant.
    virtual RpAtomic* Pick(RwCamera* camera, int32_t x, int32_t y, PickFilter filter) = 0;
    // Pick with the client's camera; null without a client.
    virtual RpAtomic* PickAtScreen(int32_t x, int32_t y, PickFilter filter) = 0;
    virtual void SetPickMode(int32_t mode) = 0;
};

// The picker tool (class 0x42BABECF, not a single instance: every request
// makes a new one). It turns a left click into a notification of its client:
// a press picks the atomic under the cursor; a move of 3 pixels or more on
// either axis cancels it; a release over the same atomic tells the client,
// and a release after a press on nothing tells it of a click on nothing.
// It owns nothing it is given.
class CRwPicker : public QN::IObject, public IPicker, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t ClassId = 0x42BABECF;

    CRwPicker();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    RpAtomic* PickInClumps(const std::vector<RpClump*>& clumps, RwCamera* camera, int32_t x, int32_t y,
                           PickFilter filter) override;
    RpAtomic* Pick(RwCamera* camera, int32_t x, int32_t y, PickFilter filter) override;
    RpAtomic* PickAtScreen(int32_t x, int32_t y, PickFilter filter) override;
    void SetPickMode(int32_t mode) override { m_pickMode = mode; }
    int32_t GetPickMode() const { return m_pickMode; }

    bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) override;

    EToolsManager::CSimpleTool& GetClientLink() { return m_clientLink; }
    // The record of the last Pick.
    static const SPickState& LastPick();

private:
    IPickerClient* Client() const;

    EToolsManager::CSimpleTool m_clientLink{PickerClientId};
    int32_t m_pickMode = PickTrianglesThenSpheres;
    RpAtomic* m_pressed = nullptr;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    bool m_moved = false;
};

}  // namespace ERwTools
