/*
 * Checks that cutscenes come out right from XML text to a CCutsceneMap and survive being saved and
 * read again. The tests write a names file and one file per cutscene below a temporary Maps/Test
 * folder, then Load reads the folder through a directory file system into a new map. CameraTrack
 * and CutsceneFile make the XML; the element name around the keys is a parameter so that a test
 * can spell it in two ways. Files have to be written before Load, which keeps nothing between
 * calls.
 */
#include "../ScriptTestSupport.h"

#include "core/DirectoryFileSystem.h"
#include "script/cutscene/CutsceneFiles.h"

#include <filesystem>

namespace {

using namespace ECS;

// A camera track of one flight at `start` with keys at 0 s and 2 s.
std::string CameraTrack(const char* element, const char* keysElement, float start) {
    // `out` is a complete OutTangent element, or nothing to leave that element out of the key.
    auto key = [](float time, float x, const char* out) {
        return "<Element><Time>" + std::to_string(time) + "</Time><Data><Position><x>" + std::to_string(x) +
               "</x><y>1</y><z>2</z></Position><InTangent><x>0</x><y>0</y><z>0</z></InTangent>" + out +
               "</Data></Element>";
    };
    // The key at 2 s is written twice, with x 9 and then x 99, so the loader has to choose one.
    // Just the key at 0 s gets an out tangent.
    return "<" + std::string(element) + "><Flights><Element><Time>" + std::to_string(start) + "</Time><Data><" +
           keysElement + ">" + key(0, 5, "<OutTangent><x>1</x><y>0</y><z>0</z></OutTangent>") + key(2, 9, "") +
           key(2, 99, "") + "</" + keysElement + "></Data></Element></Flights></" + element + ">";
}

std::string CutsceneFile(const char* keysElement) {
    // The look-at flight starts at 1 s, the position flight at 0 s. The script calls stand in
    // reverse time order, Wave at 1 s before Hello at 0 s, so nothing may rely on their order in
    // the file.
    return "<root>" + CameraTrack("CameraPos", keysElement, 0) + CameraTrack("CameraLookAt", keysElement, 1) +
           "<LuaFunctions><Flights><Element><Time>0.5</Time><Data>"
           "<Element><Time>1</Time><FuncName>Wave</FuncName></Element>"
           "<Element><Time>0</Time><FuncName>Hello</FuncName></Element>"
           "</Data></Element></Flights></LuaFunctions></root>";
}

class CutsceneFiles : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) { m_dir.WriteFile("Maps/Test/" + name, text); }
    CCutsceneMap Load() {
        // Write builds its paths with slashes while the folder is asked for with a backslash, so
        // the file system has to find it under either form.
        QN::CDirectoryFileSystem files(m_dir.Path().string().c_str(), {});
        CCutsceneMap cutscenes;
        // An entry from before the load. It shows up in the counts of the tests if LoadCutscenes
        // does not drop old cutscenes.
        cutscenes["Stale"];
        LoadCutscenes(files, "Maps\\Test", cutscenes);
        return cutscenes;
    }

    QNTest::TempDir m_dir;
};

TEST_F(CutsceneFiles, ReadsTracksAndKeepsTheFirstOfEqualTimes) {
    Write("CutsceneNames.xml", "<root><Name>Intro</Name></root>");
    Write("CutScene_Intro.xml", CutsceneFile("Positios"));
    const CCutsceneMap cutscenes = Load();
    ASSERT_EQ(cutscenes.size(), 1u);
    const CCutscene& intro = cutscenes.at("Intro");
    EXPECT_EQ(intro.name, "Intro");
    ASSERT_EQ(intro.cameraPos.size(), 1u);
    const auto& keys = intro.cameraPos.at(0.0f).keys;
    ASSERT_EQ(keys.size(), 2u);
    // Two of the three keys share 2 s, so two entries are left, and x 9 from the first stays over
    // x 99 from the second.
    EXPECT_FLOAT_EQ(keys.at(2.0f).position.x, 9.0f);
    EXPECT_FLOAT_EQ(keys.at(0.0f).outTangent.x, 1.0f);
    // A key without an OutTangent element is marked by a value at or below UnsetTangent. Zero
    // would be a real tangent.
    EXPECT_LE(keys.at(2.0f).outTangent.x, UnsetTangent);
    EXPECT_EQ(intro.cameraLookAt.count(1.0f), 1u);
    const CScriptFlight& calls = intro.script.at(0.5f);
    EXPECT_EQ(calls.at(0.0f), "Hello");
    EXPECT_EQ(calls.at(1.0f), "Wave");
}

// Positios is the spelling that the loader knows. With Position the flight at 0 s is still made,
// but its keys are not found, so the cutscene is kept with an empty key map.
TEST_F(CutsceneFiles, PositionInPlaceOfPositiosLoadsNoKeys) {
    Write("CutsceneNames.xml", "<root><Name>Intro</Name></root>");
    Write("CutScene_Intro.xml", CutsceneFile("Position"));
    const CCutsceneMap cutscenes = Load();
    ASSERT_EQ(cutscenes.count("Intro"), 1u);
    EXPECT_TRUE(cutscenes.at("Intro").cameraPos.at(0.0f).keys.empty());
}

TEST_F(CutsceneFiles, MissingNamesFileLeavesNoCutscenes) {
    EXPECT_TRUE(Load().empty());
}

TEST_F(CutsceneFiles, BadCutscenesAreLeftOutWithALogLine) {
    // Good is the one name expected to load: Missing has no file, the XML of Broken stops halfway,
    // and two names hold a path separator that would lead out of the plain file name.
    Write("CutsceneNames.xml",
          "<root><Name>Missing</Name><Name>Broken</Name><Name>..\\Outside</Name><Name>a/b</Name>"
          "<Name></Name><Name>Good</Name></root>");
    Write("CutScene_Broken.xml", "<root><CameraPos><Flights>");
    Write("CutScene_Good.xml", CutsceneFile("Positios"));
    // The capture has to exist before Load runs, or the log lines would be gone by the time they
    // are searched.
    QNScriptTest::LogCapture log;
    const CCutsceneMap cutscenes = Load();
    ASSERT_EQ(cutscenes.size(), 1u);
    EXPECT_EQ(cutscenes.count("Good"), 1u);
    const std::string text = log.Text();
    for (const char* name : {"CutScene_Missing.xml", "CutScene_Broken.xml", "..\\Outside", "a/b"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}

TEST_F(CutsceneFiles, SavedCutscenesLoadAgain) {
    Write("CutsceneNames.xml", "<root><Name>Intro</Name><Name>Outro</Name></root>");
    Write("CutScene_Intro.xml", CutsceneFile("Positios"));
    Write("CutScene_Outro.xml", "<root/>");
    const CCutsceneMap first = Load();
    ASSERT_EQ(first.size(), 2u);
    // The source files are removed so that the second load can find nothing but what SaveCutscenes
    // wrote. The empty folder is made again beforehand.
    std::filesystem::remove_all(m_dir.Path() / "Maps");
    std::filesystem::create_directories(m_dir.Path() / "Maps" / "Test");
    {
        QN::CDirectoryFileSystem files(m_dir.Path().string().c_str(), {});
        ASSERT_TRUE(SaveCutscenes(files, "Maps\\Test", first));
    }
    const CCutsceneMap second = Load();
    ASSERT_EQ(second.size(), 2u);
    const CCutscene& a = first.at("Intro");
    const CCutscene& b = second.at("Intro");
    EXPECT_FLOAT_EQ(b.cameraPos.at(0.0f).keys.at(2.0f).position.x, a.cameraPos.at(0.0f).keys.at(2.0f).position.x);
    // Unset has to stay unset through a save; written as a number in the normal range it would
    // turn a held key into a curve.
    EXPECT_LE(b.cameraPos.at(0.0f).keys.at(2.0f).outTangent.x, UnsetTangent);
    EXPECT_EQ(b.script, a.script);
    EXPECT_TRUE(second.at("Outro").cameraPos.empty());
}

}  // namespace
