#include "net/OnlineSessionAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkX;

class FakeOnlineSession : public IOnlineSessionAccess {
public:
    bool Exists() const override { return true; }
    std::string GetAccountName() const override { return "Brenna"; }
    bool KickPlayer(const std::string& account, const std::string& reason) override {
        kicks.push_back(account + "|" + reason);
        return true;
    }
    void OnConnectionLost() override { ++lost; }

    std::vector<std::string> kicks;
    int lost = 0;
};

TEST(OnlineSessionAccessTest, AnswersNoOnlineSessionUntilOneIsInstalled) {
    // This part needs a process in which nothing is installed, so a test that installs a session
    // has to remove it again.
    IOnlineSessionAccess& none = GetOnlineSessionAccess();
    EXPECT_FALSE(none.Exists());
    EXPECT_EQ(none.GetAccountName(), "");
    EXPECT_FALSE(none.KickPlayer("Brenna", "reason"));
    none.OnConnectionLost();

    // The fake is a local object and calls reach it through the installed pointer, so it must
    // outlive its installation.
    FakeOnlineSession online;
    SetOnlineSessionAccess(&online);
    EXPECT_TRUE(GetOnlineSessionAccess().Exists());
    EXPECT_EQ(GetOnlineSessionAccess().GetAccountName(), "Brenna");
    EXPECT_TRUE(GetOnlineSessionAccess().KickPlayer("Corvin", "gone"));
    GetOnlineSessionAccess().OnConnectionLost();
    EXPECT_EQ(online.kicks, std::vector<std::string>{"Corvin|gone"});
    EXPECT_EQ(online.lost, 1);

    // Null brings the default back, before the fake goes out of scope.
    SetOnlineSessionAccess(nullptr);
    EXPECT_FALSE(GetOnlineSessionAccess().Exists());
    EXPECT_EQ(GetOnlineSessionAccess().GetAccountName(), "");
}

}  // namespace
