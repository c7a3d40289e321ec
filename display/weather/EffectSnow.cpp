/*
 * Simulates snowflakes held relative to a moving centre and copies their positions into one engine
 * particle tank. Each Update first settles the centre, then the number of flakes, then the wind,
 * and only then moves the flakes, because each step uses the result of the one before; WriteTank
 * comes last and publishes positions and count. The simulation also runs without a tank, in which
 * case WriteTank and Render do nothing. All random values come from the shared m_seed, so adding,
 * removing or reordering a draw changes everything that follows.
 */
#include "display/weather/EffectSnow.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "display/props/WeatherEffectProps.h"
#include "display/weather/WeatherBlendStates.h"
#include "logic/interfaces/EffectDisplay.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwRenderStateValues.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/ptank/RpPTank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

QN_REGISTER_CLASS(GD::CEffectSnow);

namespace GD {

namespace {

constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float RandomScale = 1.5259022e-5f;  // 1 / 65535
constexpr float MaxStep = 1.0f;
constexpr float TurnSeconds = 0.1f;
constexpr int32_t FirstForceCell = 16;
constexpr int32_t ForceCellRange = 48;
constexpr float MinShift = 0.0001f;

// trunc(x) + 1, a negative truncation counting as 0.
int32_t StepLimit(float x) {
    // The extra 1 lets the count move even when the rate times the step is below one: 0.4 gives 1
    // and 2.7 gives 3. The cap at 2.0e9 keeps the conversion and the addition within int32_t.
    const float whole = std::trunc(x);
    return (whole > 0.0f ? static_cast<int32_t>(std::min(whole, 2.0e9f)) : 0) + 1;
}

int32_t ClampCount(float value, int32_t maximum) {
    // Written as a negation so that NaN also gives 0 and never reaches the integer conversion.
    if (!(value > 0.0f))
        return 0;
    return value >= static_cast<float>(maximum) ? maximum : static_cast<int32_t>(value);
}

}  // namespace

CEffectSnow::CEffectSnow() : m_view(DisplayCameraView()) {}

CEffectSnow::~CEffectSnow() {
    if (!m_tank)
        return;
    RwFrame* frame = RpAtomicGetFrame(m_tank);
    // The frame is detached before it is destroyed, so the atomic never points to a dead frame.
    // m_textures is a member and outlives this body, so the tank goes before its texture.
    RpAtomicSetFrame(m_tank, nullptr);
    if (frame)
        RwFrameDestroy(frame);
    RpAtomicDestroy(m_tank);
}

float CEffectSnow::Random(float a, float b) {
    m_seed = m_seed * 0x6C078965u + 1u;
    // Only the upper 16 bits are used, giving 0 to 65535 and so both ends of the range. From seed
    // 0 the first draw makes the seed 1 and returns exactly a; the second returns about 0.42 of
    // the way to b.
    return (b - a) * static_cast<float>(m_seed >> 16) * RandomScale + a;
}

int32_t CEffectSnow::RandomCell() {
    m_seed = m_seed * 0x6C078965u + 1u;
    // The remainder is 0 to 47, so the cell lies between 16 and 63.
    return static_cast<int32_t>((m_seed >> 16) % ForceCellRange) + FirstForceCell;
}

void CEffectSnow::Spawn(SFlake& flake) {
    const float angle = Random(0.0f, TwoPi);
    // The root makes up for outer rings having more area; without it flakes would crowd around the
    // centre.
    const float r = std::sqrt(Random(0.0f, 1.0f)) * m_props->cylinderRadius;
    flake.x = std::cos(angle) * r;
    flake.y = std::sin(angle) * r;
    flake.z = m_props->cylinderZMax;
    // The speed is added to z in MoveFlakes, so a flake falls only when this value is negative.
    flake.zSpeed = Random(m_props->zSpeedMin, m_props->zSpeedMax);
}

void CEffectSnow::Init(EGL::IEffectDisplay* logic, const ED::CEffectProps& props) {
    m_source = logic;
    m_props = QN::CastByClassId<CEffectSnowProps>(&props);
    if (!m_props)
        return;
    m_maxFlakes = std::clamp(m_props->maxParticles, 0, MaxFlakes);
    if (m_maxFlakes != m_props->maxParticles)
        QN::Log("Snow: %d flakes asked for, %d shown at most\n", m_props->maxParticles, m_maxFlakes);
    // The count never passes m_maxFlakes, so later resizes stay within this storage. The tank is
    // created for the same number.
    m_flakes.reserve(static_cast<size_t>(m_maxFlakes));
    SWeatherView view;
    if (m_view && m_view(view))
        m_centre = view.position;
    m_lastTime = 0.0f;
    m_textures.Load(m_props->textures);
    // The tank is drawn by the engine; without one the flakes are only computed.
    if (QNRw::GetEngine())
        CreateTank();
    m_wind = std::make_unique<CSnowWind>();
    m_forceColumn = m_forceRow = 0;
    // With no force time left, the first wind step picks a force at once.
    m_forceTimeLeft = m_forceX = m_forceY = m_flowTime = 0.0f;
}

void CEffectSnow::CreateTank() {
    if (m_maxFlakes == 0)
        return;
    m_tank = RpPTankAtomicCreate(m_maxFlakes, rpPTANKDFLAGPOSITION, 0);
    if (!m_tank)
        return;
    // Frame creation may fail; the tank then stays without a frame, which Update and the
    // destructor both check for.
    if (RwFrame* frame = RwFrameCreate()) {
        RpAtomicSetFrame(m_tank, frame);
        RwFrameTranslate(frame, &m_centre, RwCombineReplace);
    }
    RpPTankProperties* properties = RpPTankAtomicGetProperties(m_tank);
    properties->size[0] = properties->size[1] = m_props->particleSize;
    properties->color = {255, 255, 255, 255};
    // The tank's own corners already span the texture from (0, 0) to (1, 1).
    properties->srcBlend = rwBLENDSRCALPHA;
    properties->dstBlend = rwBLENDINVSRCALPHA;
    properties->vertexAlpha = 1;
    if (RwTexture* texture = m_textures.First(); texture && m_tank->geometry && m_tank->geometry->matList.numMaterials > 0)
        MaterialSetTexture(m_tank->geometry->matList.materials[0], texture);
    m_tank->boundingSphere = {{0.0f, 0.0f, 0.0f}, m_props->cylinderRadius};
    // No particle counts as in use until WriteTank has filled in positions.
    RpPTankAtomicGetData(m_tank)->inUse = 0;
}

void CEffectSnow::Update(int32_t, float time) {
    if (!m_props)
        return;
    // 1. The centre follows the camera; a jump of a radius or more carries nothing along.
    const float radius = m_props->cylinderRadius;
    SWeatherView view;
    view.position = m_centre;
    RwV3d centre = m_centre;
    if (m_view && m_view(view))
        centre = WeatherCentre(view, radius);
    float shiftX = centre.x - m_centre.x, shiftY = centre.y - m_centre.y;
    // With the shift at zero, flakes keep their positions relative to the centre and so jump along
    // with it.
    if (shiftX * shiftX + shiftY * shiftY >= radius * radius)
        shiftX = shiftY = 0.0f;
    const float shift = std::sqrt(shiftX * shiftX + shiftY * shiftY);
    // The unit direction of the shift serves as the mirror axis in MoveFlakes. A tiny shift gives
    // a zero axis rather than a division by nearly zero.
    const float nx = shift < MinShift ? 0.0f : shiftX / shift;
    const float ny = shift < MinShift ? 0.0f : shiftY / shift;
    m_centre = centre;
    if (RwFrame* frame = m_tank ? RpAtomicGetFrame(m_tank) : nullptr)
        RwFrameTranslate(frame, &m_centre, RwCombineReplace);
    // 2. The first update only keeps the time.
    if (m_lastTime == 0.0f) {
        m_lastTime = time;
        return;
    }
    // 3.-4. The count follows the effect's time, in bounded steps.
    const int32_t target = TargetCount(time);
    // Only the step is capped. After a pause of 5 s the flakes move for 1 s and the other 4 are
    // dropped, while TargetCount still sees the full time.
    const float dt = std::min(time - m_lastTime, MaxStep);
    m_lastTime = time;
    ResizeFlakes(target, dt);
    if (m_flakes.empty() && HasEnded(time)) {
        // Nothing shows and nothing will until the weather changes: no wind to solve.
        m_flowTime = 0.0f;
        // Writing the empty list sets the tank's count to 0, so the last flake doesn't linger.
        WriteTank();
        return;
    }
    // 5. The wind, every flow step.
    StepWind(dt);
    // 6.-7. The flakes fall and drift; the tank shows them.
    MoveFlakes(dt, shiftX, shiftY, nx, ny);
    WriteTank();
}

CEffectSnow::STiming CEffectSnow::ReadTiming() const {
    // Without a source the defaults stand: start turn 0 and a negative duration, which means no
    // end.
    STiming timing;
    EGL::C2DVector position;
    if (m_source)
        m_source->GetDisplayTimeAndPosition(timing.startTurn, timing.duration, position);
    return timing;
}

bool CEffectSnow::HasEnded(float time) const {
    const STiming timing = ReadTiming();
    const float elapsed = time - static_cast<float>(timing.startTurn) * TurnSeconds;
    return timing.duration >= 0 && elapsed >= static_cast<float>(timing.duration) * TurnSeconds;
}

int32_t CEffectSnow::TargetCount(float time) const {
    const auto [startTurn, duration] = ReadTiming();
    const float elapsed = time - static_cast<float>(startTurn) * TurnSeconds;
    // Time splits into a growing and a shrinking part. With 30 turns, 100 born and 50 deleted a
    // second, at 5 s active is 3: 300 born less 100 deleted leaves 200, if the maximum allows 300.
    const float active = duration >= 0 ? std::min(elapsed, static_cast<float>(duration) * TurnSeconds) : elapsed;
    // Births are capped before deletions are subtracted, so the decline starts from the number
    // that could really be shown.
    const int32_t born = ClampCount(std::trunc(static_cast<float>(m_props->newParticlesPerSecond) * active), m_maxFlakes);
    const float deleted = std::trunc((elapsed - active) * static_cast<float>(m_props->deletedParticlesPerSecond));
    return ClampCount(static_cast<float>(born) - deleted, m_maxFlakes);
}

void CEffectSnow::ResizeFlakes(int32_t target, float dt) {
    const int32_t current = static_cast<int32_t>(m_flakes.size());
    int32_t count = target;
    if (target > current)
        count = current + std::min(target - current, StepLimit(static_cast<float>(m_props->newParticlesPerSecond) * dt));
    else if (target < current)
        count = current - std::min(current - target, StepLimit(static_cast<float>(m_props->deletedParticlesPerSecond) * dt));
    // Shrinking removes flakes from the end of the list wherever they are in the air; growing adds
    // blank ones that must be spawned below.
    m_flakes.resize(static_cast<size_t>(count));
    for (int32_t i = current; i < count; ++i)
        Spawn(m_flakes[static_cast<size_t>(i)]);
}

void CEffectSnow::StepWind(float dt) {
    m_flowTime += dt;
    // Time gathers over several updates until it exceeds the flow step; the whole amount is then
    // used, not just one step's worth.
    if (!(m_flowTime > m_props->flowDeltaTime))
        return;
    if (m_forceTimeLeft <= m_flowTime) {
        m_forceDuration = Random(m_props->forceTimeMin, m_props->forceTimeMax);
        m_forceTimeLeft = m_forceDuration;
        const float angle = Random(0.0f, TwoPi);
        const float magnitude = Random(m_props->forceMin, m_props->forceMax);
        // A zero duration would make the force infinite; it pushes nothing then.
        const float perSecond = m_forceDuration != 0.0f ? magnitude / m_forceDuration : 0.0f;
        m_forceX = std::cos(angle) * perSecond;
        m_forceY = std::sin(angle) * perSecond;
        m_forceColumn = RandomCell();
        m_forceRow = RandomCell();
    } else {
        m_forceTimeLeft -= m_flowTime;
    }
    // The force goes in before the solver runs, so this step already spreads it. The flow time
    // scale applies to the solver only.
    m_wind->AddForce(m_forceColumn, m_forceRow, m_flowTime * m_forceX, m_flowTime * m_forceY);
    m_wind->Step(m_props->windViscosity, m_props->flowTimeScale * m_flowTime);
    m_flowTime = 0.0f;
}

void CEffectSnow::MoveFlakes(float dt, float shiftX, float shiftY, float nx, float ny) {
    const float radius = m_props->cylinderRadius;
    const float r2 = radius * radius;
    const float scale = dt * m_props->windSpeedScale;
    const CSnowWind::Grid& u = m_wind->U();
    const CSnowWind::Grid& v = m_wind->V();
    for (SFlake& flake : m_flakes) {
        const float z = flake.z + dt * flake.zSpeed;
        if (z < m_props->cylinderZMin) {
            Spawn(flake);
            continue;
        }
        // The centre's move is taken off so that the flake keeps its place in the world.
        float px = flake.x - shiftX, py = flake.y - shiftY;
        if (px * px + py * py >= r2) {
            // Out of the side: the flake comes back mirrored across the line through the centre.
            const float along = flake.x * nx + flake.y * ny;
            px = flake.x - 2.0f * along * nx;
            py = flake.y - 2.0f * along * ny;
        }
        // Maps -radius..radius to cells 0..63: the centre falls in 32, and the far edge would give
        // 64, which the clamp brings back to 63. The lookup below adds 1 to both numbers.
        const int32_t column = std::clamp(static_cast<int32_t>(std::trunc((px / radius + 1.0f) * 32.0f)), 0, 63);
        const int32_t row = std::clamp(static_cast<int32_t>(std::trunc((py / radius + 1.0f) * 32.0f)), 0, 63);
        const int32_t cell = CSnowWind::Index(column + 1, row + 1);
        const float qx = px + u[static_cast<size_t>(cell)] * scale;
        const float qy = py + v[static_cast<size_t>(cell)] * scale;
        // Wind that would carry a flake out puts it opposite its position before the push, which
        // is still inside.
        if (qx * qx + qy * qy >= r2) {
            flake.x = -px;
            flake.y = -py;
        } else {
            flake.x = qx;
            flake.y = qy;
        }
        flake.z = z;
    }
}

void CEffectSnow::WriteTank() {
    if (!m_tank)
        return;
    RpPTankArrayLock positions{};
    // If the lock fails, the tank keeps its former positions and count.
    if (!RpPTankAtomicLock(m_tank, &positions, rpPTANKDFLAGPOSITION, rpPTANKLOCKWRITE) || !positions.data)
        return;
    for (size_t i = 0; i < m_flakes.size(); ++i) {
        const RwV3d p{m_centre.x + m_flakes[i].x, m_centre.y + m_flakes[i].y, m_centre.z + m_flakes[i].z};
        // Positions lie stride bytes apart, which need not be the size of a vector, so they are
        // copied one by one.
        std::memcpy(positions.data + i * static_cast<size_t>(positions.stride), &p, sizeof(p));
    }
    RpPTankAtomicUnlock(m_tank);
    RpPTankAtomicGetData(m_tank)->inUse = static_cast<int32_t>(m_flakes.size());
}

void CEffectSnow::Render(float) {
    if (!m_tank || m_flakes.empty() || !m_tank->renderCallBack)
        return;
    const CWeatherBlendStates blending;
    // The engine's own callback draws the tank while the blending object is still alive.
    m_tank->renderCallBack(m_tank);
}

}  // namespace GD
