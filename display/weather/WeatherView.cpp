/*
 * Supplies the weather with a viewpoint taken from the display camera and works out from it the
 * centre of the area to cover.
 */
#include "display/weather/WeatherView.h"

#include "display/CameraEx.h"
#include "display/GlobalsBase.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"

#include <cmath>

namespace GD {

WeatherViewSource DisplayCameraView() {
    // The camera is looked up at each call, so the source follows a camera that appears or changes
    // later. A missing link anywhere in the chain returns false before the view is touched.
    return [](SWeatherView& view) {
        const ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
        RwCamera* camera = globals && globals->cameraEx ? globals->cameraEx->GetEngineCamera() : nullptr;
        RwFrame* frame = camera ? RwCameraGetFrame(camera) : nullptr;
        const RwMatrix* matrix = frame ? RwFrameGetWorldMatrix(frame) : nullptr;
        if (!matrix)
            return false;
        view.position = matrix->pos;
        view.at = matrix->at;
        return true;
    };
}

// Normalising the horizontal part keeps the distance the same however steeply the camera looks.
// With at = (3, 4, 0) and radius 20, the direction is (0.6, 0.8) and the centre lies 6 and 8 units
// from the camera.
RwV3d WeatherCentre(const SWeatherView& view, float radius) {
    float dx = view.at.x, dy = view.at.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Looking straight down there is no direction ahead.
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        dx = dy = 0.0f;
    }
    const float ahead = radius * 0.5f;
    return {view.position.x + dx * ahead, view.position.y + dy * ahead, view.position.z};
}

}  // namespace GD
