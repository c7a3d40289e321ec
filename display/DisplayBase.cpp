/*
 * Loads the two display configurations and then builds the display globals from a record that
 * joins the start record's tables with plain pointers to those configurations. The globals borrow
 * the configurations, so they are made last and freed first.
 */
#include "display/DisplayBase.h"

#include "display/DisplayProps.h"
#include "display/GlobalsBase.h"
#include "display/ModelsProps.h"
#include "display/terrain/TerrainRenderResources.h"
#include "display/terrain/TerrainTextures.h"
#include "logic/interfaces/DisplayServices.h"

namespace ED {

namespace {

CGlobalsBase GlobalsValues(const GD::SDisplayInitData& init, CDisplayProps* display, CModelsProps* models) {
    CGlobalsBase values;
    values.animationIds = init.animationIds;
    values.modelIds = init.modelIds;
    values.textureIds = init.effectTextureIds;
    values.entityTypesView = init.displayIds;
    values.displayProps = display;
    values.effectTypesView = init.effectDisplayTable;
    values.entityTypeFlagsView = init.entityDisplayTable;
    values.modelsProps = models;
    values.terrainView = init.terrainDisplayTable;
    values.waterView = init.waterDisplayTable;
    values.engine = static_cast<QNRw::IEngine*>(init.engine);
    return values;
}

}  // namespace

CDisplayBase::CDisplayBase(const GD::SDisplayInitData& init) : CDisplayBase(init, GetDefaultServiceMaker()) {}

CDisplayBase::CDisplayBase(const GD::SDisplayInitData& init, IDisplayServiceMaker& maker)
    : m_renderSwitchesFlag(init.renderSwitchesFlag) {
    // The id managers are handed over directly from the start record, because the globals that
    // carry them are made only two statements later.
    m_displayProps = CDisplayProps::Load(init.modelIds);
    m_modelsProps = CModelsProps::Load(init.modelIds, init.animationIds);
    m_globals = std::make_unique<CGlobalsBaseEx>(GlobalsValues(init, m_displayProps.get(), m_modelsProps.get()),
                                                 maker);
}

CDisplayBase::~CDisplayBase() {
    m_globals.reset();
}

void CDisplayBase::ReloadAllTerrainTextures() {
    // The globals, their terrain resources and the textures are each optional; when one is missing
    // there is nothing to reload.
    if (m_globals && m_globals->terrainRenderResources)
        if (CTerrainTextures* textures = m_globals->terrainRenderResources->GetTextures())
            textures->ReloadAll();
}

}  // namespace ED
