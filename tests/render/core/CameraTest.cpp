/*
 * Tests cameras on an engine that runs over a fake driver: their defaults, the depth values
 * computed by the setters, the frustum and reading from a stream. Setters update depth scale and
 * shift at once, and mark the camera's frame as dirty if it has one. The frustum's planes, corners
 * and box are read after RwFrameSyncDirty has run, so a camera needs a frame and a sync before
 * those fields are checked. Stream tests build the chunk bytes by hand and read them from memory.
 */
#include "render/core/RwCamera.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"

#include "FakeDriver.h"
#include "StandInServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class Camera : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartEngine());
        RenderTest::InstallPluginStreamStandIn();
        // Takes any error left by the start, so that LastError reports what the test itself
        // caused.
        RwError drained;
        RwErrorGet(&drained);
    }
    void TearDown() override {
        // Cameras go first, because they may still refer to the frames destroyed after them.
        for (RwCamera* camera : m_cameras)
            RwCameraDestroy(camera);
        for (RwFrame* frame : m_frames)
            RwFrameDestroy(frame);
        RenderTest::RemoveStandInServices();
    }

    // Registers the camera for TearDown; a failed creation is not registered, so the list holds no
    // null from here.
    RwCamera* Make() {
        RwCamera* camera = RwCameraCreate();
        if (camera)
            m_cameras.push_back(camera);
        return camera;
    }
    // A camera on an identity frame, synchronised.
    RwCamera* MakeOnFrame() {
        RwCamera* camera = Make();
        RwFrame* frame = RwFrameCreate();
        m_frames.push_back(frame);
        RwCameraSetFrame(camera, frame);
        // Leaves the dirty list empty, which the setter test relies on, and the frustum computed,
        // which the sphere and plane tests read.
        RwFrameSyncDirty();
        return camera;
    }
    // Hands over a camera that was not made by Make, such as one read from a stream, so that
    // TearDown destroys it.
    void Keep(RwCamera* camera) { m_cameras.push_back(camera); }

    std::vector<RwCamera*> m_cameras;
    std::vector<RwFrame*> m_frames;
};

uint32_t LastError() {
    RwError error;
    RwErrorGet(&error);
    return uint32_t(error.errorCode);
}

bool DirtyListEmpty() {
    return RwLinkListEmpty(&g_rwEngineInstance->dirtyFrameList);
}

// Writes the low byte first whatever the machine's own order: 0x41424344 becomes 44 43 42 41.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& bytes, float value) {
    uint32_t word;
    // Copies the bits unchanged; 0.5f is written as the word 0x3F000000.
    std::memcpy(&word, &value, sizeof word);
    PutWord(bytes, word);
}

// A header is three words, 12 bytes. The length counts the contents after the header, not the
// header itself.
void PutHeader(std::vector<uint8_t>& bytes, uint32_t type, uint32_t length, uint32_t version = RwLibraryVersion) {
    PutWord(bytes, type);
    PutWord(bytes, length);
    PutWord(bytes, RwChunkVersionWord(version, RwLibraryBuild));
}

// The contents of a camera chunk: the struct chunk (padded with `extra` bytes) and an empty extension.
std::vector<uint8_t> CameraChunkContents(int32_t projection, uint32_t extra = 0,
                                         uint32_t version = RwLibraryVersion) {
    std::vector<uint8_t> bytes;
    // 32 bytes are the seven floats and the projection word; padding is counted in the length, as
    // a longer struct would do.
    PutHeader(bytes, RwChunkStruct, 32 + extra, version);
    // In order: view window (2, 0.5), view offset (0.25, -0.125), near plane 0.5, far plane 50 and
    // fog plane 20.
    for (float value : {2.0f, 0.5f, 0.25f, -0.125f, 0.5f, 50.0f, 20.0f})
        PutFloat(bytes, value);
    PutWord(bytes, uint32_t(projection));
    bytes.insert(bytes.end(), extra, 0xEE);
    PutHeader(bytes, RwChunkExtension, 0);
    return bytes;
}

TEST_F(Camera, ANewCameraHasTheDefaults) {
    RwCamera* camera = Make();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->object.object.type, RwObjectTypeCamera);
    EXPECT_EQ(camera->object.object.parent, nullptr);
    EXPECT_FLOAT_EQ(camera->nearPlane, 0.05f);
    EXPECT_FLOAT_EQ(camera->farPlane, 10.0f);
    EXPECT_FLOAT_EQ(camera->fogPlane, 5.0f);
    EXPECT_FLOAT_EQ(camera->viewWindow.x, 1.0f);
    EXPECT_FLOAT_EQ(camera->viewWindow.y, 1.0f);
    EXPECT_FLOAT_EQ(camera->recipViewWindow.x, 1.0f);
    EXPECT_EQ(camera->projectionType, RwCameraPerspective);
    EXPECT_EQ(camera->frameBuffer, nullptr);
    EXPECT_EQ(camera->zBuffer, nullptr);
}

TEST_F(Camera, ZScaleAndShiftFollowTheClipDistancesAndProjection) {
    RwCamera* camera = Make();
    RwCameraSetNearClipPlane(camera, 1.0f);
    RwCameraSetFarClipPlane(camera, 100.0f);
    // 1/far - 1/near is 0.01 - 1, so the scale is about -1.0099, and the shift below is about
    // 1.01. Scale / z + shift then runs from 0.0001 at the near plane to 0.9999 at the far plane.
    const float scale = 0.9998f / (0.01f - 1.0f);
    EXPECT_NEAR(camera->zScale, scale, 1e-6f);
    EXPECT_NEAR(camera->zShift, (1.0f - 1.01f * scale) * 0.5f, 1e-6f);
    ASSERT_EQ(RwCameraSetProjection(camera, RwCameraParallel), camera);
    // A parallel camera's depth is linear in z, so the divisor is far - near: 0.9998 / 99, about
    // 0.0101.
    EXPECT_NEAR(camera->zScale, 0.9998f / (100.0f - 1.0f), 1e-7f);
}

TEST_F(Camera, AnUnknownProjectionIsRefusedAndChangesNothing) {
    RwCamera* camera = Make();
    // 3 is neither of the two projections; the call answers null and the old projection stays.
    EXPECT_EQ(RwCameraSetProjection(camera, 3), nullptr);
    EXPECT_EQ(LastError(), RwErrBadValue);
    EXPECT_EQ(camera->projectionType, RwCameraPerspective);
}

TEST_F(Camera, SettersMarkTheFrameOnlyWhenThereIsOne) {
    RwCamera* loose = Make();
    const float shift = loose->zShift;
    RwCameraSetNearClipPlane(loose, 0.5f);
    // The depth shift is computed even without a frame; only the marking is left out.
    EXPECT_NE(loose->zShift, shift);
    EXPECT_TRUE(DirtyListEmpty());

    RwCamera* placed = MakeOnFrame();
    ASSERT_TRUE(DirtyListEmpty());
    const RwV2d offset{0.1f, 0.0f};
    RwCameraSetViewOffset(placed, &offset);
    EXPECT_FALSE(DirtyListEmpty());
}

TEST_F(Camera, SphereTestAgainstASidePlane) {
    RwCamera* camera = MakeOnFrame();
    const RwV3d* c = camera->frustumCorners;
    // The middle of the first side face (through near corner 1 and far corners 1 and 2).
    const RwV3d middle{(c[1].x + c[2].x + c[5].x + c[6].x) / 4, (c[1].y + c[2].y + c[5].y + c[6].y) / 4,
                       (c[1].z + c[2].z + c[5].z + c[6].z) / 4};
    // Plane 2 is the first side plane, after the far plane 0 and the near plane 1. Its normal has
    // unit length and points outwards, so 3 * normal puts a sphere of radius 1 clear of the face.
    // The last sphere in the table reaches back only to z = 10.5, beyond the far plane at 10.
    const RwV3d& normal = camera->frustumPlanes[2].plane.normal;
    const struct {
        RwSphere sphere;
        int32_t expected;
    } rows[] = {
        {{middle, 1.0f}, RwFrustumBoundary},
        {{{middle.x + 3 * normal.x, middle.y + 3 * normal.y, middle.z + 3 * normal.z}, 1.0f}, RwFrustumOutside},
        {{{0.0f, 0.0f, 5.0f}, 0.1f}, RwFrustumInside},
        {{{0.0f, 0.0f, 11.5f}, 1.0f}, RwFrustumOutside},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RwCameraFrustumTestSphere(camera, &row.sphere), row.expected)
            << row.sphere.center.x << " " << row.sphere.center.y << " " << row.sphere.center.z;
}

TEST_F(Camera, PlanesPointOutOfTheFrustumAndSelectTheirSigns) {
    RwCamera* camera = MakeOnFrame();
    const RwV3d inside{0.0f, 0.0f, 5.0f};
    for (const RwFrustumPlane& frustum : camera->frustumPlanes) {
        const RwV3d& n = frustum.plane.normal;
        // A point inside lies below every plane's distance, since the normals point out.
        EXPECT_LT(n.x * inside.x + n.y * inside.y + n.z * inside.z, frustum.plane.distance);
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-3f);
        // The flags record the sign of each normal component, and zero counts as positive.
        EXPECT_EQ(frustum.closestX, n.x >= 0.0f);
        EXPECT_EQ(frustum.closestZ, n.z >= 0.0f);
    }
    EXPECT_FLOAT_EQ(camera->frustumPlanes[0].plane.distance, 10.0f);
    // The near plane's normal points along -z, so z = 0.05 gives a distance of -0.05.
    EXPECT_FLOAT_EQ(camera->frustumPlanes[1].plane.distance, -0.05f);
    // With a view window of 1 the half width equals the depth, which is 10 at the far plane.
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.sup.x, 10.0f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.inf.z, 0.05f);
}

TEST_F(Camera, AStreamedParallelCameraSpansItsViewWindowAroundTheAxis) {
    std::vector<uint8_t> bytes = CameraChunkContents(RwCameraParallel);
    RenderTest::MemoryReader reader(bytes);
    RwCamera* camera = RwCameraStreamRead(reader.Stream());
    ASSERT_NE(camera, nullptr);
    Keep(camera);
    EXPECT_EQ(camera->projectionType, RwCameraParallel);
    EXPECT_FLOAT_EQ(camera->recipViewWindow.x, 0.5f);
    EXPECT_FLOAT_EQ(camera->farPlane, 50.0f);
    EXPECT_FLOAT_EQ(camera->fogPlane, 20.0f);
    EXPECT_EQ(RwCameraGetFrame(camera), nullptr);

    RwFrame* frame = RwFrameCreate();
    m_frames.push_back(frame);
    RwCameraSetFrame(camera, frame);
    const RwV2d centred{0.0f, 0.0f};
    // The stream brought an offset of (0.25, -0.125); clearing it makes the box symmetric around
    // the axis.
    RwCameraSetViewOffset(camera, &centred);
    RwFrameSyncDirty();
    // The half width is the view window's 2.0 at all depths. A perspective camera would reach 2 *
    // 50 = 100 at the far plane.
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.sup.x, 2.0f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.inf.x, -2.0f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.sup.y, 0.5f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.inf.y, -0.5f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.inf.z, 0.5f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.sup.z, 50.0f);
}

TEST_F(Camera, ALongerStructChunkKeepsTheStreamInStep) {
    // Eight bytes more than the reader knows. It must skip them and the extension, or the next
    // header would be read from the padding instead of the string chunk that follows.
    std::vector<uint8_t> bytes = CameraChunkContents(RwCameraPerspective, 8);
    PutHeader(bytes, RwChunkString, 4);
    PutWord(bytes, 0x41424344);
    RenderTest::MemoryReader reader(bytes);
    RwCamera* camera = RwCameraStreamRead(reader.Stream());
    ASSERT_NE(camera, nullptr);
    Keep(camera);
    EXPECT_EQ(camera->projectionType, RwCameraPerspective);
    EXPECT_FLOAT_EQ(camera->viewOffset.y, -0.125f);
    uint32_t type = 0;
    uint32_t length = 0;
    ASSERT_TRUE(RwStreamReadChunkHeader(reader.Stream(), &type, &length, nullptr, nullptr));
    EXPECT_EQ(type, RwChunkString);
    EXPECT_EQ(length, 4u);
}

TEST_F(Camera, StreamReadingFailures) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t error;
    };
    std::vector<uint8_t> truncated = CameraChunkContents(RwCameraPerspective);
    // Cuts the struct short: its 12-byte header and 20 of the 32 bytes it announces.
    truncated.resize(12 + 20);
    const Row rows[] = {
        {"old version", CameraChunkContents(RwCameraPerspective, 0, 0x34000), RwErrBadVersion},
        {"short data", truncated, 0},
        {"no extension", [] {
             std::vector<uint8_t> bytes = CameraChunkContents(RwCameraPerspective);
             // Drops the empty extension, which is nothing but a 12-byte header.
             bytes.resize(bytes.size() - 12);
             return bytes;
         }(), 0},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes = row.bytes;
        RenderTest::MemoryReader reader(bytes);
        EXPECT_EQ(RwCameraStreamRead(reader.Stream()), nullptr) << row.name;
        // Read for every row, so an error left by one row is not taken for the next one's. A row
        // with error 0 checks just the null result.
        const uint32_t error = LastError();
        if (row.error) {
            EXPECT_EQ(error, row.error) << row.name;
        }
    }
}

}  // namespace
