#pragma once

#include "core/FieldTable.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"

namespace GGlue {

// The id managers of the type-property databases that the engine's table
// (EGL::EIDTable) does not hold. Each is published while its database lives
// and cleared when it ends; an unpublished one answers null.
enum class EGlueIDTable {
    GoodNames,  // "Gold" = 1 ... "Faith" = 17
    Technologies,
    GoodTypes,
    DamageClasses,
    UpgradeCategories,
    BlessCategories,
    AnimSets,
    DisplayIds,
    BuildingBannerStatus,
    ArmorClasses,
    EffectTextures,
    TerrainTypes,
    TerrainTextures,
    WaterTypes,
    HeadSets,
    Heads,
    Hats,
    BuildingBanners,  // the banner kinds of the banner table (not owned here)
    Count
};

QN::IIDManager* GetGlueIDTable(EGlueIDTable table);
void SetGlueIDTable(EGlueIDTable table, QN::IIDManager* manager);

// Where a published id manager goes: the engine's table or the glue's.
using PublishFunction = void (*)(QN::IIDManager*);

// An id manager owned by a database and published while it lives.
class CPublishedIDs {
public:
    CPublishedIDs() = default;
    explicit CPublishedIDs(PublishFunction publish);
    ~CPublishedIDs();
    CPublishedIDs(const CPublishedIDs&) = delete;
    CPublishedIDs& operator=(const CPublishedIDs&) = delete;

    // Replaces the manager by the given one (a fresh empty one for null) and publishes it.
    void Reset(QN::CIDManagerEx* manager = nullptr);
    QN::CIDManagerEx* get() const { return m_ids.get(); }
    QN::CIDManagerEx* operator->() const { return m_ids.get(); }

private:
    PublishFunction m_publish = nullptr;
    QN::TReleasePtr<QN::CIDManagerEx> m_ids;
};

// Publishers for CPublishedIDs.
template <EGlueIDTable Table>
void PublishGlue(QN::IIDManager* manager) {
    SetGlueIDTable(Table, manager);
}

// The goods names id manager, "Gold" = 1 to "Faith" = 17, published as GoodNames.
void CreateGoodNamesIDManager();
void DestroyGoodNamesIDManager();

// Registering id fields of the databases' own files.
const QN::CFieldTypeHandler& GetModelIdFieldHandler();           // model ids, registering
const QN::CFieldTypeHandler& GetEffectTextureIdFieldHandler();   // registering
const QN::CFieldTypeHandler& GetTerrainTextureIdFieldHandler();  // registering
const QN::CFieldTypeHandler& GetHeadSetIdFieldHandler();         // lookup
const QN::CFieldTypeHandler& GetBuildingBannerStatusIdFieldHandler();  // lookup
const QN::CFieldTypeHandler& GetBuildingBannerIdFieldHandler();        // banner kinds, lookup
const QN::CFieldTypeHandler& GetAnimIdFieldHandler();            // animation ids, registering

}  // namespace GGlue

namespace GGL {

// Id fields through the published id managers: in XML the name, in binary
// streams the 32-bit id. A lookup handler reads an unknown name as 0, a
// registering one adds it.
const QN::CFieldTypeHandler& GetGoodIdFieldHandler();             // goods names, lookup
const QN::CFieldTypeHandler& GetBlessCategoryIdFieldHandler();    // registering
const QN::CFieldTypeHandler& GetDamageClassIdFieldHandler();      // lookup
const QN::CFieldTypeHandler& GetAnimationIdFieldHandler();        // lookup
const QN::CFieldTypeHandler& GetEffectTypeIdFieldHandler();       // lookup
const QN::CFieldTypeHandler& GetUpgradeCategoryIdFieldHandler();  // registering

}  // namespace GGL
