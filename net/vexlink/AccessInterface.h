#pragma once

#include <string>

namespace ENetworkVexlink {

// The game GUI's and the multiplayer session's view of the online session.
// One handler exists exactly as long as the manager; without a manager the
// answers are false and empty. Not deleted through this interface.
class CAccessInterface {
public:
    // The manager's state text (empty while its debug text is off); true.
    virtual bool GetStateText(std::string& text) = 0;
    // The manager's state is 2 (connected) or beyond.
    virtual bool IsLogInStarted() = 0;
    // The manager's state is -1.
    virtual bool IsError() = 0;
    // The client plays a match (its match state is above 0).
    virtual bool IsInMatch() = 0;
    // The stored account name; empty without a manager.
    virtual std::string GetAccountName() = 0;

protected:
    ~CAccessInterface() = default;
};

class CAccessInterfaceHandler final : public CAccessInterface {
public:
    bool GetStateText(std::string& text) override;
    bool IsLogInStarted() override;
    bool IsError() override;
    bool IsInMatch() override;
    std::string GetAccountName() override;
};

// The handler while the manager exists, else null.
CAccessInterface* GetAccessInterfaceHandler();
// Made and destroyed by the manager; making it again while it exists does nothing.
void CreateAccessInterfaceHandler();
void DestroyAccessInterfaceHandler();

}  // namespace ENetworkVexlink
