#include "logic/host/HostTypeData.h"

#include "Main/Services/GameLogic.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/glue/TerrainWaterPropsMgr.h"

namespace GGL {

CHostTypeData::CHostTypeData() : m_props(std::make_unique<GGlue::CGluePropsMgr>()) {
    m_props->CreateManagers();
}

CHostTypeData::~CHostTypeData() = default;

EGL::CGLEGameLogicParams CHostTypeData::Params() {
    SGameLogicInitData init;
    m_props->FillGameLogicInitData(init);
    EGL::CGLEGameLogicParams params;
    params.terrainTypeProps = init.terrainTypeProps;
    params.entitiesProps = init.entitiesProps;
    params.effectsProps = init.effectTypeProps;
    params.animationProps = init.animationProps;
    params.waterTypeProps = init.waterTypeProps;
    params.animSetIds = init.animSetIds;
    params.modelIds = init.modelIds;
    return params;
}

QN::IIDManager& CHostTypeData::EntityTypes() {
    return *m_props->GetEntities()->GetTypeIDManager();
}

QN::IIDManager& CHostTypeData::TerrainTypes() {
    return *m_props->GetTerrain()->GetIDManager();
}

QN::IIDManager& CHostTypeData::WaterTypes() {
    return *m_props->GetWater()->GetIDManager();
}

EGL::CGLEEntitiesProps& CHostTypeData::Entities() {
    return *m_props->GetEntities()->GetLogicProps();
}

const EGL::CTerrainTypeLogicProps* CHostTypeData::TerrainTypeBytes() const {
    return m_props->GetTerrain()->GetLogicProps()->engineBytes;
}

const uint8_t* CHostTypeData::WaterTypeBytes() const {
    return m_props->GetWater()->GetLogicProps()->engineBytes;
}

}  // namespace GGL
