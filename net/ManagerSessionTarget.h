#pragma once

#include "net/SessionEvents.h"

namespace ENetworkX {

class CNetworkManager;
class INetworkSessionEnvironment;

// The session's event handling acting on a network manager: its handler's
// user records, its game information and sends, the program around it for
// texts, the local machine and the script callbacks, and the online session
// for the account name.
class CManagerSessionTarget final : public ISessionEventTarget {
public:
    CManagerSessionTarget(CNetworkManager& manager, INetworkSessionEnvironment& environment)
        : m_manager(manager), m_environment(environment) {}

    bool IsHost() const override;
    uint32_t GetLocalAddress() const override;
    CEventGameInformation& GetGameInformation() override;
    void SendEventTo(const QN::CEvent& event, uint32_t address) override;
    std::string GetText(const char* key) override;

    std::string GetLocalUserName() override;
    std::string GetLocalAccountName() override;
    CGUID GetLocalUserGUID() override;
    int32_t GetApplicationVersionID() override;
    int32_t GetStaticDataChecksum() override;
    int32_t GetInternetConnection() override;

    void SetUserInformation(uint32_t address, const std::string& name, const std::string& account, const CGUID& guid,
                            int32_t connection) override;
    void SetUserAccountName(uint32_t address, const std::string& account) override;
    void SendGameInformation() override;
    void SetUserListText(const std::string& text) override;
    bool KickUser(uint32_t address, const std::string& reason, bool sendKickEvent) override;
    bool UserLeft(const CGUID& guid, uint32_t address, int32_t player, bool removeUser) override;

    int32_t IsMapKnown(const std::string& name, const std::string& guid, int32_t type) override;
    void ReceivedChatMessage(const std::string& text, bool allied, int32_t player) override;
    void ReceivedMarker(int32_t player, int32_t x, int32_t y) override;
    void KickSelf(const std::string& reason) override;

private:
    CNetworkManager& m_manager;
    INetworkSessionEnvironment& m_environment;
};

}  // namespace ENetworkX
