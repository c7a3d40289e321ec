#pragma once

#include "core/Signal.h"

#include <cstdint>
#include <vector>

namespace ED {

// Bits of the render switches. The "off" bits stop their part from being
// drawn or updated while set; Fog, InvisibleObjects and LandscapeDebugInfo
// are "on" bits (the part is drawn while set).
enum ERenderSwitch : uint32_t {
    SwitchDecalsOff = 0x00000001,
    SwitchDecalsAtomicsOff = 0x00000002,
    SwitchDecalsDoodadsOff = 0x00000004,
    SwitchDecalsShadowsOff = 0x00000008,
    SwitchDecalsSelectionsOff = 0x00000010,
    SwitchEffectsOff = 0x00000020,
    SwitchFogOfWarOff = 0x00000040,
    SwitchLandscapeOff = 0x00000080,
    SwitchLandscapeFogOfWarOff = 0x00000100,
    SwitchLandscapeTerrainOff = 0x00000200,
    SwitchTerrainLayers1Off = 0x00000400,
    SwitchTerrainLayers2Off = 0x00000800,
    SwitchTerrainLayers3Off = 0x00001000,
    SwitchLandscapeWaterOff = 0x00002000,
    SwitchShoreWavesOff = 0x00004000,
    SwitchObjectsOff = 0x00010000,
    SwitchObjectsAlphaBlendOff = 0x00020000,
    SwitchObjectsAlphaTestOff = 0x00040000,
    SwitchObjectsNonAlphaOff = 0x00080000,
    SwitchOrnamentalItemsOff = 0x00100000,
    SwitchParticlesOff = 0x00400000,
    SwitchSkyOff = 0x00800000,
    SwitchFogOn = 0x01000000,
    SwitchInvisibleObjectsOn = 0x02000000,
    SwitchLandscapeDebugInfoOn = 0x04000000,
    SwitchGfxSetsOff = 0x08000000,
    SwitchOrnamentalItemsSystemOff = 0x10000000,
    SwitchMorphAnimUpdateOff = 0x20000000,
    SwitchParticlesUpdateOff = 0x40000000,
    SwitchStartRecord = 0x80000000,
};

// One script switch function: its name, its bit and whether it is an "on" switch.
struct SRenderSwitchFunction {
    const char* name;
    uint32_t bit;
    bool on;
};

// The switch functions of the script table "Display", in its order.
extern const SRenderSwitchFunction RenderSwitchFunctions[];
extern const size_t RenderSwitchFunctionCount;

// A gfx-set transition as the weather hands it out; progress 0..1.
struct CGfxSetTransitionStatus {
    int32_t newSet = 0;
    int32_t oldSet = 0;
    int32_t startTurn = 0;
    int32_t duration = 0;  // turns
    float progress = 0.0f;
};

// A gfx set's snow: the status reached once the transition's progress is at `blendEnd`.
struct SGfxSetSnow {
    float blendBegin = 0.0f;
    float blendEnd = 0.0f;
    float status = 0.0f;
};

// A gfx set's fog; colour components 0..1 (red, green, blue, alpha), distances in world units.
struct SGfxSetFog {
    float blendBegin = 0.0f;
    float blendEnd = 0.0f;
    bool on = true;
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float start = 5000.0f;
    float end = 10000.0f;
};

// The switches and values that decide what the display draws each frame:
// the render switches, far clip limits, fog, snow and ice status, sky box
// height and the viewing player, with the signals the display's services
// listen on. Values are in world units unless said otherwise.
class CRenderSettings {
public:
    static constexpr uint32_t DefaultSwitches = SwitchOrnamentalItemsSystemOff;
    // Added by the game display when its start record's word 9 asks for it.
    static constexpr uint32_t StartRecordSwitches = SwitchStartRecord | SwitchFogOfWarOff;

    CRenderSettings() = default;
    virtual ~CRenderSettings() = default;
    CRenderSettings(const CRenderSettings&) = delete;
    CRenderSettings& operator=(const CRenderSettings&) = delete;

    virtual void Release() { delete this; }
    // The weather's transition, handed in every frame.
    virtual void SetGfxSetTransition(int32_t newSet, int32_t oldSet, int32_t startTurn, int32_t duration) = 0;
    // Blends fog and snow for the game time (seconds); `frameTime` is not used.
    virtual void UpdateGfxSets(float gameTime, float frameTime) = 0;

    uint32_t GetSwitches() const { return m_switches; }
    bool IsSet(uint32_t bits) const { return (m_switches & bits) != 0; }
    void SetSwitchBits(uint32_t bits) { m_switches |= bits; }
    void ClearSwitchBits(uint32_t bits) { m_switches &= ~bits; }
    int32_t GetViewingPlayer() const { return m_viewingPlayer; }
    float GetFarClipMinimum() const { return m_farClipMin; }
    float GetFarClipMaximum() const { return m_farClipMax; }
    uint32_t GetFogColor() const { return m_fogColor; }  // 0xAARRGGBB
    float GetFogStart() const { return m_fogStart; }
    float GetFogEnd() const { return m_fogEnd; }
    float GetIceStatus() const { return m_iceStatus; }
    float GetIceStatusClamped() const { return m_iceStatusClamped; }
    float GetIceFactor() const { return m_iceFactor; }
    float GetIceOffset() const { return m_iceOffset; }
    bool IceFollowsSnow() const { return m_iceFollowsSnow; }
    float GetSnowStatus() const { return m_snowStatus; }
    float GetSnowStatusClamped() const { return m_snowStatusClamped; }
    float GetSkyBoxHeight() const { return m_skyBoxHeight; }
    float GetSnowThreshold() const { return m_snowThreshold; }
    const CGfxSetTransitionStatus& GetTransition() const { return m_transition; }

    // Fired after every reset and every change of the viewing player.
    QN::TSignal<>& GetChangedSignal() { return m_changed; }
    // (destination set, source set); nothing here fires it.
    QN::TSignal<uint32_t, uint32_t>& GetCloneSetSignal() { return m_cloneSet; }
    // Fired with the blended transition after every gfx-set update.
    QN::TSignal<const CGfxSetTransitionStatus&>& GetTransitionSignal() { return m_transitionSignal; }

protected:
    // Every value back to its default (the signals keep their slots).
    void ResetValues();

    uint32_t m_switches = DefaultSwitches;
    int32_t m_viewingPlayer = 1;
    QN::TSignal<> m_changed;
    float m_farClipMin = 0.0f;
    float m_farClipMax = 1000000.0f;
    uint32_t m_fogColor = 0;
    float m_fogStart = 5000.0f;
    float m_fogEnd = 10000.0f;
    float m_iceStatus = 0.0f;
    float m_iceStatusClamped = 0.0f;
    float m_iceFactor = 1.0f;
    float m_iceOffset = 0.0f;
    bool m_iceFollowsSnow = true;
    float m_snowStatus = 0.0f;
    float m_snowStatusClamped = 0.0f;
    float m_skyBoxHeight = 2000.0f;
    QN::TSignal<uint32_t, uint32_t> m_cloneSet;
    QN::TSignal<const CGfxSetTransitionStatus&> m_transitionSignal;
    float m_snowThreshold = 0.5f;
    CGfxSetTransitionStatus m_transition;
};

// The render settings with the gfx-set tables of fog and snow. A table is
// indexed by gfx-set number; reading past its end answers set 0; writing
// past it grows the table with default entries. Both hold sets 0 and 1 at
// first and after every reset. Gfx sets above MaxGfxSet are refused with a
// log line, so a script cannot grow a table without bound. The script
// functions of the table "Display" call the operations below; the reset
// signal of the display globals resets the object.
class CRenderSettingsEx final : public CRenderSettings {
public:
    static constexpr int32_t MaxGfxSet = 255;

    // Whether a script may write gfx set `set`: negative sets are ignored,
    // sets above MaxGfxSet refused with a log line naming `function`. The
    // sky and light tables follow the same rule.
    static bool AcceptsGfxSet(int32_t set, const char* function);

    // Connects Reset to `resetSignal` (may be null) until destruction.
    explicit CRenderSettingsEx(QN::TSignal<bool>* resetSignal = nullptr);
    ~CRenderSettingsEx() override;

    void SetGfxSetTransition(int32_t newSet, int32_t oldSet, int32_t startTurn, int32_t duration) override;
    void UpdateGfxSets(float gameTime, float frameTime) override;
    // All defaults back, both tables at two default entries; fires the changed signal.
    void Reset();
    // Stores a different id and fires the changed signal.
    void SetViewingPlayer(int32_t player);

    // A switch function: `value` above 0 draws the part ("off" bit cleared,
    // "on" bit set), 0 stops it, below 0 toggles.
    void SetSwitch(uint32_t bit, bool onSwitch, int32_t value);
    // By the script function's name; false for an unknown name.
    bool SetSwitch(const char* name, int32_t value);

    void SetFarClipPlaneMinAndMax(float minimum, float maximum);
    void SetFogStartAndEnd(float start, float end);
    // Each clamped into 0..255.
    void SetFogColor(int32_t red, int32_t green, int32_t blue);
    // Clamps into the clamped field, switches the effect option "Snow" on at
    // 1.0, and sets the ice from it while the ice follows the snow.
    void SetSnowStatus(float value);
    void SetSnowStatusVelocity(float) {}
    // Ignored while the ice follows the snow.
    void SetIceStatus(float value);
    void SetIceStatusIsCalculateFromSnowStatus(int32_t flag);
    void SetIceStatusCalculationCoefficients(float factor, float offset);
    void SetSkyBoxZOffset(float value) { m_skyBoxHeight = value; }
    void GfxSetSetFogParams(int32_t set, float begin, float end, int32_t fogOn, int32_t red, int32_t green,
                            int32_t blue, float fogStart, float fogEnd);
    void GfxSetSetSnowStatus(int32_t set, float begin, float end, float status);
    void GfxSetCloneFogParams(int32_t destination, int32_t source);
    void GfxSetCloneSnowStatus(int32_t destination, int32_t source);

    const SGfxSetFog& GetFog(int32_t set) const;
    const SGfxSetSnow& GetSnow(int32_t set) const;
    size_t GetFogCount() const { return m_fog.size(); }
    size_t GetSnowCount() const { return m_snow.size(); }

private:
    void OnReset(bool flag);
    void StoreIceStatus(float value);
    void BlendFog(const SGfxSetFog& next, const SGfxSetFog& old, float t);

    std::vector<SGfxSetSnow> m_snow;
    std::vector<SGfxSetFog> m_fog;
    QN::TSignal<bool>* m_resetSignal;
};

}  // namespace ED
