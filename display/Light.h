#pragma once

#include "core/Signal.h"

#include <array>
#include <cstdint>
#include <vector>

struct RpLight;
struct RpWorld;
struct RwFrame;

namespace ED {

class CRenderSettings;
struct CGfxSetTransitionStatus;

// The scene's light as scripts steer it. Colours are integers 0..255.
class ILight {
public:
    virtual ~ILight() = default;
    virtual void Release() = 0;
    // Towards where the light shines, any length.
    virtual void SetDirection(float x, float y, float z) = 0;
    virtual void SetAmbientColor(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetDiffuseColor(int32_t red, int32_t green, int32_t blue) = 0;
};

// What a gfx set's light is: the direction it shines along and two colours
// (red, green, blue, alpha; 0..1).
struct SLightParams {
    std::array<float, 3> direction{1.0f, 0.0f, -1.0f};
    std::array<float, 4> ambient{0.3f, 0.3f, 0.3f, 0.3f};
    std::array<float, 4> diffuse{1.0f, 1.0f, 1.0f, 1.0f};

    bool operator==(const SLightParams&) const = default;
};

// A gfx set's light, reached once the transition's progress is at `blendEnd`.
struct SGfxSetLight {
    float blendBegin = 0.0f;
    float blendEnd = 0.0f;
    SLightParams params;
};

// The scene's two engine lights, an ambient one and a directional one with a
// frame of its own, in the display world, set from the current gfx set and
// blended between sets while a transition runs. Every apply raises the
// change counter, which the display's other parts compare to notice a new
// light. The applied direction always points down: a requested direction
// with z >= 0 is taken with z = -1. The set table is indexed by gfx-set
// number (past its end set 0's entry answers, writing past it grows it with
// default entries, sets above MaxGfxSet are refused with a log line) and
// holds two default entries after construction and every reset. Connects
// to the reset signal and the render settings' transition signal (either
// may be missing) until destruction; without a world it keeps no engine lights.
class CLight final : public ILight {
public:
    static constexpr int32_t MaxGfxSet = 255;

    CLight(RpWorld* world, QN::TSignal<bool>* resetSignal, CRenderSettings* settings);
    ~CLight() override;
    CLight(const CLight&) = delete;
    CLight& operator=(const CLight&) = delete;

    void Release() override { delete this; }
    // The three setters store the value and apply.
    void SetDirection(float x, float y, float z) override;
    void SetAmbientColor(int32_t red, int32_t green, int32_t blue) override;
    void SetDiffuseColor(int32_t red, int32_t green, int32_t blue) override;

    // Blends the new and the old set's light by the progress; applies only
    // when the result differs from the current light.
    void OnTransition(const CGfxSetTransitionStatus& status);
    // The table back to two default entries, then set 0's light.
    void Reset(bool flag);
    // The colour the light gives a surface of this normal: ambient plus
    // diffuse times the cosine towards the light (alpha 1), the ambient
    // colour alone for a surface facing away.
    std::array<float, 4> GetLitColor(const float normal[3]) const;
    // Tells the display's parts that depend on the light to look again.
    void IncrementChangeCounter() { ++m_changeCounter; }

    // "GfxSetSetLightParams": colour components are clamped to 0..255 and
    // divided by 255, alphas 1. Negative sets are ignored.
    void SetSetParams(int32_t set, float begin, float end, const float direction[3], const int32_t ambient[3],
                      const int32_t diffuse[3]);
    // "GfxSetCloneLightParams": copies the source set's entry (set 0's past the end).
    void CloneSet(int32_t destination, int32_t source);

    int32_t GetChangeCounter() const { return m_changeCounter; }
    const std::array<float, 3>& GetRequestedDirection() const { return m_params.direction; }
    const std::array<float, 3>& GetEffectiveDirection() const { return m_effective; }
    const std::array<float, 4>& GetAmbient() const { return m_params.ambient; }
    const std::array<float, 4>& GetDiffuse() const { return m_params.diffuse; }
    // -z of the effective direction, 1 when that is not above 0.
    float GetSunHeightFactor() const { return m_sunHeightFactor; }
    // Radians about the vertical axis.
    float GetHeading() const { return m_heading; }
    const SGfxSetLight& GetEntry(int32_t set) const;
    size_t GetEntryCount() const { return m_sets.size(); }
    RpLight* GetAmbientLight() const { return m_ambientLight; }
    RpLight* GetDirectionalLight() const { return m_directionalLight; }

    // The heading (radians, 0 to 2 pi) that turns the frame's at vector
    // (0, sqrt(1 - z^2), z) about the vertical onto a direction whose
    // horizontal part is (x, y).
    static float HeadingOf(float x, float y);

private:
    void Apply();
    void MakeEngineLights();
    void DestroyEngineLights();
    SGfxSetLight& Grown(int32_t set);

    int32_t m_changeCounter = 0;
    SLightParams m_params;
    std::array<float, 3> m_effective{0.0f, 0.0f, -1.0f};
    float m_sunHeightFactor = 1.0f;
    float m_heading = 0.0f;
    RpWorld* m_world;
    RpLight* m_ambientLight = nullptr;
    RpLight* m_directionalLight = nullptr;
    RwFrame* m_frame = nullptr;
    std::vector<SGfxSetLight> m_sets;
    QN::TSignal<bool>* m_resetSignal;
    CRenderSettings* m_settings;
};

}  // namespace ED
