// The camera settings: a starting configuration kept as XML and handed to a
// camera's settings side.
#include "render/ext/tools/CameraSettings.h"

#include "core/ClassFactory.h"
#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ERwTools::CCameraSettings;

// Records the calls it gets, in order.
class CSettingsRecorder : public ERwTools::ICameraSettings {
public:
    void SetAngle(int32_t degrees) override { Add("SetAngle " + std::to_string(degrees)); }
    // std::to_string writes a float with six decimals, so 60 is noted as "SetFOV 60.000000"; the
    // expected calls are spelled that way.
    void SetFOV(float degrees) override { Add("SetFOV " + std::to_string(degrees)); }
    void SetDefaultPosition(float x, float y, float z) override {
        Add("SetDefaultPosition " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void SetRotationLimit(int32_t degrees) override { Add("SetRotationLimit " + std::to_string(degrees)); }
    void SetScrollingDirection(bool on) override { Add(std::string("SetScrollingDirection ") + (on ? "1" : "0")); }
    void SetUpLimits(float low, float high) override {
        Add("SetUpLimits " + std::to_string(low) + " " + std::to_string(high));
    }
    // Noted although no test expects it: a call made by Apply would appear in the list and break
    // the comparison.
    void ApplyFOV() override { Add("ApplyFOV"); }

    std::vector<std::string> calls;

private:
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

TEST(CameraSettings, ApplyWritesToTheStoredTargetInOrder) {
    CCameraSettings settings;
    // The check is simply that this returns without a target to write to.
    settings.Apply(nullptr);  // no target yet: nothing to do

    CSettingsRecorder target;
    // The settings keep this pointer for later calls with null, so the target has to live as long
    // as they may be applied.
    settings.Apply(&target);
    // The initial values in the order they are written. The comparison covers order and number, so
    // an additional call fails too.
    const std::vector<std::string> once = {
        "SetAngle 0",
        "SetFOV 60.000000",
        "SetDefaultPosition 0.000000 -700.000000 1000.000000",
        "SetRotationLimit 60",
        "SetScrollingDirection 1",
        "SetUpLimits 0.000000 10000.000000",
    };
    EXPECT_EQ(target.calls, once);
    settings.Values().Angle = 30;
    // Null now stands for the target stored before, which receives the full set again.
    settings.Apply(nullptr);
    // Two rounds of six calls; index 6 is the first of the second round. ASSERT stops the test
    // before a short list would be read past its end.
    ASSERT_EQ(target.calls.size(), 12u);
    EXPECT_EQ(target.calls[6], "SetAngle 30");
}

TEST(CameraSettings, AFreshObjectSavesItsInitialValues) {
    QNTest::TempDir folder;
    const std::string path = (folder.Path() / "Camera.xml").string();
    CCameraSettings settings;
    ASSERT_TRUE(settings.Save(path.c_str()));
    const std::string text = QNTest::ReadFile(path);
    // Floats are written with an exponent and six decimals, 60 as 6.000000e+01, integers plainly
    // and the flag as a word. The position's tag is spelled like the member. Each piece is looked
    // for by itself, so the order of the elements isn't checked.
    for (const char* expected : {"<CCameraSettings>", "<Angle>0</Angle>", "<FOV>6.000000e+01</FOV>",
                                 "<DeafultPosition>", "<x>0.000000e+00</x>", "<y>-7.000000e+02</y>",
                                 "<z>1.000000e+03</z>", "<RotationLimit>60</RotationLimit>",
                                 "<ScrollingDirection>true</ScrollingDirection>",
                                 "<UpLowLimit>0.000000e+00</UpLowLimit>", "<UpHighLimit>1.000000e+04</UpHighLimit>"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    CCameraSettings loaded;
    // Moves two values off their initial state first; otherwise a Load that did nothing would
    // pass.
    loaded.Values().Angle = 5;
    loaded.Values().ScrollingDirection = false;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(loaded.Values().Angle, 0);
    EXPECT_TRUE(loaded.Values().ScrollingDirection);
}

TEST(CameraSettings, ChangedValuesReadBack) {
    QNTest::TempDir folder;
    const std::string path = (folder.Path() / "Camera.xml").string();
    CCameraSettings settings;
    // Every value differs from its initial one, so a member left out of the file shows up in those
    // checked. They have few digits, so six decimals carry them exactly and EXPECT_EQ works on the
    // floats.
    settings.Values() = {35, 50.5f, {10.0f, -800.0f, 1500.0f}, 90, false, 200.0f, 6000.0f};
    ASSERT_TRUE(settings.Save(path.c_str()));
    CCameraSettings loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    const CCameraSettings::SValues& v = loaded.Values();
    EXPECT_EQ(v.Angle, 35);
    EXPECT_EQ(v.FOV, 50.5f);
    EXPECT_EQ(v.DeafultPosition.y, -800.0f);
    EXPECT_EQ(v.DeafultPosition.z, 1500.0f);
    EXPECT_EQ(v.RotationLimit, 90);
    EXPECT_FALSE(v.ScrollingDirection);
    EXPECT_EQ(v.UpHighLimit, 6000.0f);
}

struct SBadFile {
    const char* name;
    const char* text;  // null: no file
};

class BadSettingsFile : public testing::TestWithParam<SBadFile> {};

TEST_P(BadSettingsFile, GivesFalseAndKeepsTheValues) {
    QNTest::TempDir folder;
    const std::string path = (folder.Path() / "Camera.xml").string();
    // The Missing case leaves the folder empty.
    if (GetParam().text)
        folder.WriteFile("Camera.xml", GetParam().text);
    CCameraSettings settings;
    // 12 is neither the initial 0 nor the 40 in the files, so both a reset and a partly applied
    // file would be noticed.
    settings.Values().Angle = 12;
    EXPECT_FALSE(settings.Load(path.c_str()));
    EXPECT_EQ(settings.Values().Angle, 12);
    EXPECT_EQ(settings.Values().FOV, 60.0f);
}

// Several files hold a good Angle of 40 ahead of the fault, which must not reach the settings.
// 1e39 is beyond a float's largest value, about 3.4e38, but fits a double; -1e400 fits neither.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsFile,
    testing::Values(SBadFile{"Missing", nullptr},
                    SBadFile{"Truncated", "<?xml version=\"1.0\"?>\n<CCameraSettings>\n<Angle>40</Angle>\n<FOV>5"},
                    SBadFile{"NotXml", "Angle = 40"},
                    SBadFile{"FOVBeyondAFloat", "<CCameraSettings><Angle>40</Angle><FOV>1e39</FOV></CCameraSettings>"},
                    SBadFile{"EndlessHeight",
                             "<CCameraSettings><Angle>40</Angle><UpHighLimit>-1e400</UpHighLimit></CCameraSettings>"}),
    [](const testing::TestParamInfo<SBadFile>& info) { return std::string(info.param.name); });

TEST(CameraSettings, NullPathsGiveFalse) {
    CCameraSettings settings;
    EXPECT_FALSE(settings.Load(nullptr));
    EXPECT_FALSE(settings.Save(nullptr));
}

TEST(CameraSettings, ItsRuntimeClassMakesOneInstanceAndForgetsItWhenDestroyed) {
    // Makes the class known to the factory, so it has to exist before the first CreateObject and
    // stay alive through the test.
    EToolsManager::CToolRuntimeClass<CCameraSettings> runtime(nullptr, CCameraSettings::GetFieldTable());
    QN::IObject* first = QN::GetClassFactory()->CreateObject(CCameraSettings::ClassId);
    ASSERT_NE(first, nullptr);
    // A second request hands out the same object instead of making another.
    EXPECT_EQ(QN::GetClassFactory()->CreateObject(CCameraSettings::ClassId), first);
    EXPECT_EQ(QN::GetClassFactory()->GetMemberDescription(CCameraSettings::ClassId), CCameraSettings::GetFieldTable());
    EXPECT_NE(first->CastToIdentifier(ERwTools::SetSettingsId), nullptr);
    EXPECT_NE(first->CastToIdentifier(ERwTools::LoadSaveId), nullptr);
    EXPECT_EQ(first->CastToIdentifier(EToolsManager::RuntimeClassId), runtime.Get());
    // An id the class doesn't know gives null and not the object itself.
    EXPECT_EQ(first->CastToIdentifier(0x12345678), nullptr);
    // Marks the first object, so that the check at the end can tell it from a new one.
    QN::CastByClassId<CCameraSettings>(first)->Values().Angle = 20;
    delete first;
    QN::IObject* fresh = QN::GetClassFactory()->CreateObject(CCameraSettings::ClassId);
    ASSERT_NE(fresh, nullptr);
    // The value is checked and not the pointer, since a new object may well be placed at the
    // address just freed.
    EXPECT_EQ(QN::CastByClassId<CCameraSettings>(fresh)->Values().Angle, 0);
}

}  // namespace
