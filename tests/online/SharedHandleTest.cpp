/*
 * Checks that a counted object is destroyed exactly once, when its last handle lets go, through
 * copies, moves, explicit releases and map entries. Destructor runs are counted in an int local to
 * the test, which the object holds by reference and which must therefore outlive the handles.
 */
#include "online/SharedHandle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class Counted : public clSharedObject {
public:
    explicit Counted(int& destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST(SharedHandle, TheLastReleaseDestroysTheObject) {
    int destroyed = 0;
    clSharedHandle<Counted> first(new Counted(destroyed));
    EXPECT_EQ(first->UseCount(), 1u);
    clSharedHandle<Counted> second = first;
    EXPECT_EQ(first->UseCount(), 2u);
    clSharedHandle<Counted> moved = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(first->UseCount(), 2u);
    first.Release();
    EXPECT_FALSE(first);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(moved->UseCount(), 1u);
    first.Release();  // a cleared handle releases nothing
    moved = clSharedHandle<Counted>();
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedHandle, EntriesOfContainersReleaseTheirHandles) {
    int destroyed = 0;
    {
        ExtAlloc::map<int, clSharedHandle<Counted>> map;
        clSharedHandle<Counted> handle(new Counted(destroyed));
        map[1] = handle;
        map[2] = handle;
        // The local handle and two entries make 3. After the erase and the release, the entry for
        // key 2 is the sole owner, so the map's end destroys the object.
        EXPECT_EQ(handle->UseCount(), 3u);
        map.erase(1);
        EXPECT_EQ(handle->UseCount(), 2u);
        handle.Release();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
