#pragma once

#include "logic/interfaces/DisplayPropsReader.h"

namespace QN {
class CIDManagerEx;
class IIDManager;
class IIDGroupsEx;
}  // namespace QN

namespace GD {

// The banner a building shows tells whether it is empty, occupied or full.
// Which model stands for which state is set per banner kind in
// "Data\Config\BuildingBanners.xml", an id-groups file: one element per kind
// (attribute "id", the kind's name), holding one element per state
// (attribute "id", a state name; "value", a model name).

// The banner states: "BuildingBannerStatusEmpty" 1, "BuildingBannerStatusOccupied" 2,
// "BuildingBannerStatusFull" 3. The caller owns the manager (Release).
QN::CIDManagerEx* CreateBuildingBannerStatusIDs();

// The banner table: kinds (numbered from 1 in file order by the table's own id
// manager) x states -> model id, 0 where none is given. Model names enter
// `modelIds` when they are new. A kind listed twice keeps its first element; a
// state element with an unknown state or without "value" is ignored. The
// caller owns the table (Release). A missing file throws QN::CFileException; a
// malformed one is logged and gives an empty table.
QN::IIDGroupsEx* LoadBuildingBanners(QN::IIDManager* statusIds, QN::IIDManager* modelIds);

// The entity database's reader of the banners, registered with the class factory.
class CDisplayPropsReader final : public GGlue::IDisplayPropsReader {
public:
    QN::CIDManagerEx* CreateBuildingBannerStatusIDs() const override { return GD::CreateBuildingBannerStatusIDs(); }
    QN::IIDGroupsEx* LoadBuildingBanners(QN::IIDManager* statusIds, QN::IIDManager* modelIds) const override {
        return GD::LoadBuildingBanners(statusIds, modelIds);
    }
};

}  // namespace GD
