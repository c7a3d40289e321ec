/*
 * Mounts the directory named by QN_SOURCE_DIR, builds the type databases from it and checks that
 * two banner kinds resolve to the expected model IDs. The props manager lives in an inner scope,
 * so it is destroyed while the file system and the log still exist; the log is read only after it
 * has been closed.
 */
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/IDManagerGroups.h"
#include "core/Log.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t Empty = 1, Full = 3;

// The game's own banners name models of the sample data.
TEST(SampleBuildingBanners, LoadWithTheGamesTypeDatabases) {
    QNTest::TempDir logs;
    QN::InitLog((logs.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(QN_SOURCE_DIR, false, {});
    {
        GGlue::CGluePropsMgr props;
        props.CreateManagers();
        const GGlue::CEntitiesPropsMgr& entities = *props.GetEntities();
        const QN::IIDGroups& banners = *entities.GetBuildingBannersProps();
        const QN::IIDManager& models = *entities.GetModelIDManager();
        const QN::IIDManager& kinds = *banners.GetGroupManager();
        // The count includes the unused ID 0, so three means two named kinds.
        EXPECT_EQ(kinds.GetCount(), 3u);
        const uint32_t dwelling = kinds.GetIDByName("BannerDwelling");
        const uint32_t workplace = kinds.GetIDByName("BannerWorkplace");
        ASSERT_NE(dwelling, 0u);
        ASSERT_NE(workplace, 0u);
        EXPECT_EQ(banners.GetValue(dwelling, Empty), models.GetIDByName("XB_BannerLantern"));
        EXPECT_EQ(banners.GetValue(dwelling, Full), models.GetIDByName("XB_BannerFlag"));
        // A kind without a model for a state reads as 0, the same value an unknown name gives.
        EXPECT_EQ(banners.GetValue(workplace, Empty), 0u);
        EXPECT_EQ(banners.GetValue(workplace, Full), models.GetIDByName("XB_BannerGoods"));
        // Without this check the comparisons above would also pass as 0 == 0 if the model names
        // were unknown.
        for (const char* model : {"XB_BannerLantern", "XB_BannerFlag", "XB_BannerGoods"})
            EXPECT_NE(models.GetIDByName(model), 0u) << model;
    }
    QN::CFileSystemMgr::DestroyInstance();
    QN::CloseLogFile();
    EXPECT_EQ(QNTest::ReadFile(logs.Path() / "test.log").find("not read whole"), std::string::npos);
}

}  // namespace
