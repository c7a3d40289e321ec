#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/glue/PropsMgrInterfaces.h"

#include <memory>

namespace GD {
class IDisplay;
struct SDisplayInitData;
}
namespace GGL {
struct SGameLogicInitData;
}

namespace GGlue {

class CGlueAnimsPropsMgr;
class CEffectsPropsMgr;
class CEntitiesPropsMgr;
class CGoodsPropsMgr;
class CDamageClassesPropsMgr;
class CGlueHeadsPropsMgr;
class CTerrainPropsMgr;
class CGlueWaterPropsMgr;

// The owner of the eight type-property databases of an entered game. Made
// empty; CreateManagers loads everything from "Data\Config" in its fixed
// order (a missing file throws the file system's QN::CFileException naming
// the path, and loading stops there; what was made is ended by the
// destructor). The display and every game logic are made from records that
// point into the databases, which must outlive them.
class CGluePropsMgr {
public:
    CGluePropsMgr();
    virtual ~CGluePropsMgr();
    CGluePropsMgr(const CGluePropsMgr&) = delete;
    CGluePropsMgr& operator=(const CGluePropsMgr&) = delete;

    void CreateManagers();
    // Clears the record and fills words 0-4 and 8-12; 5-7 are the caller's.
    void FillGameLogicInitData(GGL::SGameLogicInitData& init) const;
    // Fills words 0-7 and 10-11; 8 and 9 are the caller's.
    void FillDisplayInitData(GD::SDisplayInitData& init) const;
    // Builds the animation props from the display; nothing without the display
    // or before CreateManagers.
    void InitAnimProps(const GD::IDisplay* display);

    CGlueAnimsPropsMgr* GetAnims() const { return m_anims.get(); }
    CEffectsPropsMgr* GetEffects() const { return m_effects.get(); }
    CEntitiesPropsMgr* GetEntities() const { return m_entities.get(); }
    CGoodsPropsMgr* GetGoods() const { return m_goods.get(); }
    CDamageClassesPropsMgr* GetDamageClasses() const { return m_damageClasses.get(); }
    CGlueHeadsPropsMgr* GetHeads() const { return m_heads.get(); }
    CTerrainPropsMgr* GetTerrain() const { return m_terrain.get(); }
    CGlueWaterPropsMgr* GetWater() const { return m_water.get(); }

private:
    template <class T>
    using Owned = std::unique_ptr<T, QN::CReleaseDeleter>;

    Owned<CGlueAnimsPropsMgr> m_anims;
    Owned<CEffectsPropsMgr> m_effects;
    Owned<CEntitiesPropsMgr> m_entities;
    Owned<CGoodsPropsMgr> m_goods;
    Owned<CDamageClassesPropsMgr> m_damageClasses;
    Owned<CGlueHeadsPropsMgr> m_heads;
    Owned<CTerrainPropsMgr> m_terrain;
    Owned<CGlueWaterPropsMgr> m_water;
    bool m_ownsGoodNames = false;
    QN::TReleasePtr<QN::CIDManagerEx> m_technologyIds;
};

}  // namespace GGlue
