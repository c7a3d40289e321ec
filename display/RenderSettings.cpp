/*
 * Keeps the display's adjustable render state: switch bits, viewing player, clip and fog
 * distances, snow and ice amounts, and numbered gfx sets of fog and snow. The GfxSet methods fill
 * the set tables, SetGfxSetTransition records a change from one set to another, and UpdateGfxSets
 * works out the blend for the current game time and stores it through the ordinary setters. Ice
 * can be derived from snow, so changes to snow or to the ice formula run through SetSnowStatus.
 * Reset and a new viewing player raise the change signal, while UpdateGfxSets raises the
 * transition signal.
 */
#include "display/RenderSettings.h"

#include "core/Log.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace ED {

// The last column tells whether a set bit means on. SetRenderFog with 1 sets its bit, while
// SetRenderSky with 1 clears SwitchSkyOff. Some names are aliases for one bit, such as
// SetRenderWater and SetRenderLandscapeWater.
const SRenderSwitchFunction RenderSwitchFunctions[] = {
    {"SetRenderDecals", SwitchDecalsOff, false},
    {"SetRenderDecalsAtomics", SwitchDecalsAtomicsOff, false},
    {"SetRenderDecalsDoodads", SwitchDecalsDoodadsOff, false},
    {"SetRenderDecalsShadows", SwitchDecalsShadowsOff, false},
    {"SetRenderShadows", SwitchDecalsShadowsOff, false},
    {"SetRenderDecalsSelections", SwitchDecalsSelectionsOff, false},
    {"SetRenderEffects", SwitchEffectsOff, false},
    {"SetRenderFogOfWar", SwitchFogOfWarOff, false},
    {"SetRenderLandscape", SwitchLandscapeOff, false},
    {"SetRenderLandscapeFogOfWar", SwitchLandscapeFogOfWarOff, false},
    {"SetRenderLandscapeTerrain", SwitchLandscapeTerrainOff, false},
    {"SetRenderTerrain", SwitchLandscapeTerrainOff, false},
    {"SetRenderLandscapeTerrainLayers1", SwitchTerrainLayers1Off, false},
    {"SetRenderLandscapeTerrainLayers2", SwitchTerrainLayers2Off, false},
    {"SetRenderLandscapeTerrainLayers3", SwitchTerrainLayers3Off, false},
    {"SetRenderLandscapeWater", SwitchLandscapeWaterOff, false},
    {"SetRenderWater", SwitchLandscapeWaterOff, false},
    {"SetRenderObjects", SwitchObjectsOff, false},
    {"SetRenderObjectsAlphaBlendPass", SwitchObjectsAlphaBlendOff, false},
    {"SetRenderObjectsAlphaTestPass", SwitchObjectsAlphaTestOff, false},
    {"SetRenderObjectsNonAlpha", SwitchObjectsNonAlphaOff, false},
    {"SetRenderParticles", SwitchParticlesOff, false},
    {"SetRenderSky", SwitchSkyOff, false},
    {"SetRenderFog", SwitchFogOn, true},
    {"SetRenderInvisibleObjects", SwitchInvisibleObjectsOn, true},
    {"SetRenderLandscapeDebugInfo", SwitchLandscapeDebugInfoOn, true},
    {"SetRenderUseGfxSets", SwitchGfxSetsOff, false},
    {"SetRenderUseOrnamentalItemsSystem", SwitchOrnamentalItemsSystemOff, false},
    {"SetRenderUpdateMorphAnim", SwitchMorphAnimUpdateOff, false},
    {"SetRenderUpdateParticles", SwitchParticlesUpdateOff, false},
};
const size_t RenderSwitchFunctionCount = std::size(RenderSwitchFunctions);

namespace {

constexpr float FarClipUnlimited = 1000000.0f;

float Clamp01(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

int32_t ClampByte(int32_t value) {
    return std::clamp(value, 0, 255);
}

uint32_t ColorByte(float component) {
    // Fractions are cut off, so 0.5 gives 127. Clamping comes before the cast because converting
    // an out-of-range float to an unsigned integer is undefined.
    const float scaled = std::trunc(component * 255.0f);
    return static_cast<uint32_t>(std::clamp(scaled, 0.0f, 255.0f));
}

// The entry of a set, set 0's past the end.
template <class T>
const T& Entry(const std::vector<T>& table, int32_t set) {
    // Negative numbers also get set 0, so the table must never be empty; the constructor and Reset
    // give it two entries.
    return set >= 0 && static_cast<size_t>(set) < table.size() ? table[set] : table[0];
}

// Needs a set that is not negative, which callers ensure through AcceptsGfxSet. Growing can move
// the table, so references taken from it earlier become invalid.
template <class T>
T& Grown(std::vector<T>& table, int32_t set) {
    if (static_cast<size_t>(set) >= table.size())
        table.resize(static_cast<size_t>(set) + 1);
    return table[set];
}

// The weight of the new set's entry at this progress (0: the old one's).
float BlendWeight(float progress, float begin, float end) {
    // Testing the end first turns an empty range into a plain step and avoids dividing by zero.
    // With a range of 0.25 to 0.75, progress 0.5 gives 0.5.
    if (progress >= end)
        return 1.0f;
    if (progress > begin)
        return (progress - begin) / (end - begin);
    return 0.0f;
}

}  // namespace

// Writes the fields directly, so no signal is raised and the effect system is not called; Reset
// raises the change signal itself.
void CRenderSettings::ResetValues() {
    m_switches = DefaultSwitches;
    m_viewingPlayer = 1;
    m_farClipMin = 0.0f;
    m_farClipMax = FarClipUnlimited;
    m_fogColor = 0;
    m_fogStart = 5000.0f;
    m_fogEnd = 10000.0f;
    m_iceStatus = m_iceStatusClamped = 0.0f;
    m_iceFactor = 1.0f;
    m_iceOffset = 0.0f;
    m_iceFollowsSnow = true;
    m_snowStatus = m_snowStatusClamped = 0.0f;
    m_skyBoxHeight = 2000.0f;
    m_snowThreshold = 0.5f;
    m_transition = {};
}

CRenderSettingsEx::CRenderSettingsEx(QN::TSignal<bool>* resetSignal)
    : m_snow(2), m_fog(2), m_resetSignal(resetSignal) {
    if (m_resetSignal)
        m_resetSignal->Connect(this, &CRenderSettingsEx::OnReset);
}

CRenderSettingsEx::~CRenderSettingsEx() {
    // The signal holds a connection to this object, so it has to be cut before the object goes;
    // the signal must therefore outlive it.
    if (m_resetSignal)
        m_resetSignal->DisconnectTarget(this);
}

void CRenderSettingsEx::OnReset(bool) {
    Reset();
}

void CRenderSettingsEx::Reset() {
    ResetValues();
    // Sets added beyond the first two are dropped here. The signal comes last so that listeners
    // see the complete reset state.
    m_snow.assign(2, SGfxSetSnow{});
    m_fog.assign(2, SGfxSetFog{});
    m_changed.Raise();
}

void CRenderSettingsEx::SetViewingPlayer(int32_t player) {
    if (player == m_viewingPlayer)
        return;
    m_viewingPlayer = player;
    m_changed.Raise();
}

void CRenderSettingsEx::SetGfxSetTransition(int32_t newSet, int32_t oldSet, int32_t startTurn, int32_t duration) {
    if (duration < 0)
        duration = 0;
    // Anything without a real duration is stored as a finished change with equal sets: new 3, old
    // 1, duration 0 becomes 3, 3, 0, 0. Different sets therefore come with a positive duration,
    // which UpdateGfxSets divides by.
    if (newSet == oldSet) {
        startTurn = duration = 0;
    } else if (duration == 0) {
        oldSet = newSet;
        startTurn = 0;
    }
    m_transition = {newSet, oldSet, startTurn, duration, 0.0f};
}

void CRenderSettingsEx::UpdateGfxSets(float gameTime, float) {
    if (IsSet(SwitchGfxSetsOff))
        return;
    // Working on a copy keeps the recorded transition intact, so each call depends only on the
    // game time passed in.
    CGfxSetTransitionStatus status = m_transition;
    status.progress = 0.0f;
    if (status.newSet != status.oldSet) {
        // A turn counts as 0.1 of game time: start 50 and duration 20 run from 5.0 to 7.0, and
        // time 6.0 gives progress 0.5. Outside that span both sets are made equal, so the blends
        // below yield that one set whatever the weight.
        const float start = static_cast<float>(status.startTurn) * 0.1f;
        const float length = static_cast<float>(status.duration) * 0.1f;
        if (gameTime <= start)
            status.newSet = status.oldSet;
        else if (gameTime < start + length)
            status.progress = (gameTime - start) / length;
        else
            status.oldSet = status.newSet;
    }
    const SGfxSetSnow& newSnow = Entry(m_snow, status.newSet);
    const SGfxSetSnow& oldSnow = Entry(m_snow, status.oldSet);
    // Snow and fog each use the blend range of their own new entry, so one can finish while the
    // other is still changing.
    const float s = BlendWeight(status.progress, newSnow.blendBegin, newSnow.blendEnd);
    SetSnowStatus(s * newSnow.status + (1.0f - s) * oldSnow.status);

    const SGfxSetFog& newFog = Entry(m_fog, status.newSet);
    const SGfxSetFog& oldFog = Entry(m_fog, status.oldSet);
    BlendFog(newFog, oldFog, BlendWeight(status.progress, newFog.blendBegin, newFog.blendEnd));
    m_transitionSignal.Raise(status);
}

void CRenderSettingsEx::BlendFog(const SGfxSetFog& next, const SGfxSetFog& old, float t) {
    const float u = 1.0f - t;
    float color[4];
    for (int i = 0; i < 4; ++i)
        color[i] = t * next.color[i] + u * old.color[i];
    // Packed as alpha, red, green, blue from the top byte down, although alpha is the last element
    // of the array.
    m_fogColor = ColorByte(color[3]) << 24 | ColorByte(color[0]) << 16 | ColorByte(color[1]) << 8 |
                 ColorByte(color[2]);
    // Fog is on as soon as either set with a weight above 0 has it on: fading from an off set to
    // an on set enables it at the first positive t, and the reverse keeps it on until t reaches 1.
    const bool on = t * (next.on ? 1.0f : 0.0f) > 0.0f || u * (old.on ? 1.0f : 0.0f) > 0.0f;
    if (on)
        SetSwitchBits(SwitchFogOn);
    else
        ClearSwitchBits(SwitchFogOn);
    SetFogStartAndEnd(t * next.start + u * old.start, t * next.end + u * old.end);
}

// A negative value toggles, a positive one turns the feature on and 0 turns it off. For an off bit
// the comparison inverts this: value 0 with onSwitch false matches and sets the bit.
void CRenderSettingsEx::SetSwitch(uint32_t bit, bool onSwitch, int32_t value) {
    if (value < 0)
        m_switches ^= bit;
    else if ((value > 0) == onSwitch)
        m_switches |= bit;
    else
        m_switches &= ~bit;
}

bool CRenderSettingsEx::SetSwitch(const char* name, int32_t value) {
    for (const SRenderSwitchFunction& function : RenderSwitchFunctions) {
        // Names match regardless of case; a null or unknown name changes nothing and returns
        // false.
        if (name && strcasecmp(name, function.name) == 0) {
            SetSwitch(function.bit, function.on, value);
            return true;
        }
    }
    return false;
}

void CRenderSettingsEx::SetFarClipPlaneMinAndMax(float minimum, float maximum) {
    if (minimum < 0.0f)
        minimum = 0.0f;
    // The unlimited value is put in before the comparison with the minimum: 500 and 0 give 500 to
    // 1000000, while 500 and 200 give 500 to 500.
    if (maximum <= 0.0f)
        maximum = FarClipUnlimited;
    if (maximum < minimum)
        maximum = minimum;
    m_farClipMin = minimum;
    m_farClipMax = maximum;
}

void CRenderSettingsEx::SetFogStartAndEnd(float start, float end) {
    if (start < 0.0f)
        start = 0.0f;
    if (end < 0.0f)
        end = 0.0f;
    // An end at or before the start moves to one unit past it, so 300 and 100 become 300 and 301
    // and the range does not collapse.
    if (start >= end)
        end = start + 1.0f;
    m_fogStart = start;
    m_fogEnd = end;
}

// Alpha is fixed at 255, so 300, -5, 16 gives 0xFFFF0010. The next UpdateGfxSets overwrites the
// colour unless SwitchGfxSetsOff is set.
void CRenderSettingsEx::SetFogColor(int32_t red, int32_t green, int32_t blue) {
    m_fogColor = 0xFF000000u | static_cast<uint32_t>(ClampByte(red)) << 16 |
                 static_cast<uint32_t>(ClampByte(green)) << 8 | static_cast<uint32_t>(ClampByte(blue));
}

void CRenderSettingsEx::SetSnowStatus(float value) {
    m_snowStatus = value;
    m_snowStatusClamped = Clamp01(value);
    QNRw::IEngine* engine = QNRw::GetEngine();
    // The option is a plain yes or no and turns on only at full snow: 0.99 still gives 0. Without
    // an engine or effect system the status is stored all the same.
    if (engine && engine->effects && engine->effects->GetOptions())
        engine->effects->GetOptions()->ModifyOption("Snow", m_snowStatusClamped >= 1.0f ? 1 : 0);
    // Ice is computed from the unclamped value: snow 1.5 with factor 0.5 and offset 0 gives 0.75,
    // where the clamped value would give 0.5.
    if (m_iceFollowsSnow)
        StoreIceStatus(m_iceFactor * value + m_iceOffset);
}

void CRenderSettingsEx::StoreIceStatus(float value) {
    m_iceStatus = value;
    m_iceStatusClamped = Clamp01(value);
}

void CRenderSettingsEx::SetIceStatus(float value) {
    // While ice follows snow a direct value is ignored, as the next snow update would overwrite
    // it.
    if (!m_iceFollowsSnow)
        StoreIceStatus(value);
}

void CRenderSettingsEx::SetIceStatusIsCalculateFromSnowStatus(int32_t flag) {
    m_iceFollowsSnow = flag != 0;
    // Passing the stored snow value back in recalculates ice at once when following is turned on;
    // when it is turned off, ice keeps its last value.
    SetSnowStatus(m_snowStatus);
}

void CRenderSettingsEx::SetIceStatusCalculationCoefficients(float factor, float offset) {
    m_iceFactor = factor;
    m_iceOffset = offset;
    SetSnowStatus(m_snowStatus);
}

// Must be asked before Grown, which would otherwise allocate entries up to whatever number it is
// given. Negative sets are refused silently, too large ones with a log line.
bool CRenderSettingsEx::AcceptsGfxSet(int32_t set, const char* function) {
    if (set < 0)
        return false;
    if (set > MaxGfxSet) {
        QN::Log("%s: gfx set %d is above %d; refused\n", function, set, MaxGfxSet);
        return false;
    }
    return true;
}

void CRenderSettingsEx::GfxSetSetFogParams(int32_t set, float begin, float end, int32_t fogOn, int32_t red,
                                           int32_t green, int32_t blue, float fogStart, float fogEnd) {
    if (!AcceptsGfxSet(set, "GfxSetSetFogParams"))
        return;
    SGfxSetFog& fog = Grown(m_fog, set);
    fog.blendBegin = begin;
    fog.blendEnd = end;
    // A negative value means off here, not a toggle as in SetSwitch.
    fog.on = fogOn > 0;
    fog.color[0] = static_cast<float>(ClampByte(red)) / 255.0f;
    fog.color[1] = static_cast<float>(ClampByte(green)) / 255.0f;
    fog.color[2] = static_cast<float>(ClampByte(blue)) / 255.0f;
    fog.color[3] = 1.0f;
    // The distances are stored unchecked; BlendFog passes the blended pair through
    // SetFogStartAndEnd, which puts them in order.
    fog.start = fogStart;
    fog.end = fogEnd;
}

void CRenderSettingsEx::GfxSetSetSnowStatus(int32_t set, float begin, float end, float status) {
    if (AcceptsGfxSet(set, "GfxSetSetSnowStatus"))
        Grown(m_snow, set) = {begin, end, status};
}

void CRenderSettingsEx::GfxSetCloneFogParams(int32_t destination, int32_t source) {
    if (source >= 0 && AcceptsGfxSet(destination, "GfxSetCloneFogParams")) {
        // Copied by value because growing the table for the destination could move the source
        // entry. A source past the end copies set 0.
        const SGfxSetFog copy = Entry(m_fog, source);
        Grown(m_fog, destination) = copy;
    }
}

void CRenderSettingsEx::GfxSetCloneSnowStatus(int32_t destination, int32_t source) {
    if (source >= 0 && AcceptsGfxSet(destination, "GfxSetCloneSnowStatus")) {
        const SGfxSetSnow copy = Entry(m_snow, source);
        Grown(m_snow, destination) = copy;
    }
}

// The reference holds only until the fog table grows or is reset.
const SGfxSetFog& CRenderSettingsEx::GetFog(int32_t set) const {
    return Entry(m_fog, set);
}

const SGfxSetSnow& CRenderSettingsEx::GetSnow(int32_t set) const {
    return Entry(m_snow, set);
}

}  // namespace ED
