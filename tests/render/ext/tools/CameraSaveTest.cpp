// "Camera.bin": the camera handler's state in a saved game's folder.
#include "render/ext/tools/RwCameraHandler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using ERwTools::CRwCameraHandler;
using ERwTools::SCameraHandlerState;

// The saved members the tests look at.
void ExpectSameSavedState(const SCameraHandlerState& a, const SCameraHandlerState& b) {
    EXPECT_EQ(a.CameraInfo.LookAtX, b.CameraInfo.LookAtX);
    EXPECT_EQ(a.CameraInfo.LookAtY, b.CameraInfo.LookAtY);
    EXPECT_EQ(a.CameraInfo.LookAtZ, b.CameraInfo.LookAtZ);
    EXPECT_EQ(a.CameraInfo.Distance, b.CameraInfo.Distance);
    EXPECT_EQ(a.HorizontalAngle, b.HorizontalAngle);
    EXPECT_EQ(a.VerticalAngle, b.VerticalAngle);
    EXPECT_EQ(a.ZoomFactor, b.ZoomFactor);
    EXPECT_EQ(a.ControlMode, b.ControlMode);
    EXPECT_EQ(a.UpdateZMode, b.UpdateZMode);
    EXPECT_EQ(a.GameTurnDuration, b.GameTurnDuration);
    EXPECT_EQ(a.ScrollMouseMode, b.ScrollMouseMode);
    EXPECT_EQ(a.ScrollBorderFlag, b.ScrollBorderFlag);
    EXPECT_EQ(a.EntityIDToFollow, b.EntityIDToFollow);
    const ERwTools::SGameTurnSynced* left[] = {&a.ScrollGTS, &a.ZoomAngleGTS, &a.ZoomDistanceGTS, &a.RotateGTS};
    const ERwTools::SGameTurnSynced* right[] = {&b.ScrollGTS, &b.ZoomAngleGTS, &b.ZoomDistanceGTS, &b.RotateGTS};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(left[i]->LastGameTurn, right[i]->LastGameTurn) << i;
        EXPECT_EQ(left[i]->TargetGameTurn, right[i]->TargetGameTurn) << i;
        EXPECT_EQ(left[i]->Last[0], right[i]->Last[0]) << i;
        EXPECT_EQ(left[i]->Target[0], right[i]->Target[0]) << i;
        EXPECT_EQ(left[i]->Last[1], right[i]->Last[1]) << i;
        EXPECT_EQ(left[i]->Target[1], right[i]->Target[1]) << i;
    }
}

// A handler moved away from every initial value the test looks at.
void MoveAway(CRwCameraHandler& handler) {
    handler.ScrollGameTimeSynced(5, 10.0f, 20.0f);  // jumps there
    handler.ScrollGameTimeSynced(6, 30.0f, 40.0f);
    handler.ScrollSetLookAt(3000.0f, 4000.0f, false);
    handler.ScrollSetLookAtZ(120.0f);
    handler.ZoomSetDistance(1900.0f);
    handler.RotSetAngle(30.0f);
    handler.ZoomSetFactor(0.25f);
    handler.ScrollUpdateZMode(3);
    handler.ScrollMouseSetMode(1);
    handler.ScrollSetBorderFlag(true);
    handler.FollowEntity(77);
    handler.ZoomSetAngleGameTimeSynced(8, 50.0f);
    handler.ZoomSetDistanceGameTimeSynced(9, 2100.0f);
    handler.RotGameTimeSynced(11, -60.0f);
    handler.SetControlMode(2);
}

class CameraSave : public testing::Test {
protected:
    std::string Folder() const { return folder.Path().string(); }
    std::filesystem::path File() const { return folder.Path() / "Camera.bin"; }

    QNTest::TempDir folder;
};

TEST_F(CameraSave, SaveAndLoadRestoreTheStateAndKeepTheCallbacks) {
    CRwCameraHandler saved;
    MoveAway(saved);
    ASSERT_TRUE(saved.Save(Folder().c_str()));
    ASSERT_TRUE(std::filesystem::exists(File()));

    CRwCameraHandler loaded;
    int clampCalls = 0;
    loaded.SetLookAtClampCallback([&clampCalls](float*, float*) { ++clampCalls; });
    ASSERT_TRUE(loaded.Load(Folder().c_str()));
    ExpectSameSavedState(loaded.GetState(), saved.GetState());
    EXPECT_EQ(loaded.GetState().CameraInfo.LookAtX, 3000.0f);
    EXPECT_EQ(loaded.GetState().ControlMode, 2);

    loaded.ScrollSetLookAt(1.0f, 2.0f, false);
    EXPECT_EQ(clampCalls, 1);
}

TEST_F(CameraSave, AFolderWithoutTheFileGivesFalseAndChangesNothing) {
    CRwCameraHandler handler;
    MoveAway(handler);
    const SCameraHandlerState before = handler.GetState();
    EXPECT_FALSE(handler.Load(Folder().c_str()));
    EXPECT_FALSE(handler.Load(nullptr));
    ExpectSameSavedState(handler.GetState(), before);
}

TEST_F(CameraSave, SavingIntoAMissingFolderGivesFalse) {
    CRwCameraHandler handler;
    EXPECT_FALSE(handler.Save((Folder() + "/absent").c_str()));
    EXPECT_FALSE(handler.Save(nullptr));
}

// Damaged files: the handler stays as it was.
struct SDamage {
    const char* name;
    // Changes the bytes of a good file.
    void (*change)(std::string& bytes);
};

class DamagedCameraFile : public CameraSave, public testing::WithParamInterface<SDamage> {};

TEST_P(DamagedCameraFile, GivesFalseAndLeavesTheHandlerUnchanged) {
    std::string bytes;
    {
        CRwCameraHandler writer;
        writer.ScrollSetLookAt(-5.0f, -6.0f, false);
        ASSERT_TRUE(writer.Save(Folder().c_str()));
        bytes = QNTest::ReadFile(File());
    }
    ASSERT_FALSE(bytes.empty());
    GetParam().change(bytes);
    folder.WriteFile("Camera.bin", bytes);

    CRwCameraHandler handler;
    MoveAway(handler);
    const SCameraHandlerState before = handler.GetState();
    EXPECT_FALSE(handler.Load(Folder().c_str()));
    ExpectSameSavedState(handler.GetState(), before);
}

// Replaces the stored value of a double member by the given one.
void SetDouble(std::string& bytes, double from, double to) {
    char pattern[8];
    std::memcpy(pattern, &from, 8);
    const size_t at = bytes.find(std::string(pattern, 8));
    ASSERT_NE(at, std::string::npos);
    std::memcpy(&bytes[at], &to, 8);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedCameraFile,
    testing::Values(SDamage{"Truncated", [](std::string& b) { b.resize(b.size() / 2); }},
                    SDamage{"Empty", [](std::string& b) { b.clear(); }},
                    SDamage{"Foreign", [](std::string& b) { b = "<xml>not a camera</xml>"; }},
                    SDamage{"ZeroTurnDuration", [](std::string& b) { SetDouble(b, 0.1, 0.0); }},
                    SDamage{"EndlessTurnDuration", [](std::string& b) { SetDouble(b, 0.1, INFINITY); }}),
    [](const testing::TestParamInfo<SDamage>& info) { return std::string(info.param.name); });

}  // namespace
