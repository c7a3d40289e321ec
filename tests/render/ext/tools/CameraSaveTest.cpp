// "Camera.bin": the camera handler's state in a saved game's folder.
#include "render/ext/tools/RwCameraHandler.h"
#include "core/BinarySerializer.h"
#include "core/FieldTable.h"
#include "core/FileStream.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ERwTools::CRwCameraHandler;
using ERwTools::SCameraHandlerState;

// The saved members the tests look at.
void ExpectSameSavedState(const SCameraHandlerState& a, const SCameraHandlerState& b) {
    // Floats are compared exactly, since the binary file has to give back the same value and not a
    // rounded one.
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
    // The groups are paired by index, so the number in a failure message tells which one differs:
    // 0 scroll, 1 zoom angle, 2 zoom distance, 3 rotation.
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
    for (int list = 0; list < ERwTools::CCameraFlight::ListCount; ++list)
        EXPECT_EQ(a.Flight.Keys(list), b.Flight.Keys(list)) << list;
}

// A flight with keys in every list, two in the look-at lists.
void Fly(CRwCameraHandler& handler) {
    // Gives every list a key at 0 s with the camera's present value; the two calls after it add
    // the end keys.
    handler.InitCameraFlight();
    // The end time 1.25 is also what the FlightKeyNotANumber case looks for in the file's bytes.
    // Change it here and that case no longer finds its key.
    handler.FlyToLookAt(0, 1250.0f, 1750.0f, 1.25f);
    handler.RotFlight(0, 15.0f, 0.5f);
}

// A handler moved away from every initial value the test looks at.
void MoveAway(CRwCameraHandler& handler) {
    handler.ScrollGameTimeSynced(5, 10.0f, 20.0f);  // jumps there
    // A second sample after the jump leaves the group with different last and target values, so a
    // load that swaps or drops one of them shows up.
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
    Fly(handler);
    // Neither 0, the mode after Reset, nor 1, the flight mode, so a mode that was not loaded is
    // noticed.
    handler.SetControlMode(2);
}

class CameraSave : public testing::Test {
protected:
    // Returns a string by value. The tests call c_str() on it inside the same statement, which is
    // as long as the temporary lives.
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
    // Set before loading: a callback can't be stored in the file, so Load has to leave the one in
    // place alone.
    loaded.SetLookAtClampCallback([&clampCalls](float*, float*) { ++clampCalls; });
    ASSERT_TRUE(loaded.Load(Folder().c_str()));
    ExpectSameSavedState(loaded.GetState(), saved.GetState());
    // Fixed numbers beside the comparison, so that two handlers that both stayed at their initial
    // values can't pass.
    EXPECT_EQ(loaded.GetState().CameraInfo.LookAtX, 3000.0f);
    EXPECT_EQ(loaded.GetState().ControlMode, 2);
    EXPECT_EQ(loaded.GetState().Flight.Keys(ERwTools::CCameraFlight::LookAtX).size(), 2u);

    loaded.ScrollSetLookAt(1.0f, 2.0f, false);
    // The counter has run since before Load, so exactly 1 also means that loading itself made no
    // clamp call.
    EXPECT_EQ(clampCalls, 1);
}

TEST_F(CameraSave, AFolderWithoutTheFileGivesFalseAndChangesNothing) {
    CRwCameraHandler handler;
    MoveAway(handler);
    // Has to be a copy: a reference to the handler's state would change along with it and the
    // comparison would prove nothing.
    const SCameraHandlerState before = handler.GetState();
    // The temporary folder is there but holds no "Camera.bin".
    EXPECT_FALSE(handler.Load(Folder().c_str()));
    EXPECT_FALSE(handler.Load(nullptr));
    ExpectSameSavedState(handler.GetState(), before);
}

TEST_F(CameraSave, SavingIntoAMissingFolderGivesFalse) {
    CRwCameraHandler handler;
    // Save doesn't create the folder it is given.
    EXPECT_FALSE(handler.Save((Folder() + "/absent").c_str()));
    EXPECT_FALSE(handler.Save(nullptr));
}

// Damaged files: the handler stays as it was.
struct SDamage {
    const char* name;
    // Changes the bytes of a good file.
    void (*change)(std::string& bytes);
};

// The base is already a test fixture, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class DamagedCameraFile : public CameraSave, public testing::WithParamInterface<SDamage> {};

TEST_P(DamagedCameraFile, GivesFalseAndLeavesTheHandlerUnchanged) {
    std::string bytes;
    {
        CRwCameraHandler writer;
        // The written look-at differs from the one MoveAway sets, so a load that took over some
        // members before it failed would be seen below.
        writer.ScrollSetLookAt(-5.0f, -6.0f, false);
        Fly(writer);
        ASSERT_TRUE(writer.Save(Folder().c_str()));
        bytes = QNTest::ReadFile(File());
    }
    ASSERT_FALSE(bytes.empty());
    GetParam().change(bytes);
    // Overwrites the good file under the same name, which is the one Load opens.
    folder.WriteFile("Camera.bin", bytes);

    CRwCameraHandler handler;
    MoveAway(handler);
    const SCameraHandlerState before = handler.GetState();
    EXPECT_FALSE(handler.Load(Folder().c_str()));
    ExpectSameSavedState(handler.GetState(), before);
}

// Replaces the stored value of a double member by the given one.
void SetDouble(std::string& bytes, double from, double to) {
    // The value is found by its eight bytes in memory, and the first match is the one replaced.
    // The value must therefore not occur earlier in the file with another meaning.
    char pattern[8];
    std::memcpy(pattern, &from, 8);
    const size_t at = bytes.find(std::string(pattern, 8));
    // A failed ASSERT leaves this function and not the test, which then goes on with undamaged
    // bytes and fails at its Load check.
    ASSERT_NE(at, std::string::npos);
    std::memcpy(&bytes[at], &to, 8);
}

// The two truncations differ in depth: one loses half the file, the other just its last 7 bytes,
// so that the members before them are still whole. The turn duration cases rely on 0.1 being
// stored as a double, and replace it by a zero and an infinite duration.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedCameraFile,
    testing::Values(SDamage{"Truncated", [](std::string& b) { b.resize(b.size() / 2); }},
                    SDamage{"FlightKeyNotANumber",
                            [](std::string& b) {
                                const float from = 1.25f;  // the look-at keys' end time
                                const float to = NAN;
                                // Just the first match is changed, so one bad key among good ones
                                // has to be enough to refuse the whole file.
                                const size_t at = b.find(std::string(reinterpret_cast<const char*>(&from), 4));
                                ASSERT_NE(at, std::string::npos);
                                std::memcpy(&b[at], &to, 4);
                            }},
                    SDamage{"CutInTheFlight", [](std::string& b) { b.resize(b.size() - 7); }},
                    SDamage{"Empty", [](std::string& b) { b.clear(); }},
                    SDamage{"Foreign", [](std::string& b) { b = "<xml>not a camera</xml>"; }},
                    SDamage{"ZeroTurnDuration", [](std::string& b) { SetDouble(b, 0.1, 0.0); }},
                    SDamage{"EndlessTurnDuration", [](std::string& b) { SetDouble(b, 0.1, INFINITY); }}),
    [](const testing::TestParamInfo<SDamage>& info) { return std::string(info.param.name); });

// Replaces every stored float `from` by `to`; answers how many there were.
size_t SetFloats(std::string& bytes, float from, float to) {
    char pattern[4];
    std::memcpy(pattern, &from, 4);
    size_t count = 0;
    // The search goes on behind the four bytes just written, so a replaced value isn't visited
    // again and the loop ends even when both values are equal. The count rises after each
    // replacement.
    for (size_t at = bytes.find(std::string(pattern, 4)); at != std::string::npos;
         at = bytes.find(std::string(pattern, 4), at + 4), ++count)
        std::memcpy(&bytes[at], &to, 4);
    // The count lets the caller check that just the expected places were hit and no other bytes
    // happened to match.
    return count;
}

TEST_F(CameraSave, OfTwoFlightKeysWithOneTimeTheFirstIsLoaded) {
    CRwCameraHandler writer;
    writer.InitCameraFlight();  // keys at 0 s
    // 1.75 is used as an end time and nowhere else: one angle key here and the x and y keys of the
    // next call make the three replacements expected below.
    writer.RotFlight(0, 33.0f, 1.75f);
    writer.FlyToLookAt(0, 44.0f, 55.0f, 1.75f);
    ASSERT_TRUE(writer.Save(Folder().c_str()));
    std::string bytes = QNTest::ReadFile(File());
    // Every key at 1.75 s moves to 0 s, behind the key already there.
    ASSERT_EQ(SetFloats(bytes, 1.75f, 0.0f), 3u);
    folder.WriteFile("Camera.bin", bytes);

    CRwCameraHandler handler;
    ASSERT_TRUE(handler.Load(Folder().c_str()));
    const ERwTools::CCameraFlight& flight = handler.GetState().Flight;
    using Keys = std::map<float, float>;
    // The keys from InitCameraFlight win: the angle is the writer's own and not 33, and the
    // look-at x is 0 and not 44.
    EXPECT_EQ(flight.Keys(ERwTools::CCameraFlight::Angle), (Keys{{0.0f, writer.RotGetAngle()}}));
    EXPECT_EQ(flight.Keys(ERwTools::CCameraFlight::LookAtX), (Keys{{0.0f, 0.0f}}));
}

TEST_F(CameraSave, AFileWithoutAFlightLoadsWithNone) {
    // "Camera.bin" as written before flights were saved.
    std::vector<QN::CFieldInfo> table;
    // The table carries no length; its end is a marker row, which the copy has to get as well.
    for (const QN::CFieldInfo* row = CRwCameraHandler::GetSaveTable(); !row->IsEnd(); ++row) {
        if (std::string(row->name) != "Flight")
            table.push_back(*row);
    }
    // Passed on as a bare pointer, the table can be ended by nothing but this row.
    table.push_back(QN::CFieldInfo::End());
    CRwCameraHandler writer;
    writer.ScrollSetLookAt(3000.0f, 4000.0f, false);
    {
        // The block ends the life of the serializer and the stream before Load opens the same
        // file.
        QN::CFileStream stream;
        stream.Open(File().string().c_str(), QN::OpenMode::WriteNew);
        QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
            QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
        serializer->SerializeStruct(&stream, &writer.GetState(), table.data(), 0);
    }

    CRwCameraHandler handler;
    // The handler gets a flight first, so an empty one afterwards shows that Load cleared it and
    // not that there was none.
    Fly(handler);
    ASSERT_TRUE(handler.Load(Folder().c_str()));
    EXPECT_EQ(handler.GetState().CameraInfo.LookAtX, 3000.0f);
    EXPECT_TRUE(handler.GetState().Flight.IsEmpty());
}

TEST_F(CameraSave, FilesCutInsideAFlightKeyStillLetAGoodFileLoad) {
    CRwCameraHandler writer;
    Fly(writer);
    ASSERT_TRUE(writer.Save(Folder().c_str()));
    const std::string good = QNTest::ReadFile(File());
    // One handler serves all the loads: anything a failed load kept in use would add up and make
    // the good file at the end fail.
    CRwCameraHandler handler;
    // More cuts than the reader has scratch keys.
    for (size_t cut = 1; cut <= 20; ++cut) {
        // Drops 5 to 24 bytes from the end, so the cut falls at a different place each time.
        folder.WriteFile("Camera.bin", good.substr(0, good.size() - 4 - cut));
        EXPECT_FALSE(handler.Load(Folder().c_str())) << cut;
    }
    folder.WriteFile("Camera.bin", good);
    ASSERT_TRUE(handler.Load(Folder().c_str()));
    EXPECT_EQ(handler.GetState().Flight.Keys(ERwTools::CCameraFlight::LookAtX),
              writer.GetState().Flight.Keys(ERwTools::CCameraFlight::LookAtX));
}

}  // namespace
