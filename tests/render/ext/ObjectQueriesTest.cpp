/*
 * Checks the lookups that start from a frame, clump or atomic: a user property by its key, the
 * first atomic of a frame, and an animation hierarchy somewhere below a frame. The fixture starts
 * the core engine on a recording Direct3D 9 device before each test and shuts it down after it,
 * because frames and objects can only be made while the engine and its plug-ins run. Each test
 * then builds a small scene by hand, asks its question and destroys what it built. The property
 * cases share one parameterised test.
 */
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/ObjectQueries.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RpHAnimKeys.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/core/RpLightServices.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/userdata/RpUserData.h"
#include "tests/render/EngineShutDown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Handed to the driver in place of the system's own creation function; the version argument is
// ignored.
D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

// The chain stops at the first plug-in that fails to attach and reports failure for the whole set.
RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpObjectModulesAttach() && RpUserDataPluginAttach() && RtAnimInitialize() &&
           RpHAnimPluginAttach();
}

// The engine on the recording device with the model, user-data and hierarchy plug-ins.
class ObjectQueries : public testing::Test {
protected:
    // The driver and the creation function must be set before the engine is initialised, and the
    // window must exist before it is opened. If one of the three start steps fails, the later ones
    // are not tried and the test body is skipped, but TearDown still runs.
    void SetUp() override {
        // A static, so the window class is registered once per process; Win32 refuses a second
        // registration of the same name.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "ObjectQueries";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        // Clears away an engine that an earlier test may have left running.
        QNTest::ShutDownEngine();
        RwD3D9SetDirect3DCreate(CreateRecording);
        RwEngineSetDriver(RwD3D9System, AttachPlugins);
        window = Win32::CreateWindow("ObjectQueries", "Queries", 0, 0, 0, 64, 48);
        RwEngineOpenParams params{window};
        ASSERT_TRUE(RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart());
    }
    // The engine goes first, while its window still exists; only then are the creation function
    // and the driver reset.
    void TearDown() override {
        QNTest::ShutDownEngine();
        RwD3D9SetDirect3DCreate(nullptr);
        RwEngineSetDriver(nullptr, nullptr);
        Win32::DestroyWindow(static_cast<Win32::HWND>(window));
    }

    // Makes a frame with one named string array. Lines may be null, and the caller has to see to
    // the frame's destruction.
    static RwFrame* FrameWith(const char* arrayName, std::vector<const char*> lines) {
        RwFrame* frame = RwFrameCreate();
        RpUserDataListAddStrings(RpUserDataFrameGetList(frame), arrayName, lines.data(), int32_t(lines.size()));
        return frame;
    }

    void* window = nullptr;
};

// One row of the table below: the array put on the frame, the key asked for and the answer
// expected.
struct PropertyCase {
    const char* name;
    const char* arrayName;
    std::vector<const char*> lines;
    const char* key;
    const char* value;  // null: none found
};

class UserPropertyQuery : public ObjectQueries, public testing::WithParamInterface<PropertyCase> {};

// The answer is the rest of the line after the key: "EFFECT=Building" asked for "effect=" drops
// the first 7 characters and leaves "Building". The frame is not destroyed separately, since
// destroying a clump takes its frame along.
TEST_P(UserPropertyQuery, AnswersTheFirstMatchingLine) {
    const PropertyCase& c = GetParam();
    RwFrame* frame = FrameWith(c.arrayName, c.lines);
    RpClump* clump = RpClumpCreate();
    RpClumpSetFrame(clump, frame);
    const char* value = QNRw::GetUserProperty(clump, c.key);
    if (c.value)
        EXPECT_STREQ(value, c.value);
    else
        EXPECT_EQ(value, nullptr);
    RpClumpDestroy(clump);
}

// Letter case is ignored in the key but counts in the array's name. An empty key finds nothing,
// although each line could be said to begin with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserPropertyQuery,
    testing::Values(
        PropertyCase{"KeyCaseIsIgnored", "3dsmax User Properties", {"EFFECT=Building"}, "effect=", "Building"},
        PropertyCase{"ArrayNameCaseCounts", "3DSMAX user properties", {"effect=Building"}, "effect=", nullptr},
        PropertyCase{"FirstOfTwoLines", "3dsmax User Properties", {"blend=1", "effect=A", "effect=B"}, "effect=", "A"},
        PropertyCase{"NullLinesAreSkipped", "3dsmax User Properties", {nullptr, "effect=C"}, "effect=", "C"},
        PropertyCase{"EmptyKeyFindsNothing", "3dsmax User Properties", {"effect=A"}, "", nullptr},
        PropertyCase{"ShorterLineIsNoMatch", "3dsmax User Properties", {"eff"}, "effect=", nullptr}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectQueries, NoObjectOrArrayAnswersNull) {
    EXPECT_EQ(QNRw::FindUserPropertiesArray(static_cast<RwFrame*>(nullptr)), nullptr);
    EXPECT_EQ(QNRw::FindUserProperty(nullptr, "effect="), nullptr);
    RpAtomic* atomic = AtomicCreate();
    EXPECT_EQ(QNRw::GetUserProperty(atomic, "effect="), nullptr);
    RwFrame* frame = FrameWith("3dsmax User Properties", {"effect=Tree"});
    RpAtomicSetFrame(atomic, frame);
    EXPECT_STREQ(QNRw::GetUserProperty(atomic, "Effect="), "Tree");
    EXPECT_EQ(QNRw::FindUserProperty(QNRw::FindUserPropertiesArray(atomic), nullptr), nullptr);
    // Detached first, so that atomic and frame can be destroyed separately.
    RpAtomicSetFrame(atomic, nullptr);
    RpAtomicDestroy(atomic);
    RwFrameDestroy(frame);
}

// With the light in front, taking the first attached object would give the wrong kind; the query
// has to skip it. An empty frame and a null frame both answer null.
TEST_F(ObjectQueries, TheFirstAtomicComesAfterALight) {
    RwFrame* frame = RwFrameCreate();
    EXPECT_EQ(QNRw::GetFirstAtomicOfFrame(frame), nullptr);
    EXPECT_EQ(QNRw::GetFirstAtomicOfFrame(nullptr), nullptr);
    RpAtomic* atomic = AtomicCreate();
    RpLight* light = LightCreate(rpLIGHTPOINT);
    // Attached objects are listed newest first: the light comes before the atomic.
    RpAtomicSetFrame(atomic, frame);
    RwObjectSetFrame(&light->object, frame);
    EXPECT_EQ(QNRw::GetFirstAtomicOfFrame(frame), atomic);
    RwObjectSetFrame(&light->object, nullptr);
    RpAtomicSetFrame(atomic, nullptr);
    LightDestroy(light);
    RpAtomicDestroy(atomic);
    RwFrameDestroy(frame);
}

// The search goes down through the children and does not stop at a hit, so the last hierarchy met
// is the one reported: first the grandchild's, then the one on `later`, which replaces it.
TEST_F(ObjectQueries, AGrandchildsHierarchyIsFoundAndALaterSiblingsOverwritesIt) {
    RwFrame* root = RwFrameCreate();
    RwFrame* first = RwFrameCreate();
    RwFrame* grandchild = RwFrameCreate();
    RwFrame* later = RwFrameCreate();
    // Children are added in front: `first` must end up before `later`.
    RwFrameAddChild(root, later);
    RwFrameAddChild(root, first);
    RwFrameAddChild(first, grandchild);
    const int32_t flags[] = {1};
    const int32_t ids[] = {1};
    RpHAnimHierarchy* deep = RpHAnimHierarchyCreate(1, flags, ids, 0, RpHAnimStdInterpKeySize);
    RpHAnimFrameSetHierarchy(grandchild, deep);
    RpHAnimHierarchy* found = nullptr;
    RwFrameForAllChildren(root, QNRw::FindHierarchyCallBack, &found);
    EXPECT_EQ(found, deep);
    RpHAnimHierarchy* sibling = RpHAnimHierarchyCreate(1, flags, ids, 0, RpHAnimStdInterpKeySize);
    RpHAnimFrameSetHierarchy(later, sibling);
    // Back to null, so the second search starts as the first did.
    found = nullptr;
    RwFrameForAllChildren(root, QNRw::FindHierarchyCallBack, &found);
    EXPECT_EQ(found, sibling);
    // Destroys the root together with all frames below it.
    RwFrameDestroyHierarchy(root);
}

}  // namespace
