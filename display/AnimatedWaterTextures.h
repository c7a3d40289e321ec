#pragma once

#include "render/ext/ResourceManager.h"

#include <cstdint>
#include <string>
#include <vector>

struct RwTexture;

namespace GGlue {
struct CWaterDisplayTable;
}

namespace ED {

// The water's animated bump map: frames "graphics\textures\<name><nnnn>.dds"
// numbered 0 to count - 1 when the device takes V8U8 textures (the effect
// option "WaterBump" is switched on then), else the fallback frames
// "graphics\textures\Fallback<name><nnnn>.dds", and the base texture by the
// settings' "SkyTexName". The frame name comes from "Water.xml": it must be
// one path component, or no frame is loaded (logged once); at most
// MaxFrames frames are loaded. A frame that cannot be read stays a null
// texture in its list. The object owns its frames.
class CAnimatedWaterTextures {
public:
    static constexpr int32_t MaxFrames = 10000;

    // A null table gives no frames and no base texture.
    explicit CAnimatedWaterTextures(const GGlue::CWaterDisplayTable* water);
    ~CAnimatedWaterTextures();
    CAnimatedWaterTextures(const CAnimatedWaterTextures&) = delete;
    CAnimatedWaterTextures& operator=(const CAnimatedWaterTextures&) = delete;

    // Chooses the current frame for the game time (seconds): frame
    // trunc(t / period x n) mod n with n frames, a period of at most 0 taken
    // as 1 and a time below 0 as 0; the fallback frames (loaded first when
    // still empty) while the water's effect is a fallback one.
    void Update(float time, bool fallbackEffect);

    // The current frame's texture; null before the first update or without frames.
    RwTexture* GetCurrentFrame() const { return m_current; }
    int32_t GetCurrentIndex() const { return m_currentIndex; }
    RwTexture* GetBaseTexture() const { return m_base.Get(); }
    const std::vector<RwTexture*>& GetBumpFrames() const { return m_bump; }
    const std::vector<RwTexture*>& GetFallbackFrames() const { return m_fallback; }

    // The frame's file, or "" when `name` is not one path component.
    static std::string FramePath(const char* prefix, const std::string& name, uint32_t number);

private:
    void LoadFrames(std::vector<RwTexture*>& frames, const char* prefix);

    std::string m_name;
    int32_t m_count = 0;
    float m_period = 0.0f;
    std::vector<RwTexture*> m_bump;
    std::vector<RwTexture*> m_fallback;
    QN::TResourcePtr<RwTexture*> m_base;
    RwTexture* m_current = nullptr;
    int32_t m_currentIndex = -1;
};

}  // namespace ED
