#pragma once

#include "core/IDManagerGroups.h"
#include "core/ReleasePtr.h"
#include "logic/glue/GlueEntityProps.h"
#include "logic/glue/PropsMgrInterfaces.h"
#include "logic/interfaces/DisplayTables.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <memory>
#include <vector>

namespace EGL {
class CGLEEntitiesProps;
}

namespace GGlue {

class IDisplayPropsReader;

// The entity types: their id managers, the logic table the engine logic
// reads, the display table and the per-type records. Types are numbered by
// "Entities.xml"; each has its own file "Data\Config\Entities\<name>.xml".
// Owns every props object it loaded, also those a reload replaced.
class CEntitiesPropsMgr final : public IEntitiesPropsMgr {
public:
    CEntitiesPropsMgr();
    ~CEntitiesPropsMgr() override;

    bool CheckData(const char*) override { return true; }
    void LoadIDLists() override;
    void LoadTypes() override;
    void Release() override { delete this; }
    // Null for type 0 and every id past the table: ids come from commands and scripts.
    EGL::CGLEEntityProps* GetEntityProps(uint32_t type) const override;
    QN::IIDManager* GetTypeIDManager() const override { return m_entityTypeIds.get(); }
    QN::IIDManager* GetModelIDManager() const override { return m_modelIds.get(); }
    QN::IIDManager* GetAnimSetIDManager() const override { return m_animSetIds.get(); }
    QN::IIDManager* GetAnimationIDManager() const override { return m_animationIds.get(); }
    QN::IIDManager* GetDisplayIDManager() const override { return m_displayIds.get(); }
    const QN::IIDGroups* GetBuildingBannersProps() const override { return m_banners.get(); }
    EGL::CGLEEntitiesProps* GetLogicProps() const override { return m_logic.get(); }
    const CEntitiesDisplayTable* GetDisplayProps() const override { return &m_display; }
    QN::IIDManager* GetCategoryIDManager() const override { return m_categoryIds.get(); }
    QN::IIDManager* GetAnimCategoryIDManager() const override { return m_animCategoryIds.get(); }
    QN::IIDManager* GetTaskListIDManager() const override { return m_taskListIds.get(); }
    QN::IIDManager* GetArmorClassIDManager() const override { return m_armorClassIds.get(); }
    void ReloadType(const char* name) override;

    QN::IIDManager* GetRaceIDManager() const { return m_raceIds.get(); }
    QN::IIDManager* GetUpgradeCategoryIDManager() const { return m_upgradeCategoryIds.get(); }
    QN::IIDManager* GetBlessCategoryIDManager() const { return m_blessCategoryIds.get(); }
    QN::IIDManager* GetBuildingBannerStatusIDManager() const { return m_bannerStatusIds.get(); }
    // The type's record; null past the table.
    const CGlueEntityProps* GetTypeRecord(uint32_t type) const;

    // Loads one type's file into its record and the tables. Throws
    // QN::CFileException for a missing file and QN::CMessageException for a
    // name that cannot be a file name.
    void LoadType(uint32_t type);

private:
    // Files a display behaviour among the display part's, by its order key.
    static void FileDisplayBehavior(ED::CDisplayEntityProps& display, ED::CBehaviorProps* behavior);

    CPublishedIDs m_animCategoryIds;
    CPublishedIDs m_animSetIds;
    CPublishedIDs m_categoryIds;
    CPublishedIDs m_entityTypeIds;
    CPublishedIDs m_animationIds;
    CPublishedIDs m_modelIds;
    CPublishedIDs m_displayIds;
    CPublishedIDs m_raceIds;
    CPublishedIDs m_taskListIds;
    CPublishedIDs m_upgradeCategoryIds;
    CPublishedIDs m_blessCategoryIds;
    CPublishedIDs m_bannerStatusIds;
    CPublishedIDs m_armorClassIds;
    std::unique_ptr<IDisplayPropsReader> m_displayReader;
    QN::TReleasePtr<QN::IIDGroupsEx> m_banners;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_logic;
    CEntitiesDisplayTable m_display;
    std::vector<CGlueEntityProps> m_records;
    // Display parts and display behaviours by load, destroyed with the database.
    std::vector<std::unique_ptr<QN::IObject>> m_ownedDisplay;
    // Logic parts that a reload replaced; entities may still read them.
    std::vector<std::unique_ptr<EGL::CGLEEntityProps>> m_retiredLogic;
    // Entry 0 of the logic table (the engine's table starts at 1).
    std::unique_ptr<EGL::CGLEEntityProps> m_defaultLogic;
};

}  // namespace GGlue
