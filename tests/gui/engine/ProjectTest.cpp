/*
 * Loads screen projects from XML text held in memory and checks the widget tree, the current root,
 * hit tests, drawing and logged errors. The fixture creates the GUI engine without camera or
 * language; Load puts a text under one fixed path and has the engine read it, and Find reaches the
 * resulting widgets through the widget manager. Drawing is observed through the shared journal,
 * which the test widgets write to, and through a recording renderer. A second, parameterised suite
 * loads the project files of the data folder.
 */
#include "GuiDoubles.h"
#include "LogCapture.h"
#include "MemoryMount.h"
#include "ProjectXml.h"
#include "WidgetFixture.h"

#include "core/MemoryStream.h"
#include "gui/engine/Engine.h"
#include "gui/engine/ProjectWidget.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using EGUIX::CBaseWidget;
using EGUIX::CEngine;
using EGUIX::CProjectWidget;
using EGUIX::CRectangle;
using GuiTest::Project;
using GuiTest::Rect;
using GuiTest::Widget;
using Lines = std::vector<std::string>;

constexpr const char* Path = "Data\\Menu\\Projects\\Test.xml";
constexpr const char* Container = "EGUIX::CContainerWidget";
constexpr const char* Leaf = "GuiTest::CTestWidget";

// The memory files are a member, so they are mounted before the constructor body creates the
// engine and stay until after the destructor body has destroyed it. The journal is shared between
// tests and must be emptied for each one.
class ProjectTest : public testing::Test {
protected:
    ProjectTest() {
        CEngine::Create(nullptr, nullptr, "Data", nullptr);
        GuiTest::Journal().clear();
    }
    ~ProjectTest() override { CEngine::Destroy(); }

    // Every call stores its text under the same path, so a second Load in one test replaces the
    // first file. The false asks for a project that works with its current root alone, not with
    // all roots.
    bool Load(const std::string& text) {
        m_files.files[Path] = text;
        return Engine().LoadProject(Path, false);
    }
    static CEngine& Engine() { return *CEngine::GetInstance(); }
    static CProjectWidget& Current() { return *Engine().GetCurrentProject(); }
    // Goes from name to ID to widget. The tests rely on null for a name that is not registered.
    static CBaseWidget* Find(const char* name) {
        auto* manager = EGUIX::CWidgetManager::GetInstance();
        return manager->GetWidget(manager->GetWidgetID(name));
    }

    GuiTest::CMemoryFiles m_files;
};

// "First" is written as hidden, yet it becomes current by being the first child and must then be
// shown, or the screen would stay blank.
TEST_F(ProjectTest, WithoutCurrentRootWidgetTheFirstChildShows) {
    ASSERT_TRUE(Load(Project({Widget(Container, "First", Rect(0, 0, 1024, 768) + "<IsShown>false</IsShown>"),
                              Widget(Container, "Second", Rect(0, 0, 1024, 768))})));
    ASSERT_NE(Current().GetCurrentRootWidget(), nullptr);
    EXPECT_EQ(Current().GetCurrentRootWidget(), Find("First"));
    EXPECT_TRUE(Find("First")->IsShown());
}

// The counterpart of the test above: once the file names "Second", nothing turns "First" visible,
// so its IsShown of false survives the load.
TEST_F(ProjectTest, ANamedRootIsCurrentAndTheOthersKeepTheirFlags) {
    ASSERT_TRUE(Load(Project({Widget(Container, "First", Rect(0, 0, 1024, 768) + "<IsShown>false</IsShown>"),
                              Widget(Container, "Second", Rect(0, 0, 1024, 768))},
                             "Second")));
    EXPECT_EQ(Current().GetCurrentRootWidget(), Find("Second"));
    EXPECT_FALSE(Find("First")->IsShown());
}

TEST_F(ProjectTest, RootsCoverTheWholeScreen) {
    ASSERT_TRUE(Load(Project({Widget(Container, "Small", Rect(10, 20, 300, 200))})));
    // The file asks for 300 x 200 at (10, 20); for a root that is overridden by the full GUI area.
    EXPECT_EQ(Find("Small")->GetRectangle(), CRectangle(0, 0, 1024, 768));
    EXPECT_EQ(Current().GetRectangle(), CRectangle(0, 0, 1024, 768));
}

TEST_F(ProjectTest, TheWholeTreeIsRegisteredWithItsMothers) {
    ASSERT_TRUE(Load(Project({Widget(Container, "Screen", Rect(0, 0, 1024, 768),
                                     {Widget(Container, "Panel", Rect(100, 100, 300, 300),
                                             {Widget(Leaf, "Button", Rect(10, 10, 50, 50))})})})));
    ASSERT_NE(Find("Button"), nullptr);
    EXPECT_EQ(Find("Button")->GetMotherID(), Find("Panel")->GetID());
    EXPECT_EQ(Find("Panel")->GetMotherID(), Find("Screen")->GetID());
    // Rectangles in the file are relative to the mother: 100 + 10 = 110 on both axes, while the
    // size stays 50 x 50.
    EXPECT_EQ(Find("Button")->GetAbsoluteRectangle(), CRectangle(110, 110, 50, 50));
}

TEST_F(ProjectTest, FileOrderHoldsUntilTheContainerIsSorted) {
    ASSERT_TRUE(Load(Project({Widget(Container, "Screen", Rect(0, 0, 1024, 768),
                                     {Widget(Leaf, "Low", Rect(0, 0, 100, 100), {}, "<ZPriority>0</ZPriority>"),
                                      Widget(Leaf, "High", Rect(0, 0, 100, 100), {}, "<ZPriority>5</ZPriority>")})})));
    auto* screen = static_cast<EGUIX::CContainerWidget*>(Find("Screen"));
    EXPECT_EQ(screen->GetChildren(), (std::vector<CBaseWidget*>{Find("Low"), Find("High")}));
    // Both leaves cover (10, 10), and the hit test takes the earlier child. Loading keeps the file
    // order, so "Low" wins although its priority is 0; Relayout sorts by priority and puts "High"
    // with its 5 in front.
    EXPECT_EQ(Current().HitTest(10, 10, true, false), Find("Low")->GetID());
    screen->Relayout();
    EXPECT_EQ(Current().HitTest(10, 10, true, false), Find("High")->GetID());
}

TEST_F(ProjectTest, AnEmptyProjectLoadsDrawsNothingAndConsumesNothing) {
    ASSERT_TRUE(Load(Project({})));
    // Constructing the renderer is enough for Engine().Render() to use it. The frame is still
    // begun and ended when there is nothing to draw.
    GuiTest::CRecordingRenderer renderer;
    EXPECT_TRUE(Engine().Render());
    EXPECT_EQ(renderer.calls, (Lines{"BeginFrame", "EndFrame"}));
    const QN::CMouseEvent press(QN::EventButtonDown, QN::MouseButtonLeft, 1, 10, 10, 0);
    EXPECT_FALSE(Engine().HandleInputEvent(press));
    EXPECT_TRUE(GuiTest::Journal().empty());
}

TEST_F(ProjectTest, AMissingFileAnswersFalseAndRenderStillAnswersTrue) {
    // The capture has to exist before the load so that the message lands in its file. Text()
    // closes the log, so it is called after everything that should be logged.
    GuiTest::CLogCapture log;
    EXPECT_FALSE(Engine().LoadProject("Data\\Menu\\Projects\\Missing.xml", false));
    EXPECT_EQ(Engine().GetCurrentProject(), nullptr);
    GuiTest::CRecordingRenderer renderer;
    EXPECT_TRUE(Engine().Render());
    EXPECT_NE(log.Text().find("Missing.xml"), std::string::npos);
}

TEST_F(ProjectTest, AMalformedFileAnswersFalseWithItsLineLogged) {
    GuiTest::CLogCapture log;
    std::string text = Project({Widget(Container, "Screen", Rect(0, 0, 1024, 768),
                                       {Widget(Leaf, "Button", Rect(10, 10, 50, 50))})});
    text.replace(text.find("</SubWidgets>"), 13, "\n\n</Broken>");
    EXPECT_FALSE(Load(text));
    EXPECT_EQ(Engine().GetCurrentProject(), nullptr);
    // The partial tree is gone: its names are free again.
    EXPECT_EQ(Find("Button"), nullptr);
    const std::string written = log.Text();
    EXPECT_NE(written.find("line 5"), std::string::npos) << written;
    EXPECT_NE(written.find("Test.xml"), std::string::npos) << written;
}

// Files cut inside a tag or nesting unknown elements beyond the reader's
// depth are refused whole, with the file and a line in the log.
TEST_F(ProjectTest, BrokenFilesAnswerFalseWithFileAndLineLogged) {
    const std::string whole = Project({Widget(Container, "Screen", Rect(0, 0, 1024, 768),
                                              {Widget(Leaf, "Button", Rect(10, 10, 50, 50))})});
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "<Unknown>";
    // The unknown elements are closed properly, so depth is the one thing wrong with this text.
    for (int i = 0; i < 300; ++i)
        nested += "</Unknown>";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut tag", whole.substr(0, whole.find("</Name>") + 4)},
        {"unknown nesting", std::string(whole).insert(whole.find("<SubWidgets>"), "\n" + nested + "\n")},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the messages of one from satisfying the checks of
        // the next.
        GuiTest::CLogCapture log;
        EXPECT_FALSE(Load(c.text)) << c.name;
        EXPECT_EQ(Engine().GetCurrentProject(), nullptr) << c.name;
        EXPECT_EQ(Find("Button"), nullptr) << c.name;
        const std::string written = log.Text();
        EXPECT_NE(written.find("line "), std::string::npos) << c.name << "\n" << written;
        EXPECT_NE(written.find("Test.xml"), std::string::npos) << c.name << "\n" << written;
    }
}

// A project read from an open stream is the same as one read by its path.
TEST_F(ProjectTest, AProjectLoadsFromAnOpenStream) {
    const std::string text = Project({Widget(Container, "Screen", Rect(0, 0, 1024, 768),
                                             {Widget(Leaf, "Button", Rect(10, 10, 50, 50))})});
    QN::CMemoryStream file;
    file.Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing left the position at the end; without the rewind the loader would find nothing to
    // read.
    file.Seek(0, 0);
    ASSERT_TRUE(Engine().LoadProject(file, "Base.xml", false));
    EXPECT_NE(Find("Button"), nullptr);
    GuiTest::CLogCapture log;
    QN::CMemoryStream broken;
    // The XML declaration takes 38 bytes and the line break one more, so 40 bytes end right after
    // the "<" of the root tag.
    broken.Write(text.data(), 40);
    broken.Seek(0, 0);
    EXPECT_FALSE(Engine().LoadProject(broken, "Base.xml", false));
    // The project loaded above is gone too: a failed load leaves no current project behind.
    EXPECT_EQ(Engine().GetCurrentProject(), nullptr);
    EXPECT_NE(log.Text().find("Base.xml"), std::string::npos);
}

// Two kinds of bad class are covered, a name that does not exist and one that does not stand for a
// widget. Neither fails the load; the entry is dropped, its sibling "Button" is kept, and the log
// names the class.
TEST_F(ProjectTest, AnUnknownWidgetClassIsSkippedWithItsNameLogged) {
    GuiTest::CLogCapture log;
    ASSERT_TRUE(Load(Project({Widget(Container, "Screen", Rect(0, 0, 1024, 768),
                                     {Widget("EGUIX::CNoSuchWidget", "Ghost", Rect(0, 0, 10, 10)),
                                      Widget("QN::CEvent", "NotAWidget", Rect(0, 0, 10, 10)),
                                      Widget(Leaf, "Button", Rect(10, 10, 50, 50))})})));
    auto* screen = static_cast<EGUIX::CContainerWidget*>(Find("Screen"));
    EXPECT_EQ(screen->GetChildren(), (std::vector<CBaseWidget*>{Find("Button")}));
    const std::string written = log.Text();
    EXPECT_NE(written.find("EGUIX::CNoSuchWidget"), std::string::npos) << written;
    EXPECT_NE(written.find("QN::CEvent"), std::string::npos) << written;
}

// The inner entry has no class and repeats the ID of the container around it, which would make the
// container its own child. The load still succeeds, but the project ends up with no children, so
// "Loop" itself is not kept either.
TEST_F(ProjectTest, AnEntryReferringToAnotherObjectIsSkipped) {
    const std::string text =
        "<?xml version=\"1.0\"?><root><Name>Project</Name><SubWidgets>"
        "<WidgetList classname=\"EGUIX::CContainerWidget\" QNUniqueID=\"1\"><Name>Loop</Name>"
        "<SubWidgets><WidgetList QNUniqueID=\"1\"/></SubWidgets></WidgetList>"
        "</SubWidgets></root>";
    ASSERT_TRUE(Load(text));
    EXPECT_TRUE(Current().GetChildren().empty());
}

// The name lookup knows the first twin, while the second remains a child of its container and is
// reachable through GetChildren. That is why the journal holds the same line twice.
TEST_F(ProjectTest, TwoWidgetsOfOneNameKeepTheFirstRegistered) {
    ASSERT_TRUE(Load(Project({Widget(Container, "Screen", Rect(0, 0, 1024, 768),
                                     {Widget(Leaf, "Twin", Rect(0, 0, 10, 10)),
                                      Widget(Leaf, "Twin", Rect(500, 500, 10, 10))})})));
    auto* screen = static_cast<EGUIX::CContainerWidget*>(Find("Screen"));
    ASSERT_EQ(screen->GetChildren().size(), 2u);
    EXPECT_EQ(Find("Twin"), screen->GetChildren()[0]);
    // Both are drawn.
    GuiTest::CRecordingRenderer renderer;
    Engine().Render();
    EXPECT_EQ(GuiTest::Journal(), (Lines{"draw Twin", "draw Twin"}));
}

TEST_F(ProjectTest, ReloadingReplacesTheProject) {
    ASSERT_TRUE(Load(Project({Widget(Container, "Old", Rect(0, 0, 1024, 768))})));
    ASSERT_TRUE(Load(Project({Widget(Container, "New", Rect(0, 0, 1024, 768))})));
    EXPECT_EQ(Find("Old"), nullptr);
    EXPECT_NE(Find("New"), nullptr);
}

TEST_F(ProjectTest, RemovingTheCurrentRootClearsIt) {
    ASSERT_TRUE(Load(Project({Widget(Container, "Root", Rect(0, 0, 1024, 768))})));
    // The root is renamed, not deleted, and that alone leaves the project without a current root.
    // The widget can be found under its new name and made current again by its ID; an ID that
    // belongs to no root is refused.
    Find("Root")->SetName("Renamed");
    EXPECT_EQ(Current().GetCurrentRootWidget(), nullptr);
    EXPECT_TRUE(Current().SetCurrentRootWidget(Find("Renamed")->GetID()));
    EXPECT_FALSE(Current().SetCurrentRootWidget(12345));
}

TEST_F(ProjectTest, AllRootsHitTestsAndDrawsEveryRoot) {
    // The file is stored by hand because Load passes false for the all-roots argument.
    m_files.files[Path] = Project({Widget(Container, "A", Rect(0, 0, 1024, 768),
                                          {Widget(Leaf, "InA", Rect(0, 0, 10, 10))}),
                                   Widget(Container, "B", Rect(0, 0, 1024, 768),
                                          {Widget(Leaf, "InB", Rect(500, 500, 10, 10))})});
    ASSERT_TRUE(Engine().LoadProject(Path, true));
    EXPECT_EQ(Current().HitTest(505, 505, true, false), Find("InB")->GetID());
    GuiTest::CRecordingRenderer renderer;
    Engine().Render();
    // Roots are drawn from last to first, so the first root ends up on top, in line with hit tests
    // that favour earlier children.
    EXPECT_EQ(GuiTest::Journal(), (Lines{"draw InB", "draw InA"}));
    ASSERT_TRUE(Engine().LoadProject(Path, false));
    // The same file loaded without all roots tests "A" alone, which has nothing at (505, 505), so
    // the answer is 0, no widget.
    EXPECT_EQ(Current().HitTest(505, 505, true, false), 0u);
}

TEST_F(ProjectTest, AProjectCannotBeCloned) {
    ASSERT_TRUE(Load(Project({})));
    EXPECT_EQ(Current().Clone(), nullptr);
}

}  // namespace

namespace {

// The game's own projects, as the data folder holds them.
class SampleProjectTest : public testing::TestWithParam<const char*> {};

TEST_P(SampleProjectTest, LoadsWithItsRootCurrent) {
    CEngine::Create(nullptr, nullptr, "Data", "en");
    {
        GuiTest::CMemoryFiles files;
        const std::string name = GetParam();
        files.files["Data\\Menu\\Projects\\" + name] =
            QNTest::ReadFile(QNTest::TestDataDir().parent_path().parent_path() / "data" / "menu" / "projects" / name);
        ASSERT_TRUE(CEngine::GetInstance()->LoadProject(("Data\\Menu\\Projects\\" + name).c_str(), false));
        const CProjectWidget& project = *CEngine::GetInstance()->GetCurrentProject();
        ASSERT_NE(project.GetCurrentRootWidget(), nullptr);
        EXPECT_EQ(project.GetCurrentRootWidget(), project.GetChildren().front());
        // The same rule as for roots built in code: whatever rectangle the file gives, the root
        // covers the GUI area.
        EXPECT_EQ(project.GetCurrentRootWidget()->GetRectangle(), CRectangle(0, 0, 1024, 768));
    }
    CEngine::Destroy();
}

// A further project from the data folder is covered by adding its file name here.
INSTANTIATE_TEST_SUITE_P(Files, SampleProjectTest, testing::Values("MainMenu.xml", "Ingame.xml"));

}  // namespace
