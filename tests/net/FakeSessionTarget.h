/*
 * Implements the session's event target without a session behind it. Queries answer from public
 * fields or fixed values, while requests to act are appended to public lists that a test reads
 * back in call order. A test sets the fields first, passes the object to the event handling and
 * then compares the lists. Nothing here clears a list, so records add up over the life of one
 * object.
 */
#pragma once

// A recording stand-in for what the session's event handling acts on.
#include "net/EventGameInformation.h"
#include "net/SessionEvents.h"

#include <string>
#include <vector>

namespace NetTest {

class FakeSessionTarget : public ENetworkX::ISessionEventTarget {
public:
    bool IsHost() const override { return host; }
    uint32_t GetLocalAddress() const override { return localAddress; }
    ENetworkX::CEventGameInformation& GetGameInformation() override { return information; }
    // Keeps the type and the address but not the content, so a test can tell which event went
    // where and nothing holds on to the event after the call.
    void SendEventTo(const QN::CEvent& event, uint32_t address) override {
        sent.push_back({event.GetEventType(), address});
    }
    // Puts the key itself into the text, so an expected string shows which key was asked for:
    // "A/B" comes back as "<A/B>". The key must not be null.
    std::string GetText(const char* key) override { return std::string("<") + key + ">"; }
    std::string GetLocalUserName() override { return "Aldric"; }
    std::string GetLocalAccountName() override { return account; }
    ENetworkX::CGUID GetLocalUserGUID() override { return ENetworkX::CGUID(5, 6, 7, 8); }
    int32_t GetApplicationVersionID() override { return 111; }
    int32_t GetStaticDataChecksum() override { return 222; }
    int32_t GetInternetConnection() override { return 3; }
    // The GUID and the two unnamed values are dropped. "Brenna" at address 5 is stored as
    // "Brenna@5", with the address in decimal.
    void SetUserInformation(uint32_t address, const std::string& name, const std::string&, const ENetworkX::CGUID&,
                            int32_t) override {
        stored.push_back(name + "@" + std::to_string(address));
    }
    // Shares the list with SetUserInformation, which keeps the order of both kinds of call
    // visible; the prefix tells them apart.
    void SetUserAccountName(uint32_t address, const std::string& name) override {
        stored.push_back("account " + name + "@" + std::to_string(address));
    }
    void SendGameInformation() override { ++gameInformationSent; }
    void SetUserListText(const std::string& text) override { userList = text; }
    bool KickUser(uint32_t address, const std::string& reason, bool sendKickEvent) override {
        kicks.push_back({address, reason, sendKickEvent});
        return true;
    }
    bool UserLeft(const ENetworkX::CGUID&, uint32_t address, int32_t player, bool removeUser) override {
        left.push_back({address, player, removeUser});
        return true;
    }
    int32_t IsMapKnown(const std::string&, const std::string&, int32_t) override { return mapKnown; }
    void ReceivedChatMessage(const std::string& text, bool allied, int32_t player) override {
        chats.push_back({text, allied, player});
    }
    void ReceivedMarker(int32_t player, int32_t x, int32_t y) override { markers.push_back({player, x, y}); }
    void KickSelf(const std::string& reason) override { selfKicks.push_back(reason); }

    struct Sent {
        // The push_back calls fill these structs by member order. Both members have the same type,
        // so swapping them would still compile and record them the wrong way round.
        uint32_t id, address;
    };
    struct Kick {
        uint32_t address;
        std::string reason;
        bool withEvent;
    };
    struct Left {
        uint32_t address;
        int32_t player;
        bool removeUser;
    };
    struct Chat {
        std::string text;
        bool allied;
        int32_t player;
    };
    struct Marker {
        int32_t player, x, y;
    };

    bool host = true;
    uint32_t localAddress = 0xEFFFFFCC;
    std::string account;
    int32_t mapKnown = 2;
    ENetworkX::CEventGameInformation information;
    std::vector<Sent> sent;
    std::vector<std::string> stored;
    int gameInformationSent = 0;
    std::string userList;
    std::vector<Kick> kicks;
    std::vector<Left> left;
    std::vector<Chat> chats;
    std::vector<Marker> markers;
    std::vector<std::string> selfKicks;
};

}  // namespace NetTest
