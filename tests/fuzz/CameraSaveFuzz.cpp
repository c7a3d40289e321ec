// libFuzzer harness: a saved game's "Camera.bin". A file that loads must save
// and read back to the same state; one that does not load leaves the handler
// as it was. Seeds: qn_fuzz_seeds.
#include "render/ext/tools/RwCameraHandler.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool SameFlight(const ERwTools::CCameraFlight& a, const ERwTools::CCameraFlight& b) {
    for (int list = 0; list < ERwTools::CCameraFlight::ListCount; ++list) {
        if (a.Keys(list) != b.Keys(list))
            return false;
    }
    return true;
}

// The saved values bytewise, without the padding between them.
bool SameState(const ERwTools::SCameraHandlerState& a, const ERwTools::SCameraHandlerState& b) {
    const ERwTools::SCameraInfo& x = a.CameraInfo;
    const ERwTools::SCameraInfo& y = b.CameraInfo;
    return std::memcmp(&x, &y, sizeof(x)) == 0 && a.HorizontalAngle == b.HorizontalAngle &&
           a.VerticalAngle == b.VerticalAngle && a.ZoomFactor == b.ZoomFactor && a.ControlMode == b.ControlMode &&
           a.UpdateZMode == b.UpdateZMode && a.GameTurnDuration == b.GameTurnDuration &&
           a.ScrollGTS.Target[0] == b.ScrollGTS.Target[0] && a.RotateGTS.LastGameTurn == b.RotateGTS.LastGameTurn &&
           SameFlight(a.Flight, b.Flight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QnFuzz::WriteScratch("Camera.bin", data, size);
    const std::string folder = QnFuzz::ScratchFolder().string();
    ERwTools::CRwCameraHandler handler;
    handler.ScrollSetLookAt(11.0f, 12.0f, false);
    const ERwTools::SCameraHandlerState before = handler.GetState();
    if (!handler.Load(folder.c_str())) {
        if (!SameState(handler.GetState(), before))
            QnFuzz::Violated("a file that did not load changed the camera");
        return 0;
    }
    if (handler.GetState().GameTurnDuration <= 0.0)
        QnFuzz::Violated("a loaded camera has no turn duration");
    if (!handler.Save(folder.c_str()))
        QnFuzz::Violated("a loaded camera does not save");
    ERwTools::CRwCameraHandler again;
    if (!again.Load(folder.c_str()) || !SameState(again.GetState(), handler.GetState()))
        QnFuzz::Violated("a saved camera does not read back equal");
    return 0;
}
