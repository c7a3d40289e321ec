#pragma once

#include <cstdint>
#include <string>

namespace ENetworkX {

class CNetworkManager;

// The game GUI's read-mostly view of the running multiplayer session.
// Player ids are slots 1 to 8. Not deleted through this interface.
class CAccessInterface {
public:
    virtual int32_t GetNetTick() = 0;
    virtual int32_t GetGameTicksPerNetTick() = 0;
    virtual bool IsInSync() = 0;
    virtual uint32_t GetLocalNetworkAddress() = 0;
    virtual bool IsHost() = 0;
    virtual int32_t GetNumberOfUsers() = 0;
    virtual bool IsPlayerOnHost(int32_t playerId) = 0;
    virtual bool IsHumanAttached(int32_t playerId) = 0;
    virtual bool HasHumanLeft(int32_t playerId) = 0;
    virtual bool IsHanging() = 0;
    virtual bool GetReasonForHanging(std::string& text) = 0;
    virtual bool GetStatisticsText(std::string& text) = 0;
    // Sends the map marker to every machine, this one included.
    virtual bool SendMarker(int32_t markerType, float worldX, float worldY) = 0;

protected:
    ~CAccessInterface() = default;
};

// Answers every question from the network manager; neutral answers without one.
class CAccessInterfaceHandler final : public CAccessInterface {
public:
    explicit CAccessInterfaceHandler(CNetworkManager* manager) : m_manager(manager) {}

    int32_t GetNetTick() override;
    int32_t GetGameTicksPerNetTick() override;
    bool IsInSync() override;
    uint32_t GetLocalNetworkAddress() override;
    bool IsHost() override;
    int32_t GetNumberOfUsers() override;
    bool IsPlayerOnHost(int32_t playerId) override;
    bool IsHumanAttached(int32_t playerId) override;
    bool HasHumanLeft(int32_t playerId) override;
    bool IsHanging() override;
    bool GetReasonForHanging(std::string& text) override;
    bool GetStatisticsText(std::string& text) override;
    bool SendMarker(int32_t markerType, float worldX, float worldY) override;

private:
    uint32_t GetPlayerAddress(int32_t playerId) const;

    CNetworkManager* m_manager;
};

}  // namespace ENetworkX
