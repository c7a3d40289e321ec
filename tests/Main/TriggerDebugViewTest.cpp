/*
 * Drives the trigger debug view against a real trigger system on a fresh Lua state. The view gets
 * the system through a function and copies its triggers into text lines when it is shown or when
 * its timer finds a change. Messages are mostly handed straight to HandleMessage; one test sends
 * the timer through the window queue instead.
 */
#include "Main/Framework/TriggerDebugView.h"
#include "platform/os/win32/MessageQueue.h"
#include "platform/os/win32/Window.h"
#include "script/LuaState.h"
#include "script/ScriptTriggerSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Framework::CTriggerDebugView;

class TriggerDebugViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL's dummy video driver lets the view make its window without a screen.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_state = EScr::CreateLuaState(nullptr, false);
        ASSERT_NE(m_state, nullptr);
        m_system = EScr::CScriptTriggerSystem::CreateInstance(m_state);
        ASSERT_NE(m_system, nullptr);
    }
    void TearDown() override {
        // The trigger system was created on the Lua state, so it is destroyed before that state is
        // closed.
        m_system->Destroy();
        EScr::CloseLuaState(m_state);
    }
    uint32_t Add(uint32_t eventType, const char* condition, const char* action, bool enabled) {
        return m_system->RequestTrigger(eventType, condition, action, enabled, {}, {}, nullptr);
    }
    static std::vector<std::string> Texts(const CTriggerDebugView& view) {
        std::vector<std::string> texts;
        for (const CTriggerDebugView::CLine& line : view.GetLines())
            texts.push_back(line.text);
        return texts;
    }

    EScr::CLuaState* m_state = nullptr;
    EScr::CScriptTriggerSystem* m_system = nullptr;
};

TEST_F(TriggerDebugViewTest, ShowingFillsOneLinePerTriggerInIdOrder) {
    Add(0x1234, "Cond_A", "Action_A", true);
    Add(0xABCDEF, nullptr, "Action_With_A_Name_Longer_Than_Forty_Characters_Is_Cut", false);
    CTriggerDebugView view([this] { return m_system; });
    EXPECT_FALSE(view.IsVisible());
    EXPECT_TRUE(view.GetLines().empty());
    view.Show();
    EXPECT_TRUE(view.IsVisible());
    // A line holds the id in three digits, the event type in six hex digits, the action name and
    // the enabled flag. 0x1234 becomes 001234, and the long action name is cut after 40
    // characters, at "Forty_Cha".
    const std::vector<std::string> expected = {"001 001234 Action_A 1",
                                               "002 ABCDEF Action_With_A_Name_Longer_Than_Forty_Cha 0"};
    EXPECT_EQ(Texts(view), expected);
    EXPECT_EQ(view.GetLines()[1].id, 2u);
}

TEST_F(TriggerDebugViewTest, SelectionShowsTextsAndSurvivesARefill) {
    Add(1, "Cond_A", "Action_A", true);
    Add(2, "Cond_B", "Action_B", true);
    CTriggerDebugView view([this] { return m_system; });
    view.Show();
    view.SelectLine(1);
    EXPECT_EQ(view.GetConditionText(), "Cond_B");
    EXPECT_EQ(view.GetActionText(), "Action_B");

    // A new trigger changes the count: the timer refills and selects id 2 again.
    Add(3, "Cond_C", "Action_C", true);
    EXPECT_EQ(view.HandleMessage(Win32::WM_TIMER, CTriggerDebugView::TimerId, 0), 1);
    ASSERT_EQ(view.GetLines().size(), 3u);
    EXPECT_EQ(view.GetSelection(), 1);
    EXPECT_EQ(view.GetActionText(), "Action_B");

    // An index of -1 selects nothing and empties both texts.
    view.SelectLine(-1);
    EXPECT_EQ(view.GetConditionText(), "");
    EXPECT_EQ(view.GetActionText(), "");
}

TEST_F(TriggerDebugViewTest, TimerRefillsOnlyWhenCountOrHighestIdChanged) {
    Add(1, "Cond_A", "Action_A", true);
    CTriggerDebugView view([this] { return m_system; });
    view.Show();
    // The flag changes, but neither the count nor the highest id: no refill.
    m_system->DisableTrigger(1);
    view.HandleMessage(Win32::WM_TIMER, CTriggerDebugView::TimerId, 0);
    // The line still ends in 1 although the trigger is now disabled: it is text from the last
    // fill, not a live reading.
    EXPECT_EQ(Texts(view), std::vector<std::string>{"001 000001 Action_A 1"});
    // Showing again always refills.
    view.HandleMessage(Win32::WM_SHOWWINDOW, 1, 0);
    EXPECT_EQ(Texts(view), std::vector<std::string>{"001 000001 Action_A 0"});
    // Another timer id is not the view's.
    EXPECT_EQ(view.HandleMessage(Win32::WM_TIMER, 7, 0), 0);
}

TEST_F(TriggerDebugViewTest, CloseHidesAndTheTimerRunsThroughTheQueueWhileShown) {
    CTriggerDebugView view([this] { return m_system; });
    view.Show();
    ASSERT_NE(view.GetWindow(), nullptr);
    // The queue answers the view's timer once its period has passed.
    ASSERT_TRUE(Win32::SetTimer(view.GetWindow(), CTriggerDebugView::TimerId, 0));
    Win32::MSG message;
    bool timer = false;
    // Other messages may be queued ahead of the timer, so they are taken out and dropped until it
    // turns up. An empty queue ends the loop with timer still false.
    while (Win32::PeekMessage(message, true)) {
        if (message.message == Win32::WM_TIMER && message.hwnd == view.GetWindow()) {
            timer = message.wParam == CTriggerDebugView::TimerId;
            break;
        }
    }
    EXPECT_TRUE(timer);
    // Added after the timer message was taken but before it is dispatched, so the count goes from
    // 0 to 1 and the window's handler has to refill the list.
    Add(1, "Cond_A", "Action_A", true);
    Win32::DispatchMessage(message);
    EXPECT_EQ(view.GetLines().size(), 1u);

    EXPECT_EQ(Win32::SendMessage(view.GetWindow(), Win32::WM_CLOSE, 0, 0), 1);
    EXPECT_FALSE(view.IsVisible());
    // KillTimer finds nothing to stop, which shows that closing the view has already ended its
    // timer.
    EXPECT_FALSE(Win32::KillTimer(view.GetWindow(), CTriggerDebugView::TimerId));
}

TEST(TriggerDebugView, WithoutATriggerSystemTheListIsEmpty) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    CTriggerDebugView view([] { return static_cast<const EScr::CScriptTriggerSystem*>(nullptr); });
    view.Show();
    EXPECT_TRUE(view.GetLines().empty());
    // The timer must also cope with a null system, since it asks for the count and highest id
    // again.
    view.HandleMessage(Win32::WM_TIMER, CTriggerDebugView::TimerId, 0);
    view.Hide();
    EXPECT_FALSE(view.IsVisible());
}

}  // namespace
