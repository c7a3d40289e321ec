/*
 * Loads the building banners from their XML file into a vector of status and model ids, driven by
 * two nested field tables: one for a single banner, one for the list that holds them.
 */
#include "logic/glue/BuildingBanners.h"

#include "core/VectorListHandler.h"
#include "logic/glue/GlueIDManagers.h"
#include "logic/glue/TypeList.h"

namespace GGlue {

std::unique_ptr<CBuildingBannersProps> LoadBuildingBanners(QN::IIDManager*, QN::IIDManager*) {
    using Banner = CBuildingBannersProps::CBanner;
    static const QN::CFieldInfo banner[] = {
        QN::CFieldInfo::Member("Status", QN_FIELD_OFFSET(Banner, status), 4, &GetBuildingBannerStatusIdFieldHandler()),
        QN::CFieldInfo::Member("Model", QN_FIELD_OFFSET(Banner, model), 4, &GetModelIdFieldHandler()),
        QN::CFieldInfo::End(),
    };
    // The size and inner table describe one banner, and the vector handler adds one for each
    // "BuildingBanner" element.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Embedded("BuildingBanner", QN_FIELD_OFFSET(CBuildingBannersProps, banners), sizeof(Banner),
                                 banner, QN::GetVectorListHandler<Banner>()),
        QN::CFieldInfo::End(),
    };
    auto props = std::make_unique<CBuildingBannersProps>();
    ReadConfigFile("Data\\Config\\BuildingBanners.xml", props.get(), table);
    return props;
}

}  // namespace GGlue
