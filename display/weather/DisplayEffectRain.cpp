/*
 * Simulates rain as a packed array of drops and draws each as a line between two vertices. The
 * tail vertex holds a drop's position, relative to the moving cylinder, and the head is derived
 * from it, so each move of a tail must be followed by SetHead. Drop i owns vertices 2i and 2i + 1,
 * and the first m_count drops are the live ones, which lets Render submit just the front of the
 * arrays. Init sizes the arrays; Update then spawns, moves, recycles and removes drops in place
 * without resizing them.
 */
#include "display/weather/DisplayEffectRain.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "display/props/WeatherEffectProps.h"
#include "display/weather/WeatherBlendStates.h"
#include "display/weather/WeatherRandom.h"
#include "logic/interfaces/EffectDisplay.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwRenderStateValues.h"

#include <algorithm>
#include <cmath>

QN_REGISTER_CLASS(GD::CDisplayEffectRain);

namespace GD {

namespace {

constexpr float Pi = 3.1415925f;
constexpr float TurnSeconds = 0.1f;

void* State(uint32_t value) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

// Alpha goes in the top byte, then red, green and blue: alpha 128, red 255, green 0, blue 16 give
// 0x80FF0010.
uint32_t Packed(const SRainColor& color) {
    return static_cast<uint32_t>(color.alpha) << 24 | static_cast<uint32_t>(color.red) << 16 |
           static_cast<uint32_t>(color.green) << 8 | color.blue;
}

}  // namespace

CDisplayEffectRain::CDisplayEffectRain() : m_view(DisplayCameraView()) {}

void CDisplayEffectRain::Init(EGL::IEffectDisplay* logic, const ED::CEffectProps& props) {
    m_source = logic;
    // Props of another class give null here. Update then returns early and m_count stays 0, so
    // nothing is drawn.
    m_props = QN::CastByClassId<CDisplayEffectRainProps>(&props);
    if (!m_props)
        return;
    // The limit keeps indices within 16 bits: 32767 drops need indices up to 65533. A negative
    // request becomes 0.
    m_maxDrops = std::clamp(m_props->maxParticles, 0, MaxDrops);
    if (m_maxDrops != m_props->maxParticles)
        QN::Log("Rain: %d drops asked for, %d shown at most\n", m_props->maxParticles, m_maxDrops);
    const size_t drops = static_cast<size_t>(m_maxDrops);
    m_vertices.assign(2 * drops, RwIm3DVertex{});
    m_indices.resize(2 * drops);
    for (size_t i = 0; i < 2 * drops; ++i)
        m_indices[i] = static_cast<uint16_t>(i);
    m_drops.assign(drops, SDrop{});
    SWeatherView view;
    if (m_view && m_view(view)) {
        m_centre = view.position;
        m_camera = view.position;
    }
    m_lastTime = 0.0f;
    m_count = 0;
}

void CDisplayEffectRain::Spawn(int32_t drop) {
    const CDisplayEffectRainProps& p = *m_props;
    SDrop& d = m_drops[static_cast<size_t>(drop)];
    const float r = p.directionRandomRatio;
    d.dx = WeatherRandomIn(-r, r);
    d.dy = WeatherRandomIn(-r, r);
    d.dz = -1.0f;
    d.length = WeatherRandomIn(p.minLength, p.maxLength);
    const float mean = (p.minLength + p.maxLength) * 0.5f;
    // Longer drops fall faster, by the square root of length over mean length: with lengths from 1
    // to 3, a drop of 3 falls at about 1.22 x fallSpeed. The checks avoid a division by zero and
    // the root of a negative number.
    d.speed = mean > 0.0f && d.length > 0.0f ? std::sqrt(d.length / mean) * p.fallSpeed : p.fallSpeed;
    const float angle = WeatherRandomIn(-1.0f, 1.0f) * Pi;
    // The square root spreads drops evenly over the disc: 0.25 becomes half the radius, and that
    // inner circle holds a quarter of the area.
    const float radius = std::sqrt(WeatherRandomIn(0.0f, 1.0f)) * p.cylinderRadius;
    RwIm3DVertex& tail = m_vertices[2 * static_cast<size_t>(drop)];
    tail.objVertex = {std::cos(angle) * radius, std::sin(angle) * radius, p.cylinderHeightUp};
    tail.color = Packed(p.tailColor);
    m_vertices[2 * static_cast<size_t>(drop) + 1].color = Packed(p.headColor);
    SetHead(drop);
}

void CDisplayEffectRain::SetHead(int32_t drop) {
    const SDrop& d = m_drops[static_cast<size_t>(drop)];
    const RwV3d& tail = m_vertices[2 * static_cast<size_t>(drop)].objVertex;
    m_vertices[2 * static_cast<size_t>(drop) + 1].objVertex = {tail.x + d.length * d.dx, tail.y + d.length * d.dy,
                                                               tail.z + d.length * d.dz};
}

// The last drop takes the removed one's place.
void CDisplayEffectRain::Remove(int32_t drop) {
    const int32_t last = m_count - 1;
    if (drop != last) {
        // Direction data and both vertices must move together, or the drop would fall with another
        // one's speed and length.
        m_drops[static_cast<size_t>(drop)] = m_drops[static_cast<size_t>(last)];
        m_vertices[2 * static_cast<size_t>(drop)] = m_vertices[2 * static_cast<size_t>(last)];
        m_vertices[2 * static_cast<size_t>(drop) + 1] = m_vertices[2 * static_cast<size_t>(last) + 1];
    }
    --m_count;
}

void CDisplayEffectRain::Update(int32_t turn, float time) {
    if (!m_props)
        return;
    const CDisplayEffectRainProps& p = *m_props;
    const float radius = p.cylinderRadius;
    // 1. The centre follows the camera; the drops move against the shift, less whole radii.
    SWeatherView view;
    view.position = m_camera;
    RwV3d centre = m_centre;
    if (m_view && m_view(view)) {
        centre = WeatherCentre(view, radius);
        m_camera = view.position;
    }
    // Old centre minus new: when the centre moves by +3 in x, relative positions change by -3, so
    // the drops keep their place in the world.
    RwV3d shift{m_centre.x - centre.x, m_centre.y - centre.y, m_centre.z - centre.z};
    const float horizontal = shift.x * shift.x + shift.y * shift.y;
    if (radius > 0.0f && horizontal >= radius * radius) {
        const float length = std::sqrt(horizontal);
        // With radius 10 and a shift of length 25, two whole radii are dropped and 5 / 25 = 0.2 of
        // the shift is kept. The vertical shift is not reduced.
        const float kept = (length - std::trunc(length / radius) * radius) / length;
        shift.x *= kept;
        shift.y *= kept;
    }
    m_centre = centre;
    // 2. The first update only keeps the time.
    if (m_lastTime == 0.0f) {
        m_lastTime = time;
        return;
    }
    // 3. New drops until the effect's end.
    uint32_t startTurn = 0;
    // A negative duration means no end, and it also applies when there is no source.
    int32_t duration = -1;
    EGL::C2DVector position;
    if (m_source)
        m_source->GetDisplayTimeAndPosition(startTurn, duration, position);
    int32_t target = 0;
    // The sum is made in 64 bits so that a late start turn plus the duration cannot wrap. After
    // the end the target stays 0.
    if (!(duration >= 0 && static_cast<int64_t>(turn) >= static_cast<int64_t>(startTurn) + duration)) {
        const float wanted = std::trunc((time - static_cast<float>(startTurn) * TurnSeconds) * p.newParticlesPerSecond);
        // The limit is applied while the value is still a float, so the conversion to an integer
        // cannot overflow.
        target = wanted > 0.0f ? static_cast<int32_t>(std::min(wanted, static_cast<float>(m_maxDrops))) : 0;
        for (; m_count < target; ++m_count)
            Spawn(m_count);
    }
    // 4. The step is not capped.
    const float dt = time - m_lastTime;
    m_lastTime = time;
    // 5. The drops fall.
    const float height = p.cylinderHeightUp + p.cylinderHeightDown;
    // The index advances only at the bottom of the loop: after Remove another drop stands at i and
    // still has to be moved.
    for (int32_t i = 0; i < m_count;) {
        const SDrop& d = m_drops[static_cast<size_t>(i)];
        RwV3d& tail = m_vertices[2 * static_cast<size_t>(i)].objVertex;
        const float oldX = tail.x, oldY = tail.y;
        tail.x += dt * d.speed * d.dx + shift.x;
        tail.y += dt * d.speed * d.dy + shift.y;
        tail.z += dt * d.speed * d.dz + shift.z;
        // A falling centre shifts drops upwards; one pushed above the top re-enters a full height
        // lower.
        if (tail.z > p.cylinderHeightUp)
            tail.z -= height;
        if (tail.z < -p.cylinderHeightDown) {
            if (target < m_count) {
                Remove(i);
                continue;
            }
            // A new drop, carrying on from where the old one left the bottom.
            const float z = tail.z;
            Spawn(i);
            // Spawn put the tail at the top; this keeps the overshoot instead. With 10 up and 5
            // down, a drop at -5.4 continues at 9.6. The reference is still valid because Spawn
            // doesn't resize m_vertices.
            tail.z = z + height;
        }
        // A drop that leaves the side re-enters opposite its position before the move: from (9.8,
        // 0) to (-9.8, 0) for radius 10.
        if (tail.x * tail.x + tail.y * tail.y > radius * radius) {
            tail.x = -oldX;
            tail.y = -oldY;
        }
        SetHead(i);
        ++i;
    }
}

void CDisplayEffectRain::Render(float) {
    if (m_count <= 0)
        return;
    RwMatrix matrix{};
    matrix.right = {1.0f, 0.0f, 0.0f};
    matrix.up = {0.0f, 1.0f, 0.0f};
    matrix.at = {0.0f, 0.0f, 1.0f};
    // The matrix only translates, adding the last camera position to the relative drop positions.
    matrix.pos = m_camera;
    const CWeatherBlendStates blending;
    // Untextured lines, their alpha blended, writing no depth.
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, State(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, State(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, State(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, State(0));
    if (RwImmediate3DTransform(m_vertices.data(), 2 * m_count, &matrix, RwIm3DNoClip)) {
        RwImmediate3DRenderIndexedPrimitive(RwPrimTypeLineList, m_indices.data(), 2 * m_count);
        RwImmediate3DEnd();
    }
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, State(1));
}

}  // namespace GD
