#pragma once

#include "core/Object.h"

#include <cstdint>

namespace QN {
class CIDManagerEx;
class IIDManager;
class IIDGroupsEx;
}  // namespace QN

namespace GGlue {

// The display's own files that the entity database reads with the entity
// types, in its load order: the building banners come before the type files,
// so their model names take the first model ids. The display registers the
// reader with the class factory under ClassId, as it registers the classes of
// the types' "Display" elements; a program without the display reads none.
class IDisplayPropsReader : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x5D1A9B27;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The banner states; the caller owns the manager (Release).
    virtual QN::CIDManagerEx* CreateBuildingBannerStatusIDs() const = 0;
    // The banner table over the states; new model names enter `modelIds`.
    // The caller owns the table (Release). A missing file throws QN::CFileException.
    virtual QN::IIDGroupsEx* LoadBuildingBanners(QN::IIDManager* statusIds, QN::IIDManager* modelIds) const = 0;
};

}  // namespace GGlue
