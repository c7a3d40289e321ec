#pragma once

#include "logic/engine/CheckData.h"

#include <cstdint>

namespace QN {
class IIDGroups;
class IIDManager;
}  // namespace QN
namespace EGL {
class CGLEEntityProps;
class CGLEEntitiesProps;
class CGLEEffectsProps;
}
namespace GD {
class IDisplay;
}
namespace GGL {
class CHeadsProps;
}

// The interfaces of the eight type-property databases, operations in their
// fixed slot order. Release destroys a database with everything it owns and
// clears the id managers it published. A Load of a missing file throws the
// file system's QN::CFileException naming the path.
namespace GGlue {

struct CEntitiesDisplayTable;
struct CEffectsDisplayTable;
struct CGoodsLogicTable;
struct CGoodsDisplayTable;
struct CDamageClassLogicTable;
struct CTerrainLogicTable;
struct CTerrainDisplayTable;
struct CWaterLogicTable;
struct CWaterDisplayTable;
struct CAnimPropsVector;

class IEntitiesPropsMgr : public ECore::ICheckData {
public:
    virtual ~IEntitiesPropsMgr() = default;
    bool CheckData(const char* prefix) override = 0;
    // Reads the entity type, task list, animation set and race names.
    virtual void LoadIDLists() = 0;
    // Reads the building banners and every entity type's file.
    virtual void LoadTypes() = 0;
    virtual void Release() = 0;
    // The logic props of a type; null for an id without a type.
    virtual EGL::CGLEEntityProps* GetEntityProps(uint32_t type) const = 0;
    // Kept for its slot; does nothing.
    virtual void Unused(int32_t) {}
    virtual QN::IIDManager* GetTypeIDManager() const = 0;
    virtual QN::IIDManager* GetModelIDManager() const = 0;
    virtual QN::IIDManager* GetAnimSetIDManager() const = 0;
    // The second slot of the model ids; the same answer.
    virtual QN::IIDManager* GetModelIDManager2() const { return GetModelIDManager(); }
    virtual QN::IIDManager* GetAnimationIDManager() const = 0;
    virtual QN::IIDManager* GetDisplayIDManager() const = 0;
    // The building banner table (kinds x states -> model ids), read by the
    // display's reader (DisplayPropsReader.h); null without the display.
    virtual const QN::IIDGroups* GetBuildingBannersProps() const = 0;
    virtual EGL::CGLEEntitiesProps* GetLogicProps() const = 0;
    virtual const CEntitiesDisplayTable* GetDisplayProps() const = 0;
    virtual QN::IIDManager* GetCategoryIDManager() const = 0;
    virtual QN::IIDManager* GetAnimCategoryIDManager() const = 0;
    virtual QN::IIDManager* GetTaskListIDManager() const = 0;
    virtual QN::IIDManager* GetArmorClassIDManager() const = 0;
    // Loads the named type's file again; a name that is no type does nothing.
    virtual void ReloadType(const char* name) = 0;
};

class IEffectsPropsMgr : public ECore::ICheckData {
public:
    virtual ~IEffectsPropsMgr() = default;
    bool CheckData(const char* prefix) override = 0;
    virtual void Release() = 0;
    virtual QN::IIDManager* GetIDManager() const = 0;
    virtual QN::IIDManager* GetTextureIDManager() const = 0;
    virtual EGL::CGLEEffectsProps* GetLogicProps() const = 0;
    virtual const CEffectsDisplayTable* GetDisplayProps() const = 0;
    virtual void Load(const char* file) = 0;
};

class IGoodsPropsMgr {
public:
    virtual void Release() = 0;
    virtual QN::IIDManager* GetIDManager() const = 0;
    virtual const CGoodsLogicTable* GetLogicProps() const = 0;
    virtual const CGoodsDisplayTable* GetDisplayProps() const = 0;
    virtual void Load(const char* file) = 0;
    virtual ~IGoodsPropsMgr() = default;
};

class IDamageClassPropsMgr {
public:
    virtual void Release() = 0;
    virtual QN::IIDManager* GetIDManager() const = 0;
    virtual const CDamageClassLogicTable* GetLogicProps() const = 0;
    virtual void Load(const char* file) = 0;
    virtual ~IDamageClassPropsMgr() = default;
};

class IHeadsPropsMgr {
public:
    virtual void Release() = 0;
    virtual QN::IIDManager* GetHeadSetIDManager() const = 0;
    virtual QN::IIDManager* GetHeadIDManager() const = 0;
    virtual QN::IIDManager* GetHatIDManager() const = 0;
    virtual GGL::CHeadsProps* GetHeadsProps() = 0;
    virtual void Load(const char* file) = 0;
    // Enters the head models into the model ids; nothing for null.
    virtual void RegisterHeadModels(QN::IIDManager* models) = 0;
    virtual ~IHeadsPropsMgr() = default;
};

class ITerrainPropsMgr {
public:
    virtual void Release() = 0;
    virtual QN::IIDManager* GetIDManager() const = 0;
    virtual QN::IIDManager* GetTextureIDManager() const = 0;
    virtual const CTerrainLogicTable* GetLogicProps() const = 0;
    virtual const CTerrainDisplayTable* GetDisplayProps() const = 0;
    virtual void Load(const char* file) = 0;
    virtual ~ITerrainPropsMgr() = default;
};

class IGlueWaterPropsMgr {
public:
    virtual void Release() = 0;
    virtual QN::IIDManager* GetIDManager() const = 0;
    virtual const CWaterLogicTable* GetLogicProps() const = 0;
    virtual const CWaterDisplayTable* GetDisplayProps() const = 0;
    virtual void Load(const char* file) = 0;
    virtual ~IGlueWaterPropsMgr() = default;
};

class IAnimsPropsMgr {
public:
    virtual void Release() = 0;
    // Builds the table from the display's lengths; the file name is not used.
    virtual void Load(const char* file, const GD::IDisplay* display, const QN::IIDManager* animationIds) = 0;
    virtual const CAnimPropsVector* GetAnimProps() const = 0;
    virtual ~IAnimsPropsMgr() = default;
};

}  // namespace GGlue
