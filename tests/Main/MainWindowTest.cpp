/*
 * Checks the main window: its size from the registry, the window procedure, the message pump and
 * the main loop. Window messages become input events for a sink held in the window's user data, or
 * change the activity flag, or post a quit, which ends the loop with its exit code. The message
 * queue, g_Active and the environment variables are shared by the whole process, so tests drain
 * the queue first and put back what later ones depend on.
 */
#include "Main/MainWindow.h"
#include "Main/ProgramState.h"
#include "core/InputEvent.h"
#include "platform/os/win32/MessageQueue.h"
#include "platform/os/win32/Window.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace Win32;

struct SizeCase {
    // False passes a null pointer, which stands for a value that is not in the registry.
    bool present;
    uint32_t width;
    uint32_t clientWidth;
    uint32_t clientHeight;
};

// The width is held between 1024 and 2048 and cut down to a multiple of 16; the height is three
// quarters of it. So 1300 becomes 81 * 16 = 1296 with height 972, and 1039 drops to 1024 while
// 1040 stays. The largest unsigned value ends at 2048, so it must not be taken as negative.
constexpr SizeCase SizeCases[] = {
    {false, 0, 1024, 768},     {true, 800, 1024, 768},    {true, 1024, 1024, 768}, {true, 1025, 1024, 768},
    {true, 1300, 1296, 972},   {true, 1296, 1296, 972},   {true, 2048, 2048, 1536}, {true, 5000, 2048, 1536},
    {true, 0xFFFFFFFF, 2048, 1536}, {true, 1039, 1024, 768}, {true, 1040, 1040, 780},
};

TEST(MainWindow, ClientSizeFromDefaultWindowWidth) {
    for (const SizeCase& c : SizeCases) {
        Framework::SClientSize size = Framework::ClientSizeForWidth(c.present ? &c.width : nullptr);
        EXPECT_EQ(size.width, c.clientWidth) << c.width;
        EXPECT_EQ(size.height, c.clientHeight) << c.width;
    }
}

TEST(MainWindow, ClientSizeReadFromTheRegistry) {
    QNTest::TempDir registry;
    // The registry is read from files in this folder, which is still empty, so the first reading
    // gives the default width.
    setenv("QN_REGISTRY_DIR", registry.Path().c_str(), 1);
    EXPECT_EQ(Framework::ReadWindowClientSize().width, 1024u);
    registry.WriteFile("LocalMachine.reg",
                       "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultWindowWidth\"=dword:00000514\n");
    // 0x514 is 1300, which is cut down to 1296. The value is read anew at each call, or the file
    // written in between would go unnoticed.
    Framework::SClientSize size = Framework::ReadWindowClientSize();
    EXPECT_EQ(size.width, 1296u);
    EXPECT_EQ(size.height, 972u);
    // Only the local machine's hive counts.
    registry.WriteFile("LocalMachine.reg", "");
    registry.WriteFile("CurrentUser.reg",
                       "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultWindowWidth\"=dword:00000514\n");
    EXPECT_EQ(Framework::ReadWindowClientSize().width, 1024u);
    // Later tests must not go on reading from this test's folder.
    unsetenv("QN_REGISTRY_DIR");
}

// Removes what earlier tests left in the shared queue. A quit message left there would end the
// next loop before its first frame.
void DrainQueue() {
    MSG message;
    while (PeekMessage(message, true)) {
    }
}

TEST(MainWindow, WindowProcedureHandlesActivationCloseAndInput) {
    DrainQueue();
    // Set first, so that the change to false can only come from the message.
    Framework::g_Active = true;
    EXPECT_EQ(Framework::WindowProc(nullptr, WM_ACTIVATE, WA_INACTIVE, 0), 0);
    EXPECT_FALSE(Framework::g_Active);
    EXPECT_EQ(Framework::WindowProc(nullptr, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    EXPECT_TRUE(Framework::g_Active);

    // Alt+F4 arrives as a system key and is taken: no quit.
    EXPECT_EQ(Framework::WindowProc(nullptr, WM_SYSKEYDOWN, VK_F1 + 3, 0), 0);
    MSG message;
    // VK_F1 + 3 is F4. An empty queue shows that the key was not turned into a close or quit.
    EXPECT_FALSE(PeekMessage(message, true));

    EXPECT_EQ(Framework::WindowProc(nullptr, WM_CLOSE, 0, 0), 0);
    ASSERT_TRUE(PeekMessage(message, true));
    // Closing only posts the quit; the zero in wParam is the exit code the loop would return.
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 0u);
}

TEST(MainWindow, LoopRunsFramesUntilQuitAndSleepsWhileInactive) {
    DrainQueue();
    Framework::g_Active = true;
    int frames = 0;
    // The quit is posted from inside the third frame and must be seen before a fourth one starts.
    int exitCode = Framework::RunMainLoop([&] {
        if (++frames == 3)
            PostQuitMessage(5);
    });
    EXPECT_EQ(exitCode, 5);
    EXPECT_EQ(frames, 3);

    // Messages go first: the message posted before the loop is handled before any frame.
    Framework::g_Active = false;
    // A waiting message must neither count as a frame nor stop the loop.
    PostMessage(nullptr, WM_USER, 0, 0);
    frames = 0;
    auto start = std::chrono::steady_clock::now();
    Framework::RunMainLoop([&] {
        if (++frames == 3)
            PostQuitMessage(0);
    });
    // At ten milliseconds of sleep a frame, the two pauses between three frames make 20. Being a
    // lower bound, it holds on a slow machine too.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(frames, 3);
    // The flag is global, so an inactive state would slow down or change later tests.
    Framework::g_Active = true;
}

// Headless there is no window to leave time to: an inactive loop runs its
// frames back to back (100 frames would sleep a whole second windowed).
TEST(MainWindow, HeadlessLoopNeverSleeps) {
    DrainQueue();
    Framework::g_Active = false;
    int frames = 0;
    auto start = std::chrono::steady_clock::now();
    Framework::RunMainLoop(
        [&] {
            if (++frames == 100)
                PostQuitMessage(0);
        },
        Framework::LoopKind::Headless);
    // Half of the second that 100 sleeping frames would take, which leaves room for a busy
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(frames, 100);
    Framework::g_Active = true;
}

TEST(MainWindow, PumpStopsAtTheBreakMessageAndKeepsQuit) {
    DrainQueue();
    // One message before the break and one after it show where the pump stops.
    PostMessage(nullptr, WM_USER, 0, 0);
    PostMessage(nullptr, Framework::WM_BREAK_PUMP, 0, 0);
    PostMessage(nullptr, WM_USER + 1, 0, 0);
    EXPECT_FALSE(Framework::PumpMessages());
    MSG message;
    // Peeks without removing, so WM_USER + 1 is still there for the next call to handle.
    ASSERT_TRUE(PeekMessage(message, false));
    EXPECT_EQ(message.message, WM_USER + 1u);
    // True means the queue was emptied without meeting a break or a quit.
    EXPECT_TRUE(Framework::PumpMessages());

    PostQuitMessage(0);
    // A quit also gives false but, unlike the break message, is left in the queue for the loop to
    // find.
    EXPECT_FALSE(Framework::PumpMessages());
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_QUIT);
}

TEST(MainWindow, CreatedWithTheProductTitleAndRegistrySize) {
    QNTest::TempDir registry;
    setenv("QN_REGISTRY_DIR", registry.Path().c_str(), 1);
    // SDL's dummy driver creates windows without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The first registration in the process gives a nonzero result and a repeated one gives 0,
    // because the class exists by then. This must therefore be the first test to register it.
    ASSERT_NE(Framework::RegisterWindowClass(), 0);
    EXPECT_EQ(Framework::RegisterWindowClass(), 0);
    HWND window = Framework::CreateMainWindow();
    ASSERT_NE(window, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, rect));
    // The empty registry folder gives the default size, and the window's outer rectangle equals
    // it.
    EXPECT_EQ(rect.right - rect.left, 1024);
    EXPECT_EQ(rect.bottom - rect.top, 768);
    // Closing posts the quit message and leaves the window alive.
    EXPECT_EQ(SendMessage(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(GetWindowRect(window, rect));
    // The quit posted by the close is still queued; the next test drains it before looking at
    // messages.
    DestroyWindow(window);
    unsetenv("QN_REGISTRY_DIR");
}

// Keeps the order of all events by class and type, and a copy of the last one of each kind for its
// details.
class RecordingSink : public QN::IPostEvent {
public:
    // The class identifier is checked before each cast, since it alone tells the event's real
    // type. The event is copied because only a reference is handed in.
    void PostEvent(const QN::CEvent& event) override {
        classIds.push_back(event.GetClassIdentifier());
        eventIds.push_back(event.GetEventType());
        if (event.GetClassIdentifier() == QN::CMouseEvent::ClassId)
            mouse = static_cast<const QN::CMouseEvent&>(event);
        if (event.GetClassIdentifier() == QN::CKeyEvent::ClassId)
            key = static_cast<const QN::CKeyEvent&>(event);
        if (event.GetClassIdentifier() == QN::CKeyPressEvent::ClassId)
            character = static_cast<const QN::CKeyPressEvent&>(event);
    }

    std::vector<uint32_t> classIds;
    std::vector<uint32_t> eventIds;
    QN::CMouseEvent mouse;
    QN::CKeyEvent key;
    QN::CKeyPressEvent character;
};

TEST(MainWindow, InputGoesToTheSinkInTheUserData) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The result is ignored, as the class may already be registered by an earlier test.
    Framework::RegisterWindowClass();
    HWND window = Framework::CreateMainWindow();
    ASSERT_NE(window, nullptr);
    DrainQueue();
    // With no sink in the user data yet, the click must still be handled, without an event being
    // delivered.
    EXPECT_EQ(Framework::WindowProc(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MakeLParam(30, 40)), 0);

    RecordingSink sink;
    // Cast to the interface first: the user data is a bare number, and the window procedure can
    // only turn it back into the type whose address was stored.
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LPARAM>(static_cast<QN::IPostEvent*>(&sink)));
    EXPECT_EQ(Framework::WindowProc(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MakeLParam(30, 40)), 0);
    EXPECT_EQ(Framework::WindowProc(window, WM_SYSKEYDOWN, VK_F1 + 3, 0), 0);
    EXPECT_EQ(Framework::WindowProc(window, WM_CHAR, 'q', 0), 0);
    EXPECT_EQ(sink.classIds, (std::vector<uint32_t>{QN::CMouseEvent::ClassId, QN::CKeyEvent::ClassId,
                                                    QN::CKeyPressEvent::ClassId}));
    EXPECT_EQ(sink.eventIds, (std::vector<uint32_t>{0x1005, 0x1001, 0x1003}));
    // The left button is 1 and Shift is 0x10000, so the flags are translated; the raw message
    // flags would give 5.
    EXPECT_EQ(sink.mouse.GetKeyData(), 0x10001u);
    EXPECT_EQ(sink.mouse.GetClicks(), 1);
    EXPECT_EQ(sink.mouse.GetX(), 30);
    EXPECT_EQ(sink.mouse.GetY(), 40);
    // The mask removes the modifier bits above the key code.
    EXPECT_EQ(sink.key.GetKeyData() & 0xFFFF, VK_F1 + 3u);
    EXPECT_EQ(sink.character.GetKeyChar(), static_cast<uint32_t>('q'));
    // Alt+F4 as a key posts no quit.
    MSG message;
    EXPECT_FALSE(PeekMessage(message, true));
    // The sink is a local object, so the window must lose its address before the sink's life ends.
    SetWindowLongPtr(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    DrainQueue();
}

}  // namespace
