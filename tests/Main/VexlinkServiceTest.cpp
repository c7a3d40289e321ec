/*
 * Checks the online service twice: directly in the test process, then through a whole game run
 * judged by its log. The direct test walks one lifetime in order: session information,
 * configuration folder, menu Lua state, manager, and then the teardown. What the service sets up
 * is observed through the ENetworkVexlink getters, which are shared by the process, so the test
 * ends with them empty again.
 */
#include "GameProcess.h"
#include "Main/Services/VexlinkService.h"
#include "net/vexlink/AccessInterface.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(VexlinkService, TheFrameworkMakesTheSessionsInformationAndUpdatesItsManager) {
    QNTest::TempDir folder;
    folder.WriteFile("Temp/Vexlink/config.ini", "[Servers]\nRouterIP0=router.test\n");
    EScr::CLuaState* menu = EScr::CreateLuaState(nullptr, false);
    {
        // The inner block destroys the service before CloseLuaState below, so the state it was
        // given outlives it.
        Framework::CVexlinkService service;
        service.CreateApplicationInfo("de", "1.0.1", "Ashgrove");
        service.SetOnlineConfigFolder((folder.Path().string() + "\\Temp\\Vexlink").c_str());
        service.SetMenuLuaState(menu);
        // An ASSERT, because the next check dereferences the pointer.
        ASSERT_NE(ENetworkVexlink::GetApplicationInfo(), nullptr);
        EXPECT_EQ(ENetworkVexlink::GetApplicationInfo()->GetLanguage(), "de");
        EXPECT_TRUE(ENetworkVexlink::GetLuaCallbackSink()->HasState(0));

        service.UpdateOnlineManager();  // no manager: nothing
        ENetworkVexlink::CreateManager();
        ASSERT_TRUE(ENetworkVexlink::DoesManagerExist());
        EXPECT_EQ(ENetworkVexlink::GetManager()->GetState(), ENetworkVexlink::CManager::StateReady);
        ENetworkVexlink::GetManager()->DestroySoon();
        // The manager is expected to be gone after this update; DestroySoon alone is not relied on
        // for that.
        service.UpdateOnlineManager();
        EXPECT_FALSE(ENetworkVexlink::DoesManagerExist());

        // A manager the scripts leave goes with the information.
        ENetworkVexlink::CreateManager();
        // The menu state is withdrawn first, then the information goes, and the manager, the
        // access handler and the callback sink must all go with it.
        service.SetMenuLuaState(nullptr);
        service.DestroyApplicationInfo();
        EXPECT_FALSE(ENetworkVexlink::DoesManagerExist());
        EXPECT_EQ(ENetworkVexlink::GetAccessInterfaceHandler(), nullptr);
        EXPECT_EQ(ENetworkVexlink::GetLuaCallbackSink(), nullptr);
    }
    EScr::CloseLuaState(menu);
}

TEST(VexlinkServiceRun, TheGameRunsTheOnlineSession) {
    QNTest::TempDir home;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Script");
    QNTest::CGameProcess game(home.Path());
    game.SetArgs({"-AUTOSHUTDOWN:2"});
    ASSERT_TRUE(game.Start(QNTest::CGameProcess::Executable(),
                           QNTest::CGameProcess::Executable().parent_path().parent_path()));
    EXPECT_EQ(game.Wait(120.0), 0) << game.Stderr();
    std::string log;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        log = QNTest::ReadFile(entry.path());
    // An empty log would pass this check, as the message is not in it; the check for the correct
    // exit below catches that case.
    EXPECT_EQ(log.find("online session is not there yet"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
