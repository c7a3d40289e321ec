/*
 * Lets a strike read the scene light, overwrite its directional colour and put the light's own
 * colours back. The way back depends on what the hold has seen: a gfx-set transition received
 * through the settings' signal is applied again, otherwise the colours saved in g_unflashed are
 * used. That record and its count are shared by all holds, so overlapping strikes agree on one
 * unflashed state. Destroying a hold only lowers the count, so ApplyOwnColors has to be called
 * before that.
 */
#include "display/weather/LightningLight.h"

#include "display/GlobalsBase.h"
#include "display/Light.h"
#include "display/RenderSettings.h"

#include <array>
#include <cmath>
#include <optional>

namespace GD {

namespace {

// The light's colours before the first of the strikes now running, for a
// light that no gfx set steers.
struct SUnflashed {
    // Number of holds alive; the saved colours have meaning only while it is above 0.
    int32_t strikes = 0;
    std::array<float, 4> ambient{};
    std::array<float, 4> diffuse{};
};
SUnflashed g_unflashed;

// Rounds to nearest without clamping: 0.5 becomes 127.5 and then 128.
int32_t Byte(float value) {
    return static_cast<int32_t>(std::lround(value * 255.0f));
}

class CDisplayLightHold final : public ILightningLight {
public:
    CDisplayLightHold(ED::CLight& light, ED::CRenderSettings* settings) : m_light(light), m_settings(settings) {
        // A later strike may begin in the middle of a flash and would save the flashed colours, so
        // only the first one reads the light.
        if (g_unflashed.strikes++ == 0) {
            g_unflashed.ambient = light.GetAmbient();
            g_unflashed.diffuse = light.GetDiffuse();
        }
        if (m_settings)
            m_settings->GetTransitionSignal().Connect(this, &CDisplayLightHold::OnTransition);
    }
    ~CDisplayLightHold() override {
        // The signal must not keep a target that is about to be destroyed.
        if (m_settings)
            m_settings->GetTransitionSignal().DisconnectTarget(this);
        --g_unflashed.strikes;
    }

    void GetColors(float ambient[4], float directional[4]) const override {
        for (int i = 0; i < 4; ++i) {
            ambient[i] = m_light.GetAmbient()[static_cast<size_t>(i)];
            directional[i] = m_light.GetDiffuse()[static_cast<size_t>(i)];
        }
    }
    void SetDirectionalColor(const float color[4]) override {
        m_light.SetDiffuseColor(Byte(color[0]), Byte(color[1]), Byte(color[2]));
    }
    void ApplyOwnColors() override {
        // Set only once a transition has been signalled during this hold; it then takes precedence
        // over the saved colours, which may belong to an earlier set.
        if (m_transition) {
            // The flash differs from the set's light, so the light applies its own again.
            m_light.OnTransition(*m_transition);
            return;
        }
        // The count includes this hold, so 1 means that no other strike is running.
        if (g_unflashed.strikes > 1)
            return;  // another strike still flashes; the last one puts the light back
        m_light.SetAmbientColor(Byte(g_unflashed.ambient[0]), Byte(g_unflashed.ambient[1]),
                                Byte(g_unflashed.ambient[2]));
        m_light.SetDiffuseColor(Byte(g_unflashed.diffuse[0]), Byte(g_unflashed.diffuse[1]),
                                Byte(g_unflashed.diffuse[2]));
    }

private:
    // Keeps a copy, since the status is needed long after the signal's call has returned.
    void OnTransition(const ED::CGfxSetTransitionStatus& status) { m_transition = status; }

    ED::CLight& m_light;
    ED::CRenderSettings* m_settings;
    std::optional<ED::CGfxSetTransitionStatus> m_transition;
};

}  // namespace

std::unique_ptr<ILightningLight> HoldDisplayLight() {
    ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
    if (!globals || !globals->light)
        return nullptr;
    return HoldLight(*globals->light, globals->renderSettings);
}

std::unique_ptr<ILightningLight> HoldLight(ED::CLight& light, ED::CRenderSettings* settings) {
    return std::make_unique<CDisplayLightHold>(light, settings);
}

}  // namespace GD
