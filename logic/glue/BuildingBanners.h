#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IIDManager;
}

namespace GGlue {

// The banners drawn on buildings by their occupation: per "BuildingBanner"
// element of "Data\Config\BuildingBanners.xml", the status it shows
// ("Status", a name of the banner status ids) and its model ("Model",
// registering in the model ids).
struct CBuildingBannersProps {
    struct CBanner {
        uint32_t status = 0;
        uint32_t model = 0;
    };
    std::vector<CBanner> banners;
};

// Reads the banners; a missing file throws the file system's QN::CFileException.
std::unique_ptr<CBuildingBannersProps> LoadBuildingBanners(QN::IIDManager* statusIds, QN::IIDManager* modelIds);

}  // namespace GGlue
