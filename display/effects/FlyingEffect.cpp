/*
 * Flies a model along the path of a logic flying effect. Init clones the model and sets it level
 * at the start of the flight; each Update reads the flight's arguments again, computes the pose
 * for the time since the start turn and rebuilds the frame from it. The pose depends on the
 * arguments and the time alone, so no error builds up from frame to frame.
 */
#include "display/effects/FlyingEffect.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "display/effects/EffectClump.h"
#include "logic/interfaces/EffectDisplay.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpClump.h"

#include <cmath>

QN_REGISTER_CLASS(ED::CFlyingEffect);

namespace {

const QN::CPropsRegistration s_flyingEffectProps(ED::CFlyingEffect::ClassId, ED::CFlyingEffectProps::ClassId);

}  // namespace

namespace ED {

namespace {

constexpr float DegreesPerRadian = 57.295776f;
// Converts the flight's start turn to the seconds Update gets: a start turn of 50 is 5.0 s, so at
// time 7.5 the flight is 2.5 s old.
constexpr float SecondsPerTurn = 0.1f;

// Turned to the orientation about z, then pitched about the axis across
// the flight (the model's x axis points along it), then moved into place.
void PlaceFrame(RwFrame* frame, float orientation, const SFlightPose& pose) {
    static const RwV3d zAxis{0.0f, 0.0f, 1.0f};
    RwFrameRotate(frame, &zAxis, orientation * DegreesPerRadian, RwCombineReplace);
    // Copied, not referenced, because the next rotation changes the very matrix the axis is read
    // from. The minus sign makes a positive pitch lift the nose.
    const RwV3d across = frame->modelling.up;
    RwFrameRotate(frame, &across, -pose.pitch * DegreesPerRadian, RwCombinePostConcat);
    const RwV3d position{pose.x, pose.y, pose.z};
    RwFrameTranslate(frame, &position, RwCombinePostConcat);
}

}  // namespace

SFlightPose ComputeFlightPose(const EGL::SSlotArgsFlyingEffect& flight, float t) {
    const float dx = flight.targetX - flight.startX;
    const float dy = flight.targetY - flight.startY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Guards both divisions below, by the length and by the speed.
    const bool moves = length > 0.0f && flight.speed != 0.0f;
    // Not capped at the length, so a flight still updated after reaching its target carries on
    // along the same line.
    const float travelled = flight.speed * t;
    SFlightPose pose;
    pose.x = moves ? flight.startX + dx / length * travelled : flight.startX;
    pose.y = moves ? flight.startY + dy / length * travelled : flight.startY;
    // The gravity term has no factor of one half, hence the 2 in the slope below. With gravity 2,
    // vertical speed 8, start height 100 and speed 4, t = 1 gives height 106 and slope (-4 + 8) /
    // 4 = 1, a pitch of about 0.785 radians.
    pose.z = -flight.gravity * t * t + flight.verticalSpeed * t + flight.startHeight;
    pose.pitch = moves ? std::atan((-2.0f * flight.gravity * t + flight.verticalSpeed) / flight.speed) : 0.0f;
    return pose;
}

bool GetFlight(EGL::IEffectDisplay* logic, EGL::SSlotArgsFlyingEffect& flight) {
    // The cast tells flying effects from the others: a slot of another kind gives null, and the
    // caller's flight stays untouched.
    auto* slot = logic ? dynamic_cast<EGL::IFlyingEffectSlot*>(logic->GetDisplaySlot()) : nullptr;
    if (!slot)
        return false;
    slot->GetArgs(&flight);
    return true;
}

CFlyingEffect::~CFlyingEffect() {
    DestroyEffectClump(m_clump);
}

void CFlyingEffect::Init(EGL::IEffectDisplay* logic, const CEffectProps& props) {
    m_logic = logic;
    const auto* own = QN::CastByClassId<CFlyingEffectProps>(&props);
    EGL::SSlotArgsFlyingEffect flight;
    if (!own || own->model == 0 || m_clump || !GetFlight(logic, flight))
        return;
    m_clump = CloneEffectModel(GetContext(), own->model);
    if (!m_clump)
        return;
    float x = 0.0f;
    float y = 0.0f;
    EffectPosition(*logic, x, y);
    SFlightPose start;
    start.x = flight.startX;
    start.y = flight.startY;
    start.z = flight.startHeight;
    PlaceFrame(RpClumpGetFrame(m_clump), flight.orientation, start);
    // This first ground height is taken at the effect's recorded position; Update takes it under
    // the model.
    SetClumpGroundHeight(m_clump, GroundHeight(GetContext(), x, y));
    AddEffectClump(GetContext(), m_clump);
}

void CFlyingEffect::Update(int32_t, float time) {
    EGL::SSlotArgsFlyingEffect flight;
    if (!m_clump || !GetFlight(m_logic, flight))
        return;
    const SFlightPose pose = ComputeFlightPose(flight, time - static_cast<float>(flight.startTurn) * SecondsPerTurn);
    PlaceFrame(RpClumpGetFrame(m_clump), flight.orientation, pose);
    SetClumpGroundHeight(m_clump, GroundHeight(GetContext(), pose.x, pose.y));
}

}  // namespace ED
