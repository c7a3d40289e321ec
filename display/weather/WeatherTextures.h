#pragma once

#include <cstdint>
#include <vector>

struct RwTexture;

namespace GD {

// The textures of a weather effect, by the effect texture ids of its
// props: from the display's resource manager, or read by name (texture id
// manager of the display globals) when the manager does not hold them.
// Textures read here are the object's and dropped with it. A missing
// texture stays null in its place.
class CWeatherTextures {
public:
    CWeatherTextures() = default;
    ~CWeatherTextures();
    CWeatherTextures(const CWeatherTextures&) = delete;
    CWeatherTextures& operator=(const CWeatherTextures&) = delete;

    void Load(const std::vector<uint32_t>& ids);
    const std::vector<RwTexture*>& Get() const { return m_textures; }
    RwTexture* First() const { return m_textures.empty() ? nullptr : m_textures.front(); }

private:
    std::vector<RwTexture*> m_textures;
    std::vector<RwTexture*> m_owned;
};

}  // namespace GD
