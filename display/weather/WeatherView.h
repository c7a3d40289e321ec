#pragma once

#include "render/core/RwVector.h"

#include <functional>

namespace GD {

// Where the weather is seen from: the camera's position and its view
// direction (world units).
struct SWeatherView {
    RwV3d position{0.0f, 0.0f, 0.0f};
    RwV3d at{0.0f, 1.0f, 0.0f};
};

// Fills the view; false when there is no camera (the view keeps its values).
using WeatherViewSource = std::function<bool(SWeatherView&)>;

// The display camera of the display globals.
WeatherViewSource DisplayCameraView();

// The centre the snow and rain cover: half a radius ahead of the camera
// along its horizontal view direction, at the camera's height.
RwV3d WeatherCentre(const SWeatherView& view, float radius);

}  // namespace GD
