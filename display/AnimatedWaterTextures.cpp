/*
 * Loads a numbered run of bump textures from disk and picks one of them by game time. The
 * constructor copies name, count and period from the water table, settles the count and then loads
 * one set, bump or fallback, as the device allows. Update chooses between the two lists and fills
 * the fallback list on demand. The current frame is a borrowed pointer into these lists, whose
 * textures the destructor destroys, so it must not be used after the object is gone.
 */
#include "display/AnimatedWaterTextures.h"

#include "core/Log.h"
#include "logic/interfaces/DisplayTables.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Engine.h"
#include "render/ext/RwTextures.h"

#include <cmath>
#include <cstdio>

namespace ED {

namespace {

constexpr size_t PathBytes = 260;

bool IsOnePathComponent(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

// A path that does not fit with its terminator gives "" too, so a cut-off name is never opened.
// Prefix "Fallback", name "wave" and number 7 give graphics\textures\Fallbackwave0007.dds.
std::string CAnimatedWaterTextures::FramePath(const char* prefix, const std::string& name, uint32_t number) {
    if (!IsOnePathComponent(name))
        return {};
    char path[PathBytes];
    const int written = std::snprintf(path, sizeof(path), "graphics\\textures\\%s%s%04u.dds", prefix, name.c_str(),
                                      number);
    if (written < 0 || static_cast<size_t>(written) >= sizeof(path))
        return {};
    return path;
}

CAnimatedWaterTextures::CAnimatedWaterTextures(const GGlue::CWaterDisplayTable* water) {
    if (!water)
        return;
    m_name = water->bumpTexName;
    // A negative count would become a huge reservation when LoadFrames casts it to size_t.
    m_count = water->bumpTexNum < 0 ? 0 : water->bumpTexNum;
    if (m_count > MaxFrames) {
        QN::Log("Water: %d bump frames asked; only %d are loaded\n", m_count, MaxFrames);
        m_count = MaxFrames;
    }
    m_period = water->animDuration;
    if (m_count > 0 && !IsOnePathComponent(m_name)) {
        QN::Log("Water: the bump frame name \"%s\" is not one file name; no frames are loaded\n", m_name.c_str());
        // The zero count also keeps the fallback load that Update may start later empty.
        m_count = 0;
    }
    QNRw::IEngine* engine = QNRw::GetEngine();
    if (RwD3D9CheckTextureFormat(D3D9::D3DFMT_V8U8)) {
        LoadFrames(m_bump, "");
        if (engine && engine->effects && engine->effects->GetOptions())
            engine->effects->GetOptions()->ModifyOption("WaterBump", 1);
    } else {
        LoadFrames(m_fallback, "Fallback");
    }
    if (engine && engine->textures && !water->skyTexName.empty()) {
        m_base = engine->textures->GetHandle(water->skyTexName.c_str());
        m_base.Get();
    }
}

CAnimatedWaterTextures::~CAnimatedWaterTextures() {
    for (std::vector<RwTexture*>* frames : {&m_bump, &m_fallback}) {
        for (RwTexture* texture : *frames) {
            if (texture)
                RwTextureDestroy(texture);
        }
    }
}

void CAnimatedWaterTextures::LoadFrames(std::vector<RwTexture*>& frames, const char* prefix) {
    frames.reserve(static_cast<size_t>(m_count));
    for (int32_t i = 0; i < m_count; ++i) {
        RwTexture* texture = nullptr;
        const std::string path = FramePath(prefix, m_name, static_cast<uint32_t>(i));
        if (RwRaster* raster = path.empty() ? nullptr : QNRw::LoadTextureThroughD3DX(path.c_str())) {
            texture = RwTextureCreate(raster);
            if (!texture)
                RwRasterDestroy(raster);
        }
        // A failed frame still takes its slot, so the index stays equal to the file number and the
        // timing does not shift.
        frames.push_back(texture);
    }
}

void CAnimatedWaterTextures::Update(float time, bool fallbackEffect) {
    if (fallbackEffect && m_fallback.empty())
        LoadFrames(m_fallback, "Fallback");
    const std::vector<RwTexture*>& frames = fallbackEffect ? m_fallback : m_bump;
    const size_t n = frames.size();
    if (n == 0) {
        m_current = nullptr;
        m_currentIndex = -1;
        return;
    }
    const float period = m_period <= 0.0f ? 1.0f : m_period;
    const float t = time < 0.0f ? 0.0f : time;
    // With 4 frames, period 2 and time 3.5 the position is 3.5 / 2 x 4 = 7, and 7 mod 4 picks
    // frame 3. The remainder is taken before the cast, so a position beyond int32_t still gives a
    // valid index.
    const double position = std::trunc(static_cast<double>(t / period * static_cast<float>(n)));
    m_currentIndex = static_cast<int32_t>(std::fmod(position, static_cast<double>(n)));
    m_current = frames[static_cast<size_t>(m_currentIndex)];
}

}  // namespace ED
