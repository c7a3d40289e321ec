/*
 * Creates the type-property databases, loads them from the config files and hands out pointers to
 * their tables. CreateManagers comes first; the two Fill methods then describe the databases to
 * the display and the game logic, and InitAnimProps runs once a display exists, since the
 * animation lengths come from it. The databases find each other's names through the shared id
 * tables, so the load order matters.
 */
#include "logic/glue/GluePropsMgr.h"

#include "logic/interfaces/GameLogicInterface.h"
#include "core/Exception.h"
#include "core/IDListReader.h"
#include "core/Log.h"
#include "logic/interfaces/DisplayServices.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GoodsPropsMgr.h"
#include "logic/glue/HeadsAnimsPropsMgr.h"
#include "logic/glue/TerrainWaterPropsMgr.h"
#include "logic/glue/TypeList.h"

namespace GGlue {

CGluePropsMgr::CGluePropsMgr() = default;

// The good names are destroyed only if CreateManagers made them. The technology ids are withdrawn
// by hand before their release, because no CPublishedIDs does it for them.
CGluePropsMgr::~CGluePropsMgr() {
    if (m_ownsGoodNames)
        DestroyGoodNamesIDManager();
    SetGlueIDTable(EGlueIDTable::Technologies, nullptr);
    m_technologyIds.reset();
    m_anims.reset();
    m_effects.reset();
    m_entities.reset();
    m_goods.reset();
    m_damageClasses.reset();
    m_heads.reset();
    m_terrain.reset();
    m_water.reset();
}

void CGluePropsMgr::CreateManagers() {
    m_anims.reset(new CGlueAnimsPropsMgr());
    m_effects.reset(new CEffectsPropsMgr());
    m_entities.reset(new CEntitiesPropsMgr());
    m_goods.reset(new CGoodsPropsMgr());
    m_damageClasses.reset(new CDamageClassesPropsMgr());
    m_heads.reset(new CGlueHeadsPropsMgr());
    m_terrain.reset(new CTerrainPropsMgr());
    m_water.reset(new CGlueWaterPropsMgr());

    // Good names that are already published are used as they are and stay with whoever made them.
    if (!GetGlueIDTable(EGlueIDTable::GoodNames)) {
        CreateGoodNamesIDManager();
        m_ownsGoodNames = true;
    }
    m_technologyIds.reset(QN::CIDManagerEx::Create());
    SetGlueIDTable(EGlueIDTable::Technologies, m_technologyIds.get());
    const char* technologies = "Data\\Config\\Technologies.xml";
    if (!QN::LoadIDsFromXmlFile(m_technologyIds.get(), technologies, "Technology"))
        QN::Log("%s was not read whole\n", technologies);
    // Names are numbered from 1, so id 0 is passed over. One unusable name ends the loading here,
    // before any database has read its file.
    for (uint32_t id = 1; id < m_technologyIds->GetCount(); ++id) {
        const char* name = m_technologyIds->GetNameByID(id);
        if (name && !IsPathComponent(name)) {
            QN::Log("%s: the name \"%s\" is no file name\n", technologies, name);
            QN::ThrowMessageException("%s: the name \"%s\" is no file name", technologies, name);
        }
    }

    // Terrain goes before water, because its Load starts a new set of texture ids and the ice
    // textures of the water types are entered into that same set. The entities load in two steps
    // around the effects, so that the entity type names are known while the effects are read and
    // the effect names while the type files are read.
    m_terrain->Load("Data\\Config\\Terrain.xml");
    m_water->Load("Data\\Config\\Water.xml");
    m_goods->Load("Data\\Config\\Goods.xml");
    m_damageClasses->Load("Data\\Config\\DamageClasses.xml");
    m_heads->Load("Data\\Config\\Heads.xml");
    m_entities->LoadIDLists();
    m_effects->Load("Data\\Config\\Effects.xml");
    m_entities->LoadTypes();
    m_heads->RegisterHeadModels(m_entities->GetModelIDManager());
}

void CGluePropsMgr::FillGameLogicInitData(GGL::SGameLogicInitData& init) const {
    init = GGL::SGameLogicInitData{};
    init.terrainTypeProps = m_terrain ? m_terrain->GetLogicProps()->engineBytes : nullptr;
    init.entitiesProps = m_entities ? m_entities->GetLogicProps() : nullptr;
    init.effectTypeProps = m_effects ? m_effects->GetLogicProps() : nullptr;
    // This is the address of the table member, not of its contents, so it still holds when
    // InitAnimProps fills the table later.
    init.animationProps = m_anims ? &m_anims->GetAnimProps()->table : nullptr;
    init.waterTypeProps = m_water ? m_water->GetLogicProps()->engineBytes : nullptr;
    init.animSetIds = m_entities ? m_entities->GetAnimSetIDManager() : nullptr;
    init.modelIds = m_entities ? m_entities->GetModelIDManager() : nullptr;
    init.goodsTable = m_goods ? m_goods->GetLogicProps() : nullptr;
    init.damageClassTable = m_damageClasses ? m_damageClasses->GetLogicProps() : nullptr;
    init.headSetTable = m_heads ? m_heads->GetHeadsProps() : nullptr;
}

// Unlike the logic record, this one is not cleared: without the entities or the effects database
// their fields keep the caller's values, while the last three fields become null.
void CGluePropsMgr::FillDisplayInitData(GD::SDisplayInitData& init) const {
    if (m_entities) {
        init.animationIds = m_entities->GetAnimationIDManager();
        init.modelIds = m_entities->GetModelIDManager();
        init.displayIds = m_entities->GetDisplayIDManager();
        init.entityDisplayTable = m_entities->GetDisplayProps();
        init.buildingBannersProps = m_entities->GetBuildingBannersProps();
    }
    if (m_effects) {
        init.effectTextureIds = m_effects->GetTextureIDManager();
        init.effectDisplayTable = m_effects->GetDisplayProps();
    }
    init.terrainDisplayTable = m_terrain ? m_terrain->GetDisplayProps() : nullptr;
    init.waterDisplayTable = m_water ? m_water->GetDisplayProps() : nullptr;
    init.goodsDisplayTable = m_goods ? m_goods->GetDisplayProps() : nullptr;
}

void CGluePropsMgr::InitAnimProps(const GD::IDisplay* display) {
    if (display && m_anims && m_entities)
        m_anims->Load("", display, m_entities->GetAnimationIDManager());
}

}  // namespace GGlue
