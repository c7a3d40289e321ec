/*
 * Supplies the fixed ids of the banner states and loads the table that maps banner kind and state
 * to a model id.
 */
#include "display/props/BuildingBanners.h"

#include "core/ClassFactory.h"
#include "core/IDListReader.h"
#include "core/IDManagerGroups.h"
#include "core/Log.h"

QN_REGISTER_CLASS(GD::CDisplayPropsReader);

namespace GD {

namespace {
constexpr const char* BannersPath = "Data\\Config\\BuildingBanners.xml";
}

QN::CIDManagerEx* CreateBuildingBannerStatusIDs() {
    QN::CIDManagerEx* ids = QN::CIDManagerEx::Create();
    ids->AddID("BuildingBannerStatusEmpty", 1);
    ids->AddID("BuildingBannerStatusOccupied", 2);
    ids->AddID("BuildingBannerStatusFull", 3);
    return ids;
}

QN::IIDGroupsEx* LoadBuildingBanners(QN::IIDManager* statusIds, QN::IIDManager* modelIds) {
    if (QN::IIDGroupsEx* banners = QN::LoadIDGroupsFromFile(statusIds, modelIds, BannersPath))
        return banners;
    // The reader logged the line; the display finds no banner models rather than no table.
    QN::Log("%s was not read whole\n", BannersPath);
    // Built over the same two managers as a loaded table, so the caller gets a table to release on
    // either path.
    return new QN::CIDGroupsEx(statusIds, modelIds);
}

}  // namespace GD
