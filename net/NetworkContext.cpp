/*
 * Builds and owns the network manager and gives the rest of the program one place to reach it.
 * CreateManager picks the configuration, handler, environment and event class filter, taking the
 * context's own where set and a fallback otherwise. The free functions act on the current context,
 * which is the one given to SetNetworkContext or else a program-wide one. Until a manager is
 * created, and after it is destroyed, they return null.
 */
#include "net/NetworkContext.h"

#include "core/Log.h"
#include "net/PellixHandler.h"
#include "net/StartUpData.h"

namespace ENetworkX {

namespace {

// The handler of a manager whose factory made none (tests that must open no
// port): its start fails, so no session runs.
class CNoNetworkHandler final : public INetworkHandler {
public:
    bool Init(bool) override {
        // Static, so the message appears once per run however many managers try to start.
        static bool logged = false;
        if (!logged)
            QN::Log("No network handler: no multiplayer session starts.\n");
        logged = true;
        return false;
    }
    bool Connect(uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    void Shutdown() override {}
    bool Update() override { return true; }
    void StopBroadcast() override {}
    uint32_t GetLocalAddress() const override { return NetworkAddress::None; }
    bool SendToAll(uint16_t, const uint8_t*, uint32_t) override { return false; }
    bool SendToHost(uint16_t, const uint8_t*, uint32_t) override { return false; }
    bool SendTo(uint16_t, const uint8_t*, uint32_t, uint32_t) override { return false; }
    int32_t GetNumberOfUsers() const override { return 0; }
    std::string GetUserName(uint32_t) const override { return ""; }
    std::string GetUserAccountName(uint32_t) const override { return ""; }
    int32_t GetMinimumConnectionKind() const override { return 0; }
    void PingAll() override {}
    void ResetPings() override {}
    int32_t GetHighestPing() const override { return 0; }
    void ClearTraffic() override {}
    std::string GetStatisticsText() const override { return ""; }
};

// Returns a reference to the pointer so that callers can assign it. As a function-local static it
// is ready even when used during another static's initialisation.
CNetworkContext*& Current() {
    static CNetworkContext* current = nullptr;
    return current;
}

}  // namespace

CNetworkContext::CNetworkContext() = default;

CNetworkContext::~CNetworkContext() {
    // The manager goes first, while this context can still be the current one. Clearing the
    // pointer afterwards keeps GetNetworkContext from returning a destroyed object.
    DestroyManager();
    if (Current() == this)
        Current() = nullptr;
}

void CNetworkContext::CreateManager() {
    // A second call keeps the existing manager; new settings take effect only after
    // DestroyManager.
    if (m_manager)
        return;
    // Without a configuration of its own the context uses the shared one, which may read the file
    // at this point.
    const CNetworkConfigurationData& configuration = m_configuration ? *m_configuration : GetNetworkConfiguration();
    std::unique_ptr<INetworkHandler> handler;
    if (m_handlerFactory)
        handler = m_handlerFactory();
    else
        handler = std::make_unique<Pellix::CPellixHandler>(configuration);
    // Covers a factory that returned null, so the manager gets a handler in every case.
    if (!handler)
        handler = std::make_unique<CNoNetworkHandler>();
    INetworkSessionEnvironment& environment = m_environment ? *m_environment : m_scriptEnvironment;
    CNetworkStartUp startUp;
    // The start-up values must be filled in before the manager is constructed from them.
    environment.GetStartUp(startUp);
    CStartUpData* data = GetStartUpData();
    const CEventClassFilter& classes = data ? data->GetEventClassFilter() : m_noStartUpClasses;
    m_manager = std::make_unique<CNetworkManager>(std::move(handler), environment, configuration, startUp, classes);
}

void CNetworkContext::DestroyManager() {
    m_manager.reset();
}

CNetworkContext& GetNetworkContext() {
    static CNetworkContext program;
    CNetworkContext* current = Current();
    // The program-wide context is used whenever none is set, so passing null to SetNetworkContext
    // returns to it.
    return current ? *current : program;
}

void SetNetworkContext(CNetworkContext* context) {
    // Only the pointer is stored: the caller keeps ownership, and the context's destructor
    // withdraws it if it is still current.
    Current() = context;
}

void CreateNetworkManager() {
    GetNetworkContext().CreateManager();
}

void DestroyNetworkManager() {
    GetNetworkContext().DestroyManager();
}

CNetworkManager* GetNetworkManager() {
    return GetNetworkContext().GetManager();
}

CAccessInterface* GetAccessInterfaceHandler() {
    CNetworkManager* manager = GetNetworkManager();
    // Callers must expect null, as there may be no manager.
    return manager ? &manager->GetAccessInterface() : nullptr;
}

}  // namespace ENetworkX
