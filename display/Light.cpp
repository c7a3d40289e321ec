/*
 * Keeps an ambient and a directional engine light in step with one set of current parameters,
 * m_params. The direct setters and OnTransition change these parameters and call Apply, which
 * sends the colours, turns the light's frame, derives the effective direction, heading and sun
 * height, and raises the change counter. SetSetParams and CloneSet write only the table of gfx
 * sets, so their values reach the lights through a later OnTransition.
 */
#include "display/Light.h"

#include "core/Log.h"
#include "display/RenderSettings.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/world/objects/RpLight.h"
#include "render/world/sectors/RpWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ED {

namespace {

constexpr int32_t KindDirectional = 1;
constexpr int32_t KindAmbient = 2;
constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;

std::array<float, 3> Normalised(const std::array<float, 3>& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of being divided by 0; Apply then turns it into straight
    // down.
    if (!(length > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Does not clamp: SetSetParams limits its values beforehand, while the direct setters pass theirs
// on as given.
float Byte(int32_t value) {
    return static_cast<float>(value) / 255.0f;
}

void SetColor(RpLight* light, const std::array<float, 4>& color) {
    // The light is null without a world or when its creation failed; Apply can then still update
    // the derived values.
    if (!light)
        return;
    const RwRGBAReal real{color[0], color[1], color[2], color[3]};
    RpLightSetColor(light, &real);
}

// The row r turned about the vertical by (cosine, sine), as a post-combined rotation turns it.
RwV3d Turned(const RwV3d& r, float cosine, float sine) {
    // With cosine 0 and sine 1, a quarter turn, (0, 1, z) becomes (-1, 0, z).
    return {r.x * cosine - r.y * sine, r.x * sine + r.y * cosine, r.z};
}

template <size_t N>
std::array<float, N> Blend(const std::array<float, N>& next, const std::array<float, N>& old, float t) {
    std::array<float, N> out{};
    // With t = 0.25, a next value of 1.0 and an old one of 0.2 give 0.25 + 0.15 = 0.4.
    for (size_t i = 0; i < N; ++i)
        out[i] = t * next[i] + (1.0f - t) * old[i];
    return out;
}

}  // namespace

CLight::CLight(RpWorld* world, QN::TSignal<bool>* resetSignal, CRenderSettings* settings)
    : m_world(world), m_sets(2), m_resetSignal(resetSignal), m_settings(settings) {
    // The lights must exist before the first Apply, or the starting colours and direction would
    // not reach them.
    MakeEngineLights();
    // The first apply brings the counter to 1.
    Apply();
    if (m_resetSignal)
        m_resetSignal->Connect(this, &CLight::Reset);
    if (m_settings)
        m_settings->GetTransitionSignal().Connect(this, &CLight::OnTransition);
}

// Both signals hold this object as a target, so it disconnects before anything is torn down. The
// signal and the settings are used here through plain pointers and must outlive the light.
CLight::~CLight() {
    if (m_resetSignal)
        m_resetSignal->DisconnectTarget(this);
    if (m_settings)
        m_settings->GetTransitionSignal().DisconnectTarget(this);
    DestroyEngineLights();
}

void CLight::MakeEngineLights() {
    if (!m_world)
        return;
    m_ambientLight = LightCreate(KindAmbient);
    m_directionalLight = LightCreate(KindDirectional);
    // Only the directional light gets a frame, since an ambient light has no direction.
    if (m_directionalLight) {
        m_frame = RwFrameCreate();
        if (m_frame)
            RwObjectSetFrame(&m_directionalLight->object, m_frame);
    }
    for (RpLight* light : {m_ambientLight, m_directionalLight})
        if (light)
            WorldAddLight(m_world, light);
}

void CLight::DestroyEngineLights() {
    for (RpLight** light : {&m_ambientLight, &m_directionalLight}) {
        if (!*light)
            continue;
        // A light leaves the world before it is destroyed, and the frame goes last because the
        // directional light is attached to it.
        if (RpLightGetWorld(*light) == m_world)
            WorldRemoveLight(m_world, *light);
        LightDestroy(*light);
        *light = nullptr;
    }
    if (m_frame)
        RwFrameDestroy(m_frame);
    m_frame = nullptr;
}

float CLight::HeadingOf(float x, float y) {
    // Turning (0, 1) by h gives (-sin h, cos h).
    float heading = std::atan2(-x, y);
    // atan2 answers from -pi to pi; negative angles move up by a full turn. The direction (1, 0)
    // gives -pi/2 and so 3 pi/2, about 4.71.
    if (heading < 0.0f)
        heading += TwoPi;
    return heading;
}

void CLight::Apply() {
    ++m_changeCounter;
    SetColor(m_ambientLight, m_params.ambient);
    SetColor(m_directionalLight, m_params.diffuse);

    std::array<float, 3> d = Normalised(m_params.direction);
    // Light from below or level is bent downwards after the first normalising, so the requested
    // length has no influence: (10, 0, 0) becomes (1, 0, 0), then (1, 0, -1), then about (0.707,
    // 0, -0.707).
    if (d[2] >= 0.0f) {
        d[2] = -1.0f;
        d = Normalised(d);
    }
    RwMatrix frame{};
    frame.flags = RwMatrixFlagRotation;
    // Within about 2.6 degrees of vertical the horizontal part is too short to give a steady
    // heading, so the light snaps to straight down with heading 0. This also keeps the division by
    // the horizontal length below away from 0.
    if (d[2] < -0.999f) {
        frame.right = {1.0f, 0.0f, 0.0f};
        frame.up = {0.0f, 1.0f, 0.0f};
        frame.at = {0.0f, 0.0f, -1.0f};
        m_heading = 0.0f;
    } else {
        const float z = d[2];
        const float s = std::sqrt(1.0f - z * z);
        const float horizontal = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        const float x = d[0] / horizontal, y = d[1] / horizontal;
        m_heading = HeadingOf(x, y);
        // The heading's cosine and sine, taken from the direction itself.
        const float cosine = y, sine = -x;
        // The frame is built for heading 0 and then turned. For the direction (0.707, 0, -0.707),
        // s is 0.707, cosine 0 and sine -1, so the at row (0, 0.707, -0.707) turns into the
        // direction itself.
        frame.right = Turned({-1.0f, 0.0f, 0.0f}, cosine, sine);
        frame.up = Turned({0.0f, z, -s}, cosine, sine);
        frame.at = Turned({0.0f, s, z}, cosine, sine);
    }
    // Taken from the finished frame, so it matches what the engine light shines along, while
    // m_params keeps the direction as requested.
    m_effective = {frame.at.x, frame.at.y, frame.at.z};
    // Replacing rather than combining keeps earlier directions from adding up in the frame.
    if (m_frame)
        RwFrameTransform(m_frame, &frame, RwCombineReplace);
    m_sunHeightFactor = -m_effective[2] > 0.0f ? -m_effective[2] : 1.0f;
}

// A value set directly lasts until OnTransition finds a blend that differs from the current
// parameters, which replaces the direction and both colours together.
void CLight::SetDirection(float x, float y, float z) {
    m_params.direction = {x, y, z};
    Apply();
}

void CLight::SetAmbientColor(int32_t red, int32_t green, int32_t blue) {
    m_params.ambient = {Byte(red), Byte(green), Byte(blue), 1.0f};
    Apply();
}

void CLight::SetDiffuseColor(int32_t red, int32_t green, int32_t blue) {
    m_params.diffuse = {Byte(red), Byte(green), Byte(blue), 1.0f};
    Apply();
}

const SGfxSetLight& CLight::GetEntry(int32_t set) const {
    // Entry 0 can always answer, since the table starts with two entries, is reset to two and
    // otherwise only grows.
    return set >= 0 && static_cast<size_t>(set) < m_sets.size() ? m_sets[static_cast<size_t>(set)] : m_sets[0];
}

void CLight::OnTransition(const CGfxSetTransitionStatus& status) {
    const SGfxSetLight& next = GetEntry(status.newSet);
    const SGfxSetLight& old = GetEntry(status.oldSet);
    SLightParams blended;
    // The blend range is the new set's; the old set's is not used. Testing the end first means
    // equal limits never reach the division below: with both at 0.5, progress 0.4 gives the old
    // light and 0.5 the new one.
    if (status.progress >= next.blendEnd) {
        blended = next.params;
    } else if (status.progress <= next.blendBegin) {
        blended = old.params;
    } else {
        // With a range of 0.2 to 0.6, progress 0.3 gives t = 0.25, a quarter of the new light.
        const float t = (status.progress - next.blendBegin) / (next.blendEnd - next.blendBegin);
        blended.direction = Blend(next.params.direction, old.params.direction, t);
        blended.ambient = Blend(next.params.ambient, old.params.ambient, t);
        blended.diffuse = Blend(next.params.diffuse, old.params.diffuse, t);
    }
    // Default entries carry an ambient alpha of 0.3; both alphas become 1 before the comparison so
    // that they cannot make equal lights look different later on.
    blended.ambient[3] = 1.0f;
    blended.diffuse[3] = 1.0f;
    // Repeated signals with an unchanged result leave the counter alone, so the parts that compare
    // it see no new light.
    if (blended == m_params)
        return;
    m_params = blended;
    Apply();
}

void CLight::Reset(bool) {
    m_sets.assign(2, SGfxSetLight{});
    // Both entries are equal now, so the result is the default light whichever sets the status
    // names.
    OnTransition(CGfxSetTransitionStatus{});
}

std::array<float, 4> CLight::GetLitColor(const float normal[3]) const {
    // The normal should have unit length for this to be the cosine. The sum is not limited to 1:
    // default colours under a light straight down give an upward normal 0.3 + 1.0 = 1.3.
    const float d = -(m_effective[0] * normal[0] + m_effective[1] * normal[1] + m_effective[2] * normal[2]);
    if (d <= 0.0f)
        return m_params.ambient;
    const std::array<float, 4>& a = m_params.ambient;
    const std::array<float, 4>& l = m_params.diffuse;
    return {a[0] + d * l[0], a[1] + d * l[1], a[2] + d * l[2], 1.0f};
}

SGfxSetLight& CLight::Grown(int32_t set) {
    // The set must not be negative, which callers rule out first. Set 5 in a table of two grows it
    // to six entries, with 2 to 4 at their defaults. Growing may move the entries, so references
    // taken earlier become invalid.
    if (static_cast<size_t>(set) >= m_sets.size())
        m_sets.resize(static_cast<size_t>(set) + 1);
    return m_sets[static_cast<size_t>(set)];
}

void CLight::SetSetParams(int32_t set, float begin, float end, const float direction[3], const int32_t ambient[3],
                          const int32_t diffuse[3]) {
    if (!CRenderSettingsEx::AcceptsGfxSet(set, "GfxSetSetLightParams"))
        return;
    SGfxSetLight& entry = Grown(set);
    entry.blendBegin = begin;
    entry.blendEnd = end;
    entry.params.direction = {direction[0], direction[1], direction[2]};
    for (int i = 0; i < 3; ++i) {
        entry.params.ambient[i] = Byte(std::clamp(ambient[i], 0, 255));
        entry.params.diffuse[i] = Byte(std::clamp(diffuse[i], 0, 255));
    }
    entry.params.ambient[3] = entry.params.diffuse[3] = 1.0f;
}

void CLight::CloneSet(int32_t destination, int32_t source) {
    if (source < 0 || !CRenderSettingsEx::AcceptsGfxSet(destination, "GfxSetCloneLightParams"))
        return;
    // Copied by value because Grown may move the table, which would leave a reference to the
    // source entry dangling.
    const SGfxSetLight copy = GetEntry(source);
    Grown(destination) = copy;
}

}  // namespace ED
