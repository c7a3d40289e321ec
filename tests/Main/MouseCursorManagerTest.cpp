/*
 * Checks how CMouseCursorManager turns cursor ids into system or resource cursors and keeps the
 * system's show count on the wanted side of zero. A fake resource source hands out a fixed cursor
 * and notes the load requests, which lets the tests tell a cached cursor from a new load. The show
 * count belongs to the process, so the fixture notes it before a test and restores it afterwards.
 */
#include "Main/Framework/MouseCursorManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Resource cursors of a fixed image; resources in `missing` fail to load.
class CFakeResources : public Framework::IProgramResources {
public:
    std::vector<int> loaded;
    std::vector<int> missing;

    // The request is noted before the failure check, so failed loads are counted too.
    Win32::HCURSOR LoadCursor(int resourceId) override {
        loaded.push_back(resourceId);
        for (int id : missing) {
            if (id == resourceId)
                return nullptr;
        }
        // One bit per pixel: 8 x 16 / 8 = 16 bytes for each mask.
        const uint8_t andMask[16] = {};
        const uint8_t xorMask[16] = {};
        return Win32::CreateCursor(3, 5, 8, 16, andMask, xorMask);
    }
};

// The system show count, read without changing it.
int ShowCount() {
    // ShowCursor answers the count after its change: from 0 this call gives 1, less 1 is 0, and
    // the next call puts the count back.
    const int count = Win32::ShowCursor(true) - 1;
    Win32::ShowCursor(false);
    return count;
}

class MouseCursorManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy driver lets SDL run without a display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_startCount = ShowCount();
    }
    void TearDown() override {
        // Leave the process's show count as it was.
        while (ShowCount() < m_startCount)
            Win32::ShowCursor(true);
        while (ShowCount() > m_startCount)
            Win32::ShowCursor(false);
    }

    CFakeResources m_resources;
    int m_startCount = 0;
};

// The index is the id less 10, even for ids without a cursor of their own: 5 gives -5 and 40 gives
// 30.
TEST_F(MouseCursorManagerTest, IdsOutsideTheTablesShowTheCross) {
    CMouseCursorManager manager(m_resources);
    ASSERT_TRUE(manager.SetCursor(5));
    EXPECT_EQ(manager.GetCursorIndex(), -5);
    EXPECT_EQ(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_CROSS));
    ASSERT_TRUE(manager.SetCursor(40));
    EXPECT_EQ(manager.GetCursorIndex(), 30);
    EXPECT_EQ(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_CROSS));
    ASSERT_TRUE(manager.SetCursor(1));
    EXPECT_EQ(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_ARROW));
    ASSERT_TRUE(manager.SetCursor(2));
    EXPECT_EQ(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_WAIT));
    EXPECT_TRUE(m_resources.loaded.empty());
}

TEST_F(MouseCursorManagerTest, GameIdsLoadTheirResourcesOnceAndFailuresAreNotCached) {
    struct Case {
        int id;
        int resource;
    };
    const Case cases[] = {{10, 112}, {11, 109}, {19, 105}, {36, 134}, {37, 135}};
    CMouseCursorManager manager(m_resources);
    for (const Case& c : cases) {
        m_resources.loaded.clear();
        ASSERT_TRUE(manager.SetCursor(c.id)) << c.id;
        // The second call has to be served from the cache, so the list holds one load.
        ASSERT_TRUE(manager.SetCursor(c.id)) << c.id;
        EXPECT_EQ(m_resources.loaded, std::vector<int>{c.resource}) << c.id;
        EXPECT_EQ(CMouseCursorManager::ResourceOf(c.id), c.resource);
    }
    EXPECT_EQ(CMouseCursorManager::ResourceOf(38), 0);
    EXPECT_EQ(CMouseCursorManager::ResourceOf(9), 0);

    m_resources.missing = {113};
    m_resources.loaded.clear();
    EXPECT_FALSE(manager.SetCursor(16));
    // The index has moved to 16 - 10 = 6 although the load failed. The next call tries the
    // resource again, hence two loads.
    EXPECT_EQ(manager.GetCursorIndex(), 6);
    EXPECT_FALSE(manager.SetCursor(16));
    EXPECT_EQ(m_resources.loaded.size(), 2u);
}

TEST_F(MouseCursorManagerTest, HotSpotOfCachedCursorsOnly) {
    CMouseCursorManager manager(m_resources);
    int x = -1;
    int y = -1;
    // Index 0 is id 10, which has no hot spot until SetCursor has loaded it.
    EXPECT_FALSE(manager.GetHotSpot(0, x, y));
    ASSERT_TRUE(manager.SetCursor(10));
    ASSERT_TRUE(manager.GetHotSpot(0, x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 5);
}

// One show undoes two hides, because the manager drives the count across zero instead of nesting
// the calls.
TEST_F(MouseCursorManagerTest, ShowCountIsDrivenToTheWantedSide) {
    CMouseCursorManager manager(m_resources);
    manager.SetCursor(10);
    manager.SetVisible(false);
    manager.SetVisible(false);
    EXPECT_LT(ShowCount(), 0);
    EXPECT_EQ(Win32::GetCursor(), nullptr);
    manager.SetVisible(true);
    EXPECT_GE(ShowCount(), 0);
    EXPECT_TRUE(manager.IsVisible());
    EXPECT_NE(Win32::GetCursor(), nullptr);
}

// In mode 1 SetCursor and SetVisible still answer true and the index is recorded, but the arrow
// and the show count stay as they were. Returning to mode 0 applies the cursor chosen meanwhile.
TEST_F(MouseCursorManagerTest, DisplayModeOneLeavesTheSystemCursorAlone) {
    CMouseCursorManager manager(m_resources);
    manager.SetVisible(true);
    manager.SetCursor(1);
    manager.SetDisplayMode(1);
    EXPECT_EQ(manager.GetDisplayMode(), 1);
    EXPECT_LT(ShowCount(), 0);
    const int hidden = ShowCount();

    ASSERT_TRUE(manager.SetCursor(10));
    EXPECT_EQ(manager.GetCursorIndex(), 0);
    EXPECT_EQ(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_ARROW));
    EXPECT_TRUE(manager.SetVisible(false));
    EXPECT_TRUE(manager.SetVisible(true));
    EXPECT_EQ(ShowCount(), hidden);

    // Back to mode 0: the cursor shows again, as the visible flag says.
    manager.SetDisplayMode(0);
    EXPECT_GE(ShowCount(), 0);
    EXPECT_NE(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_ARROW));
}

TEST_F(MouseCursorManagerTest, UpdateCursorAppliesFlagAndCursorAgain) {
    CMouseCursorManager manager(m_resources);
    ASSERT_TRUE(manager.SetCursor(2));
    // Stands in for other code changing the system cursor behind the manager's back.
    Win32::SetCursor(nullptr);
    EXPECT_TRUE(manager.UpdateCursor());
    EXPECT_EQ(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_WAIT));
    m_resources.missing = {112};
    manager.SetCursor(10);
    // Id 10 needs resource 112, so applying it again fails as well.
    EXPECT_FALSE(manager.UpdateCursor());
}

TEST_F(MouseCursorManagerTest, DestroySelectsTheArrowAndClearsTheGlobal) {
    Framework::CreateCursorManager(m_resources);
    ASSERT_NE(g_MouseCursorManager, nullptr);
    CMouseCursorManager* first = g_MouseCursorManager;
    // A second create keeps the existing manager, so pointers to it stay valid.
    Framework::CreateCursorManager(m_resources);
    EXPECT_EQ(g_MouseCursorManager, first);
    g_MouseCursorManager->SetCursor(10);
    Framework::DestroyCursorManager();
    EXPECT_EQ(g_MouseCursorManager, nullptr);
    EXPECT_EQ(Win32::GetCursor(), Win32::LoadCursor(Win32::IDC_ARROW));
    // Runs with the global already null, so destroying twice has to be harmless.
    Framework::DestroyCursorManager();
}

}  // namespace
