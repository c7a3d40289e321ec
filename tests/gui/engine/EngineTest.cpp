/*
 * Tests the life of the engine singleton and its work with a loaded project. Create sets the data
 * path and language and makes the managers; Destroy takes them all down again. Because a second
 * Create leaves an existing engine as it is, each test must end with Destroy or the next would run
 * with old settings. The project tests load their XML from files held in memory and compare what
 * the test widget writes to the shared journal and what the renderer double records.
 */
#include "GuiDoubles.h"
#include "MemoryMount.h"
#include "ProjectXml.h"
#include "WidgetFixture.h"

#include "gui/engine/Engine.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/WidgetGroupManager.h"
#include "gui/engine/WidgetManager.h"

#include <gtest/gtest.h>

namespace {

using EGUIX::CEngine;
using Lines = std::vector<std::string>;

// Both paths are C strings because a null pointer is one of the inputs.
struct PathCase {
    const char* given;
    const char* stored;
};

class EngineDataPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(EngineDataPathTest, EndsInABackslash) {
    CEngine::Create(nullptr, nullptr, GetParam().given, "de");
    EXPECT_EQ(CEngine::GetInstance()->GetDataPath(), GetParam().stored);
    CEngine::Destroy();
}

// A missing backslash is added and an existing one is not doubled. Empty and null both stay empty,
// since a lone backslash would mean the root of the drive.
INSTANTIATE_TEST_SUITE_P(Rows, EngineDataPathTest,
                         testing::Values(PathCase{"Data", "Data\\"}, PathCase{"Data\\", "Data\\"},
                                         PathCase{"", ""}, PathCase{nullptr, ""},
                                         PathCase{"C:\\Game", "C:\\Game\\"}));

TEST(GuiEngine, CreateMakesTheManagersAndDestroyTearsThemDown) {
    // A null language falls back to "en".
    CEngine::Create(nullptr, nullptr, "Data", nullptr);
    EXPECT_EQ(CEngine::GetInstance()->GetLanguage(), "en");
    EXPECT_NE(EGUIX::CWidgetManager::GetInstance(), nullptr);
    EXPECT_NE(EGUIX::CWidgetGroupManager::GetInstance(), nullptr);
    EXPECT_NE(EGUIX::CEventManager::GetInstance(), nullptr);
    CEngine* first = CEngine::GetInstance();
    // The second call is ignored as a whole: same object, and still the first path.
    CEngine::Create(nullptr, nullptr, "Other", "de");
    EXPECT_EQ(CEngine::GetInstance(), first);
    EXPECT_EQ(first->GetDataPath(), "Data\\");
    CEngine::Destroy();
    EXPECT_EQ(CEngine::GetInstance(), nullptr);
    EXPECT_EQ(EGUIX::CWidgetManager::GetInstance(), nullptr);
    EXPECT_EQ(EGUIX::CWidgetGroupManager::GetInstance(), nullptr);
    EXPECT_EQ(EGUIX::CEventManager::GetInstance(), nullptr);
    CEngine::Destroy();  // a second time does nothing
}

class GuiEngineWithProject : public testing::Test {
protected:
    // Prepares the file but leaves loading to the tests, since one of them needs an engine without
    // a project.
    GuiEngineWithProject() {
        CEngine::Create(nullptr, nullptr, "Data", "en");
        m_files.files["Data\\Menu\\Projects\\MainMenu.xml"] = GuiTest::Project(
            {GuiTest::Widget("EGUIX::CContainerWidget", "Screen", GuiTest::Rect(0, 0, 1024, 768),
                             {GuiTest::Widget("GuiTest::CTestWidget", "Clock", GuiTest::Rect(0, 0, 10, 10))})});
        // The journal is shared between tests, so earlier entries must go.
        GuiTest::Journal().clear();
    }
    ~GuiEngineWithProject() override { CEngine::Destroy(); }

    // Members are destroyed after the destructor's body, so the files outlive the engine.
    GuiTest::CMemoryFiles m_files;
};

TEST_F(GuiEngineWithProject, WithoutRendererRenderAndUpdateAnswerFalse) {
    ASSERT_TRUE(CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false));
    EXPECT_FALSE(CEngine::GetInstance()->Render());
    EXPECT_FALSE(CEngine::GetInstance()->Update(1.5f));
    // Without a renderer even the time event is held back from the widgets.
    EXPECT_TRUE(GuiTest::Journal().empty());
}

TEST_F(GuiEngineWithProject, UpdateSendsTheTimeToTheCurrentRoot) {
    ASSERT_TRUE(CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false));
    // Constructing the renderer is enough to make it the current one; nothing hands it to the
    // engine.
    GuiTest::CRecordingRenderer renderer;
    EXPECT_TRUE(CEngine::GetInstance()->Update(1.5f));
    // The journal holds the widget's name and the event's number. The container "Screen" leaves no
    // entry.
    EXPECT_EQ(GuiTest::Journal(), (Lines{"Clock 50003"}));
}

TEST_F(GuiEngineWithProject, RenderDrawsTheProjectInsideTheFrame) {
    ASSERT_TRUE(CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false));
    GuiTest::CRecordingRenderer renderer;
    EXPECT_TRUE(CEngine::GetInstance()->Render());
    EXPECT_EQ(renderer.calls, (Lines{"BeginFrame", "EndFrame"}));
    EXPECT_EQ(GuiTest::Journal(), (Lines{"draw Clock"}));
}

TEST_F(GuiEngineWithProject, HandleInputEventWithoutProjectAnswersFalse) {
    const QN::CKeyEvent key(QN::EventKeyDown, 'A');
    EXPECT_FALSE(CEngine::GetInstance()->HandleInputEvent(key));
}

TEST_F(GuiEngineWithProject, DestroyWithAProjectUnregistersItsWidgetsFirst) {
    ASSERT_TRUE(CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false));
    EXPECT_TRUE(CEngine::GetInstance()->DeleteCurrentProject());
    EXPECT_EQ(CEngine::GetInstance()->GetCurrentProject(), nullptr);
    // Id 0 means that no widget has this name. The second load then shows that the same names can
    // be registered again.
    EXPECT_EQ(EGUIX::CWidgetManager::GetInstance()->GetWidgetID("Clock"), 0u);
    ASSERT_TRUE(CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false));
}

}  // namespace
