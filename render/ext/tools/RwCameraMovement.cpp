// Free movement of the engine camera's frame (the handler's state stays) and
// the receiving side of the camera settings. A transform combined after the
// frame's matrix acts in world space, one combined before along the frame's
// own axes.
#include "render/ext/tools/RwCameraHandler.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/world/RwCameraRays.h"

#include <algorithm>

namespace ERwTools {
namespace {

const RwV3d XAxis{1.0f, 0.0f, 0.0f};
const RwV3d ZAxis{0.0f, 0.0f, 1.0f};
// Pitches that leave the view's z outside this range are undone.
constexpr float HighestAtZ = -0.3f;
// Together the two limits keep the view between about 17 and 64 degrees below the horizon.
constexpr float LowestAtZ = -0.9f;

void TranslateFrame(RwFrame* frame, float x, float y, float z, int32_t combine) {
    const RwV3d by{x, y, z};
    RwFrameTranslate(frame, &by, combine);
}

}  // namespace

void CRwCameraHandler::LimitHeight(RwFrame* frame) {
    const float z = frame->modelling.pos.z;
    // The inner max keeps the bounds in order, which std::clamp requires; if the high limit is
    // below the low one, the low one holds.
    const float limited = std::clamp(z, m_state.UpLowLimit, std::max(m_state.UpLowLimit, m_state.UpHighLimit));
    if (limited != z)
        TranslateFrame(frame, 0.0f, 0.0f, limited - z, RwCombinePostConcat);
}

void CRwCameraHandler::SetPosition(float x, float y, float z) {
    RwFrame* frame = EngineFrame();
    if (!frame)
        return;
    const RwV3d& position = frame->modelling.pos;
    TranslateFrame(frame, x - position.x, y - position.y, z - position.z, RwCombinePostConcat);
    LimitHeight(frame);
}

void CRwCameraHandler::SetOrientation(float yaw, float pitch) {
    RwFrame* frame = EngineFrame();
    if (!frame)
        return;
    // Replacing the matrix with a bare translation drops the old rotation, so yaw and pitch count
    // from an unrotated frame whose view points straight up. Pitch 120 gives a view z of -0.5 and
    // stays; pitch 90 gives 0 and Rotate undoes it, leaving the yaw.
    const RwV3d position = frame->modelling.pos;
    RwFrameTranslate(frame, &position, RwCombineReplace);
    Rotate(yaw, pitch);
}

void CRwCameraHandler::Translate(float dx, float dy, float dz) {
    RwFrame* frame = EngineFrame();
    if (!frame)
        return;
    TranslateFrame(frame, dx, dy, dz, RwCombinePostConcat);
    LimitHeight(frame);
}

void CRwCameraHandler::MoveOnGround(float forward, float side) {
    RwFrame* frame = EngineFrame();
    if (!frame)
        return;
    const RwMatrix& matrix = frame->modelling;
    // Steps grow with height: at z 500 the factor is 1, at z 1000 it is 2. The view axis is not
    // normalised on the ground, so a steeper view moves forward less.
    const float k = 0.002f * matrix.pos.z;
    Translate((side * matrix.right.x + forward * matrix.at.x) * k, (side * matrix.right.y + forward * matrix.at.y) * k,
              0.0f);
}

void CRwCameraHandler::MoveLocal(float forward, float side, float up) {
    RwFrame* frame = EngineFrame();
    if (!frame)
        return;
    const float range = m_state.UpHighLimit - m_state.UpLowLimit;
    // Forward speed follows the height relative to the limits' range: z 500 in a range of 1000
    // turns forward 1 into 5. An empty range gives no forward move instead of a division by zero.
    const float along = range != 0.0f ? frame->modelling.pos.z / range * forward * 10.0f : 0.0f;
    TranslateFrame(frame, -side, up, along, RwCombinePreConcat);
    LimitHeight(frame);
}

void CRwCameraHandler::Rotate(float yaw, float pitch) {
    RwFrame* frame = EngineFrame();
    if (!frame)
        return;
    // A copy is needed, because the next translation zeroes the position held in the frame. Yaw
    // then turns about the world's vertical through the camera without shifting it.
    const RwV3d position = frame->modelling.pos;
    TranslateFrame(frame, -position.x, -position.y, -position.z, RwCombinePostConcat);
    RwFrameRotate(frame, &ZAxis, yaw, RwCombinePostConcat);
    TranslateFrame(frame, position.x, position.y, position.z, RwCombinePostConcat);
    RwFrameRotate(frame, &XAxis, pitch, RwCombinePreConcat);
    const float atZ = frame->modelling.at.z;
    // Only the pitch is taken back; the yaw stays. The pitch turns about the frame's own x axis,
    // so neither step moves the camera.
    if (atZ > HighestAtZ || atZ < LowestAtZ)
        RwFrameRotate(frame, &XAxis, -pitch, RwCombinePreConcat);
}

void CRwCameraHandler::RotateAroundScreenCentre(float degrees) {
    RwCamera* camera = EngineCamera();
    if (!camera)
        return;
    RwFrame* frame = RwCameraGetFrame(camera);
    const RwV2d centre{float(camera->frameBuffer->width / 2), float(camera->frameBuffer->height / 2)};
    RwLine ray;
    // The pivot lies on the flat plane z = 0, not on the terrain.
    const RwPlane ground{{0.0f, 0.0f, 1.0f}, 0.0f};
    // A view that does not reach the ground has no point to turn about.
    if (!RwCameraCalcPixelRay(camera, &ray, &centre) || !RwLineClipPlane(&ray, &ground))
        return;
    const RwV3d pivot = ray.end;
    // Turning about the vertical through the pivot makes the camera circle it with its height and
    // tilt unchanged.
    TranslateFrame(frame, -pivot.x, -pivot.y, -pivot.z, RwCombinePostConcat);
    RwFrameRotate(frame, &ZAxis, degrees, RwCombinePostConcat);
    TranslateFrame(frame, pivot.x, pivot.y, pivot.z, RwCombinePostConcat);
    LimitHeight(frame);
}

void CRwCameraHandler::SetDefaultPosition(float x, float y, float z) {
    // The values are added to the frame's present position, so a second call moves it again. The
    // height limits are not applied here.
    if (RwFrame* frame = EngineFrame())
        TranslateFrame(frame, x, y, z, RwCombinePostConcat);
}

void CRwCameraHandler::SetUpLimits(float low, float high) {
    // The frame is not moved now; new limits act at the next movement that calls LimitHeight, and
    // also change MoveLocal's forward speed.
    m_state.UpLowLimit = low;
    m_state.UpHighLimit = high;
}

}  // namespace ERwTools
