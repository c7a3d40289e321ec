/*
 * Resolves texture ids to textures and keeps apart those it read itself, so that the destructor
 * destroys these and leaves the resource manager's alone.
 */
#include "display/weather/WeatherTextures.h"

#include "core/IDManager.h"
#include "display/GlobalsBase.h"
#include "display/ResourceManager.h"
#include "render/core/RwTexture.h"

namespace GD {

CWeatherTextures::~CWeatherTextures() {
    for (RwTexture* texture : m_owned)
        RwTextureDestroy(texture);
}

// Appends to what earlier calls loaded.
void CWeatherTextures::Load(const std::vector<uint32_t>& ids) {
    const ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
    for (const uint32_t id : ids) {
        RwTexture* texture = globals && globals->resourceManager ? globals->resourceManager->GetTexture(id) : nullptr;
        if (!texture && globals && globals->engine && globals->textureIds) {
            texture = ED::ReadTexture(globals->textureIds->GetNameByID(id));
            if (texture)
                m_owned.push_back(texture);
        }
        // Nulls are stored too, so after a single Load entry i belongs to ids[i].
        m_textures.push_back(texture);
    }
}

}  // namespace GD
