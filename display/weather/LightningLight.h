#pragma once

#include <memory>

namespace ED {
class CLight;
class CRenderSettings;
}  // namespace ED

namespace GD {

// The scene light a lightning strike flickers: its ambient and directional
// colours (red, green, blue, alpha floats).
class ILightningLight {
public:
    virtual ~ILightningLight() = default;
    virtual void GetColors(float ambient[4], float directional[4]) const = 0;
    virtual void SetDirectionalColor(const float color[4]) = 0;
    // Puts back the colours the light has of itself now (those of the gfx set in force).
    virtual void ApplyOwnColors() = 0;
};

// One strike's hold on the display's light (the display globals' light and
// render settings); null while there is no light. With gfx sets in use the
// light's own colours are those of the last gfx-set transition; without,
// they are the colours it had before the first of the strikes now running.
std::unique_ptr<ILightningLight> HoldDisplayLight();
// The same on a given light and settings (the settings may be null); both outlive the hold.
std::unique_ptr<ILightningLight> HoldLight(ED::CLight& light, ED::CRenderSettings* settings);

}  // namespace GD
