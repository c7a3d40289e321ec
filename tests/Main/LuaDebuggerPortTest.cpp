// The debugger port over a missing library and over a test library that has
// "Show" but no "Break", directly and through the table "LuaDebugger".
#include "Main/Framework/Main.h"
#include "Main/Services/EScrScriptService.h"
#include "Main/Services/LuaDebuggerPort.h"
#include "NullServices.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using Framework::CLuaDebuggerLibrary;
using Framework::CLuaDebuggerPort;

// The cast must match the signature of CallCount in the test library. The result is -1 both when
// the library is not loaded and when it does not know the name.
int DebuggerCalls(CLuaDebuggerLibrary& library, const char* name) {
    auto count = reinterpret_cast<int (*)(const char*)>(library.Find("CallCount"));
    return count != nullptr ? count(name) : -1;
}

TEST(LuaDebuggerPort, WithoutTheLibraryEveryOperationDoesNothing) {
    QNTest::TempDir folder;
    // Nothing exists at this path until the loop copies the library there.
    const std::string later = (folder.Path() / "LuaDebugger.so").string();
    const struct {
        std::string path;
        bool allowed;
    } rows[] = {
        {"/nonexistent/LuaDebugger.so", true},
        // Only on a development machine, and never through the search path.
        {QN_TEST_DEBUGGER_LIBRARY, false},
        {"LuaDebugger.so", true},
        {later, true},
    };
    for (const auto& row : rows) {
        // A new library object for each row, so that no row inherits the lookup result of another.
        CLuaDebuggerLibrary library(row.path, row.allowed);
        {
            CLuaDebuggerPort port(library);
            port.Show();
            port.Break(3);
            port.ShowExecuteLine();
            // Creating, running and closing a state that has the port takes it through its
            // remaining calls, which must all cope with the absent library.
            EScr::CLuaState* state = EScr::CreateLuaState(&port, false);
            EScr::RunString(state, "x = 1", "chunk");
            EScr::CloseLuaState(state);
        }
        EXPECT_EQ(library.Find("Show"), nullptr) << row.path;
        if (row.path == later) {
            // A miss is final: the library put there afterwards is not looked for.
            std::filesystem::copy_file(QN_TEST_DEBUGGER_LIBRARY, later);
            EXPECT_EQ(library.Find("Show"), nullptr);
        }
    }
}

TEST(LuaDebuggerPort, ForwardsWhatTheLibraryHas) {
    CLuaDebuggerLibrary library(QN_TEST_DEBUGGER_LIBRARY, true);
    ASSERT_NE(library.Find("Show"), nullptr);
    EXPECT_EQ(library.Find("Break"), nullptr);
    // The counters are globals of the library, so they hold totals since it was loaded. Hide is
    // compared with this starting value, while the counts of 1 below need counters that start at
    // zero.
    const int hides = DebuggerCalls(library, "Hide");
    {
        CLuaDebuggerPort port(library);
        port.Show();
        // The library has no such export, so this call must simply do nothing.
        port.Break(7);
        port.ShowExecuteLine();
        EXPECT_EQ(DebuggerCalls(library, "Show"), 1);
        EXPECT_EQ(DebuggerCalls(library, "ShowExecuteLine"), 1);
        EScr::CLuaState* state = EScr::CreateLuaState(&port, false);
        EXPECT_EQ(DebuggerCalls(library, "AddLuaState"), 1);
        EScr::RunString(state, "x = 1", "chunk");
        EXPECT_EQ(DebuggerCalls(library, "NewFile"), 1);
        EScr::CloseLuaState(state);
        EXPECT_EQ(DebuggerCalls(library, "RemoveLuaState"), 1);
    }
    // Destroying the port hides the debugger.
    EXPECT_EQ(DebuggerCalls(library, "Hide"), hides + 1);
}

// The script service with a port over a given library.
class CPortScripts : public Framework::CEScrScriptService {
public:
    // Only a reference is kept: the library must outlive the service and every port made from it.
    explicit CPortScripts(CLuaDebuggerLibrary& library) : m_library(library) {}
    std::unique_ptr<Framework::IServiceObject> CreateDebuggerPort() override {
        return std::make_unique<CLuaDebuggerPort>(m_library);
    }

private:
    CLuaDebuggerLibrary& m_library;
};

TEST(LuaDebuggerTable, ShowsWithoutBreakAndReachesGameStates) {
    CLuaDebuggerLibrary library(QN_TEST_DEBUGGER_LIBRARY, true);
    CLuaDebuggerLibrary missing("/nonexistent/LuaDebugger.so", true);
    // Both passes read the counters of the real library. In the pass with the missing one they
    // must not move, which shows that nothing reached it by another way.
    for (CLuaDebuggerLibrary* used : {&missing, &library}) {
        // The services are declared before the main object that uses them, and main is reset at
        // the end of the pass while they still exist.
        Framework::CNullServices nulls;
        CPortScripts scripts(*used);
        Framework::CMainServices services = nulls.Services();
        services.script = &scripts;
        auto main = std::make_unique<Framework::CMain>([] { return true; }, services);
        main->StartUp(Framework::CEngineStartRecord(), true);
        EScr::CLuaState* state = main->GetScriptState();
        ASSERT_NE(state, nullptr);
        // Earlier calls have already raised the counter, so only the difference is checked.
        const int shows = DebuggerCalls(library, "Show");
        // The functions return nothing, with or without the library.
        EXPECT_TRUE(EScr::DoString(state, "assert(select('#', LuaDebugger.Show()) == 0 and "
                                          "select('#', LuaDebugger.Break(2)) == 0 and "
                                          "select('#', LuaDebugger.ShowExecuteLineDialog()) == 0)"));
        EXPECT_EQ(DebuggerCalls(library, "Show"), shows + (used == &library ? 1 : 0));

        // A game's state is handed to the port when its tables are registered.
        const int added = DebuggerCalls(library, "AddLuaState");
        // Created without a port, so a rise in AddLuaState can come only from RegisterTables.
        EScr::CLuaState* game = EScr::CreateLuaState(nullptr, false);
        main->RegisterTables(game, nullptr);
        EXPECT_EQ(DebuggerCalls(library, "AddLuaState"), added + (used == &library ? 1 : 0));
        EXPECT_TRUE(EScr::DoString(game, "LuaDebugger.Show() assert(Game ~= nil)"));
        // The game's state is closed while main, which registered it, is still alive.
        EScr::CloseLuaState(game);
        main.reset();
    }
}

}  // namespace
