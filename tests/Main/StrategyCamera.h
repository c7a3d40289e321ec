#pragma once

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"

namespace QNTest {

// Places the camera as the game's camera handler does with its defaults:
// 2800 units back, looking down at 45 degrees, turned by -45, around the
// look-at point (x, y) on the ground at the given height.
inline void PlaceStrategyCamera(RwCamera* camera, float x, float y, float ground) {
    static const RwV3d XAxis{1.0f, 0.0f, 0.0f};
    static const RwV3d ZAxis{0.0f, 0.0f, 1.0f};
    const RwV3d back{0.0f, -2800.0f, 0.0f};
    const RwV3d lookAt{x, y, ground};
    RwFrame* frame = RwCameraGetFrame(camera);
    RwFrameSetIdentity(frame);
    RwFrameRotate(frame, &XAxis, 90.0f, RwCombinePostConcat);
    RwFrameRotate(frame, &ZAxis, 180.0f, RwCombinePostConcat);
    RwFrameTranslate(frame, &back, RwCombinePostConcat);
    RwFrameRotate(frame, &XAxis, -45.0f, RwCombinePostConcat);
    RwFrameRotate(frame, &ZAxis, -45.0f, RwCombinePostConcat);
    RwFrameTranslate(frame, &lookAt, RwCombinePostConcat);
}

}  // namespace QNTest
