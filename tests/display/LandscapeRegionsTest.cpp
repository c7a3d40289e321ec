#include "display/LandscapeRegions.h"

#include "core/Log.h"
#include "logic/engine/TerrainHiRes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct SizeCase {
    const char* name;
    uint32_t nodesX;
    uint32_t nodesY;
    int32_t regionsAcross;
    int32_t regionsDown;
    bool logged;
};

class LandscapeRegionSizes : public testing::TestWithParam<SizeCase> {};

// Regions are whole 32-cell squares, at most 24 a side; a larger map is
// shown up to 768 cells and says so once in the log.
TEST_P(LandscapeRegionSizes, AreWholeRegionsBoundedByTheTables) {
    const SizeCase& c = GetParam();
    EGL::CGLETerrainHiRes hiRes(c.nodesX, c.nodesY);
    QNTest::TempDir dir;
    QN::InitLog((dir.Path() / "regions.log").c_str(), 0);
    const ED::CLandscapeRegions regions(hiRes);
    QN::CloseLogFile();
    EXPECT_EQ(regions.GetRegionsAcross(), c.regionsAcross);
    EXPECT_EQ(regions.GetRegionsDown(), c.regionsDown);
    const std::string log = QNTest::ReadFile(dir.Path() / "regions.log");
    const std::string line = "the display shows it up to 768 x 768.";
    const size_t at = log.find(line);
    EXPECT_EQ(at != std::string::npos, c.logged) << log;
    if (at != std::string::npos)
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged twice";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandscapeRegionSizes,
    testing::Values(SizeCase{"WholeRegionsOnly", 97, 80, 3, 2, false},
                    SizeCase{"SmallerThanARegionHasNone", 32, 32, 0, 0, false},
                    SizeCase{"TheLargestShownWhole", 769, 769, 24, 24, false},
                    SizeCase{"WiderIsCutAndLogged", 801, 65, 24, 2, true},
                    SizeCase{"BothAxesLoggedOnce", 801, 801, 24, 24, true}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

void ExpectSphere(const ED::CRegionSphere& sphere, float x, float y, float z, float radius) {
    EXPECT_NEAR(sphere.x, x, 0.01f);
    EXPECT_NEAR(sphere.y, y, 0.01f);
    EXPECT_NEAR(sphere.z, z, 0.01f);
    EXPECT_NEAR(sphere.radius, radius, 0.01f);
}

// Over 64 x 64 cells of ground 2000, region (1, 0) gets one node of 1000 at
// (41, 12), inside its first quarter's last block (cells 40-48 x 8-16), and
// one of 3000 at its far corner node (64, 32), which of its spheres only the
// last quarter's last block and the region share.
TEST(LandscapeRegions, SpheresCoverTheirSquaresAndNodeHeights) {
    EGL::CGLETerrainHiRes hiRes(65, 65);
    hiRes.SetHeight(41, 12, 1000);
    hiRes.SetHeight(64, 32, 3000);
    ED::CLandscapeRegions regions(hiRes);
    const float block = std::sqrt(2.0f * 400.0f * 400.0f);
    const float quarter = std::sqrt(2.0f * 800.0f * 800.0f);
    const float region = std::sqrt(2.0f * 1600.0f * 1600.0f);
    // Untouched region (0, 1): flat.
    ExpectSphere(regions.GetSphere(0, 1, ED::CLandscapeRegions::RegionSphere), 1600, 4800, 2000, region);
    ExpectSphere(regions.GetSphere(0, 1, ED::CLandscapeRegions::FirstQuarterSphere + 3), 2400, 5600, 2000, quarter);
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstBlockSphere + 3), 4400, 1200, 1500,
                 std::sqrt(block * block + 500.0f * 500.0f));
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstBlockSphere + 0), 3600, 400, 2000, block);
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstQuarterSphere + 0), 4000, 800, 1500,
                 std::sqrt(quarter * quarter + 500.0f * 500.0f));
    // The high node lies on the last block of the last quarter only.
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstBlockSphere + 15), 6000, 2800, 2500,
                 std::sqrt(block * block + 500.0f * 500.0f));
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstQuarterSphere + 1), 5600, 800, 2000, quarter);
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::RegionSphere), 4800, 1600, 2000,
                 std::sqrt(region * region + 1000.0f * 1000.0f));
}

TEST(LandscapeRegions, ATreeIsTakenAgainAfterTheHeightsChanged) {
    EGL::CGLETerrainHiRes hiRes(33, 33);
    ED::CLandscapeRegions regions(hiRes);
    hiRes.SetHeight(0, 0, 0);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::RegionSphere).z, 2000.0f);
    regions.ComputeSphereTree(0, 0);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::RegionSphere).z, 1000.0f);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::FirstBlockSphere).z, 1000.0f);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::FirstBlockSphere + 1).z, 2000.0f);
}

}  // namespace
