// The notes window: lifetimes, the ten newest notes as one text, and the
// ways notes arrive (the manager, the script table).
#include "ScriptTableFixture.h"
#include "ShortMessagesFixture.h"

#include "gui/game/NotesWindowController.h"

#include "gui/engine/CustomWidget.h"
#include "gui/engine/GuiEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"

namespace GuiGameTest {
namespace {

using CNotes = GGUI::CNotesWindowControllerCustomWidget;

// The view services' defaults with the test's clock: notes reach the notes widget.
class CClockView final : public GGUI::IViewServices {
public:
    double GetTimeSeconds() override { return now; }
    double now = 0.0;
};

class NotesWindowTest : public CScriptTableTest {
protected:
    void SetUp() override {
        CScriptTableTest::SetUp();
        // The widget manager is created before the output widget, which the test gives the
        // controller by name only.
        EGUIX::CWidgetManager::Create();
        m_output = std::make_unique<EGUIX::CStaticTextWidget>();
        m_output->SetName("NotesWindowOutput");
        manager->SetViewServices(&clock);
    }
    void TearDown() override {
        // The controller and the widget go before the widget manager is destroyed. Left to the
        // fixture's destructor, they would outlive it.
        notes.reset();
        m_output.reset();
        EGUIX::CWidgetManager::Destroy();
        CScriptTableTest::TearDown();
    }
    // The per-frame update at a time.
    std::string UpdateAt(double seconds) {
        clock.now = seconds;
        EGUIX::CCustomWidget host;
        EXPECT_FALSE(notes->HandleEvent(host, EGUIX::CEventUpdateTime(0.0f), EGUIX::CEventUpdateTime(0.0f)));
        const char* text = m_output->GetText();
        // A std::string must not be built from a null pointer.
        return text ? text : "";
    }
    static std::string Line(const std::string& text) { return "@color:255,255,255,255 " + text + " @cr "; }

    CClockView clock;
    std::unique_ptr<CNotes> notes = std::make_unique<CNotes>();

private:
    std::unique_ptr<EGUIX::CStaticTextWidget> m_output;
};

// Notes are added with the clock at 0. A lifetime of 5 includes its last moment, so the note shows
// at 5.0 and is gone at 5.5, while 0 means no end. The empty text is dropped and gives no line.
TEST_F(NotesWindowTest, NotesLiveTheirLifetimeAndAStaticNoteStaysUntilCleared) {
    notes->AddNote("short", 5.0f);
    notes->AddNote("static", 0.0f);
    notes->AddNote("", 5.0f);
    EXPECT_EQ(UpdateAt(5.0), Line("static") + Line("short"));
    EXPECT_EQ(UpdateAt(5.5), Line("static"));
    EXPECT_EQ(UpdateAt(10000.0), Line("static"));
    notes->ClearNotes();
    EXPECT_EQ(UpdateAt(10000.0), "");
}

TEST_F(NotesWindowTest, OnlyTheTenNewestNotesShowNewestFirst) {
    for (int i = 0; i < 12; ++i)
        notes->AddNote("note " + std::to_string(i), 0.0f);
    std::string expected;
    // Notes 0 and 1 are the oldest and fall out of the text. The limit applies to the display
    // alone: GetNotes still holds 12.
    for (int i = 11; i >= 2; --i)
        expected += Line("note " + std::to_string(i));
    EXPECT_EQ(UpdateAt(1.0), expected);
    EXPECT_EQ(notes->GetNotes().size(), 12u);
}

TEST_F(NotesWindowTest, ScriptsAndTheManagerAddNotesAndScriptsClearThem) {
    // At 3.0 the note with 2 seconds is over, while the one given no lifetime still shows.
    EXPECT_EQ(Run("GUI.AddNote('fifteen') GUI.AddNote('two', 2) GUI.AddStaticNote('fixed')"), "");
    EXPECT_EQ(UpdateAt(3.0), Line("fixed") + Line("fifteen"));
    CTextTable texts;
    texts.texts["InGameMessages/Note_SendResourcesToAlly"] = "You sent %d %s.";
    EGUIX::SetStringTableAccess(&texts);
    // The good type is left as constructed and ends up as the unknown name, while value fills the
    // %d.
    EGL::CNetEventPlayerIDGoodTypeAndInteger goods(0x13014);
    goods.playerId = 1;
    goods.value = 40;
    manager->OnGameEvent(goods);
    // The table is a local, so its pointer is withdrawn. The line still appears below because its
    // text was built when the event arrived.
    EGUIX::SetStringTableAccess(nullptr);
    EXPECT_EQ(UpdateAt(3.0), Line("You sent 40 <UNKNOWN RESOURCE TYPE NAME>.") + Line("fixed") + Line("fifteen"));
    EXPECT_EQ(Run("GUI.ClearNotes()"), "");
    EXPECT_EQ(UpdateAt(3.0), "");
    // With the controller gone, the script functions have no window to reach and must still end
    // without an error.
    notes.reset();
    EXPECT_EQ(Run("GUI.AddNote('nobody') GUI.ClearNotes()"), "");
}

}  // namespace
}  // namespace GuiGameTest
