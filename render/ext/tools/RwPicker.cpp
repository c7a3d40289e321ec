/*
 * Finds the atomic under a pixel and turns a left press and release on it into a client
 * notification. A search builds the pixel's ray in an SPickState, then walks clumps, their atomics
 * and, where wanted, the triangles; each level receives the same state and narrows its best
 * fraction. HandleInput picks once at the press and again at the release, and compares the two
 * results. Pick and PickAtScreen share one static record among all pickers, while PickInClumps
 * uses its own.
 */
#include "render/ext/tools/RwPicker.h"

#include "core/InputEvent.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"
#include "render/world/RwCameraRays.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

#include <cstdlib>

namespace ERwTools {
namespace {

constexpr uint32_t ButtonMask = QN::MouseButtonLeft | QN::MouseButtonRight | QN::MouseButtonMiddle;
constexpr uint32_t ModifierMask = QN::ModifierShift | QN::ModifierControl | QN::ModifierAlt;
constexpr int32_t DragPixels = 3;

SPickState g_lastPick;

// Called for each triangle the line meets, with the hit's fraction along the line. It keeps a hit
// in 0..1 that is nearer than the best so far: with 0.6 stored, 0.4 replaces it and a later 0.5 is
// ignored. Returning the query, not null, keeps the enumeration going, which is needed because
// triangles don't arrive sorted by distance.
RpIntersection* OnTriangle(RpIntersection* query, RpCollisionTriangle* triangle, float distance, void* data) {
    auto* state = static_cast<SPickState*>(data);
    if (distance < 0 || distance > 1 || distance >= state->bestFraction)
        return query;
    const RwLine& line = query->t.line;
    state->bestFraction = distance;
    state->triangleIndex = triangle->index;
    // Interpolates between the line's ends: from z = 10 to z = -10, a distance of 0.25 gives z =
    // 5.
    state->hitPoint = {line.start.x + distance * (line.end.x - line.start.x),
                       line.start.y + distance * (line.end.y - line.start.y),
                       line.start.z + distance * (line.end.z - line.start.z)};
    state->found = true;
    return query;
}

RpAtomic* VisitAtomic(RpAtomic* atomic, void* data) {
    auto* state = static_cast<SPickState*>(data);
    // Atomics without the collision-test flag (the placement preview) are never hit.
    if (!atomic->geometry || !(atomic->object.object.flags & rpATOMICCOLLISIONTEST))
        return atomic;
    float fraction = 0;
    if (!RwLineIntersectSphere(&state->query.t.line, RpAtomicGetWorldBoundingSphere(atomic), &fraction))
        return atomic;
    // The filter runs before the distance check, so it also sees atomics behind the best hit, and
    // the flag it leaves stays in force even when this atomic is then dropped.
    if (state->filter) {
        bool testTriangles = !state->sphereOnly;
        if (!state->filter(atomic, 0.0f, &testTriangles))
            return atomic;
        state->sphereOnly = !testTriangles;
    }
    // With triangles this is an early out: when the ray enters the bounding sphere at 0.5 and the
    // best hit is at 0.3, no triangle inside can be nearer. On equal fractions the atomic visited
    // first stays.
    if (fraction < 0 || fraction > 1 || fraction >= state->bestFraction)
        return atomic;
    if (state->sphereOnly) {
        // A sphere hit has no triangle, so the index becomes 0 and hitPoint is not written.
        state->bestFraction = fraction;
        state->triangleIndex = 0;
        state->best = atomic;
        return atomic;
    }
    // Cleared for each atomic, because bestFraction carries over from earlier ones; found then
    // tells whether this atomic supplied a nearer triangle and may become the best.
    state->found = false;
    RpCollisionAtomicForAllIntersections(atomic, &state->query, OnTriangle, state);
    if (state->found)
        state->best = atomic;
    return atomic;
}

RpClump* VisitClump(RpClump* clump, void* data) {
    RpClumpForAllAtomics(clump, VisitAtomic, data);
    return clump;
}

// A fresh record for the pixel's ray; false when the camera gives no ray.
bool StartSearch(SPickState& state, RwCamera* camera, int32_t x, int32_t y, int32_t mode, PickFilter filter) {
    // The reset puts bestFraction at the largest float, so the first hit in 0..1 is accepted.
    state = SPickState();
    state.query.type = rpINTERSECTLINE;
    state.sphereOnly = mode == PickSpheres;
    state.filter = filter;
    const RwV2d pixel = {float(x), float(y)};
    return camera && RwCameraCalcPixelRay(camera, &state.query.t.line, &pixel);
}

// Runs the walk once, and a second time with spheres if the mode allows it and nothing was hit.
// The second pass can reuse the state, since bestFraction is still at its start value while best
// is null.
template <typename Visit>
RpAtomic* Search(SPickState& state, int32_t mode, Visit visit) {
    visit();
    if (!state.best && mode == PickTrianglesThenSpheres) {
        state.sphereOnly = true;
        visit();
    }
    return state.best;
}

}  // namespace

CRwPicker::CRwPicker() = default;

void* CRwPicker::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
    case PickerId:
        return static_cast<IPicker*>(this);
    case EToolsManager::ToolLinkId:
        return static_cast<EToolsManager::ITool*>(&m_clientLink);
    case EToolsManager::InputDrivenId:
        return static_cast<EToolsManager::IInputDriven*>(this);
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CRwPicker>::Get();
    default:
        return nullptr;
    }
}

RpAtomic* CRwPicker::PickInClumps(const std::vector<RpClump*>& clumps, RwCamera* camera, int32_t x, int32_t y,
                                  PickFilter filter) {
    SPickState state;
    if (!StartSearch(state, camera, x, y, m_pickMode, filter))
        return nullptr;
    return Search(state, m_pickMode, [&clumps, &state] {
        for (RpClump* clump : clumps)
            if (clump)
                VisitClump(clump, &state);
    });
}

RpAtomic* CRwPicker::Pick(RwCamera* camera, int32_t x, int32_t y, PickFilter filter) {
    SPickState& state = g_lastPick;
    RpWorld* world = camera ? RwCameraGetWorld(camera) : nullptr;
    // Without a world the record of the previous Pick stays; past that test StartSearch has reset
    // it, even if the camera then gives no ray.
    if (!world || !StartSearch(state, camera, x, y, m_pickMode, filter))
        return nullptr;
    return Search(state, m_pickMode, [world] { RpWorldForAllClumps(world, VisitClump, &g_lastPick); });
}

RpAtomic* CRwPicker::PickAtScreen(int32_t x, int32_t y, PickFilter filter) {
    IPickerClient* client = Client();
    return client ? Pick(client->GetCamera(), x, y, filter) : nullptr;
}

bool CRwPicker::HandleInput(const QN::CEvent& event, QN::IObject* handledBy) {
    const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event);
    if (!mouse)
        return false;
    const uint32_t buttons = mouse->GetKeyData() & ButtonMask;
    const uint32_t modifiers = mouse->GetKeyData() & ModifierMask;
    const int32_t x = mouse->GetX();
    const int32_t y = mouse->GetY();
    switch (event.GetEventType()) {
    case QN::EventMouseMove:
        // After a press at (100, 100), a move to (102, 98) keeps the click alive and (103, 100)
        // cancels it. Coming back to the press point does not restore it.
        if (std::abs(x - m_pressX) < DragPixels && std::abs(y - m_pressY) < DragPixels)
            return true;
        m_pressed = nullptr;
        m_moved = true;
        return false;
    case QN::EventButtonDown:
        // The left button must be the sole button in the key data, and a press that another object
        // has handled starts no click.
        if (buttons != QN::MouseButtonLeft || handledBy)
            return false;
        m_pressed = PickAtScreen(x, y, nullptr);
        m_pressX = x;
        m_pressY = y;
        // m_pressed is null both after a press on nothing and after a drag; m_moved tells the two
        // apart at the release.
        m_moved = false;
        return false;
    case QN::EventButtonUp: {
        if (buttons != QN::MouseButtonLeft)
            return false;
        IPickerClient* client = Client();
        if (!m_pressed) {
            if (!m_moved && client)
                client->OnPicked(nullptr, modifiers);
            return false;
        }
        // Cleared before the client is called, so the press is already over if OnPicked leads to
        // further input. The old pointer is merely compared, and goes to the client once the
        // second pick has returned the same atomic.
        RpAtomic* pressed = m_pressed;
        m_pressed = nullptr;
        if (client && PickAtScreen(x, y, nullptr) == pressed)
            return client->OnPicked(pressed, modifiers);
        return false;
    }
    default:
        return false;
    }
}

// The reference is to the shared record, so the next Pick or PickAtScreen by any picker changes
// what it shows; copy it to keep a result.
const SPickState& CRwPicker::LastPick() {
    return g_lastPick;
}

IPickerClient* CRwPicker::Client() const {
    return static_cast<IPickerClient*>(m_clientLink.GetInterface());
}

}  // namespace ERwTools
