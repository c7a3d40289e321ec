#pragma once

#include "net/AccessInterface.h"
#include "net/NetworkHandler.h"
#include "net/NetworkManager.h"
#include "net/ScriptSessionEnvironment.h"

#include <functional>
#include <memory>

namespace ENetworkX {

// What stands behind the session's globals: the one network manager, the
// handler each new manager is made with and the program around it. The
// program has one context; a test may make several and set each in turn, so
// that several managers share one process. A context owns its manager.
class CNetworkContext {
public:
    using HandlerFactory = std::function<std::unique_ptr<INetworkHandler>()>;

    CNetworkContext();
    ~CNetworkContext();
    CNetworkContext(const CNetworkContext&) = delete;
    CNetworkContext& operator=(const CNetworkContext&) = delete;

    // Makes the manager over a new handler, with the start-up data's values and
    // event classes and the user's network configuration; nothing when one exists.
    void CreateManager();
    void DestroyManager();
    CNetworkManager* GetManager() const { return m_manager.get(); }

    // Handlers of later managers (else the network library's); a factory that
    // makes none gives a manager whose network never starts.
    void SetHandlerFactory(HandlerFactory factory) { m_handlerFactory = std::move(factory); }
    // The program around later managers; null: the scripts' own. Not owned.
    void SetEnvironment(INetworkSessionEnvironment* environment) { m_environment = environment; }
    // The configuration of later managers; null: the user's "NetConfig.xml". Not owned.
    void SetConfiguration(const CNetworkConfigurationData* configuration) { m_configuration = configuration; }

private:
    HandlerFactory m_handlerFactory;
    INetworkSessionEnvironment* m_environment = nullptr;
    const CNetworkConfigurationData* m_configuration = nullptr;
    CScriptSessionEnvironment m_scriptEnvironment;
    CEventClassFilter m_noStartUpClasses;
    std::unique_ptr<CNetworkManager> m_manager;
};

// The context the globals answer from: the one set last, else the program's own.
CNetworkContext& GetNetworkContext();
// Makes `context` the current one; null returns to the program's own.
void SetNetworkContext(CNetworkContext* context);

// The current context's manager: made (nothing when it exists), destroyed (nothing when there is none), or null.
void CreateNetworkManager();
void DestroyNetworkManager();
CNetworkManager* GetNetworkManager();
// The access interface of the current manager, or null without one.
CAccessInterface* GetAccessInterfaceHandler();

}  // namespace ENetworkX
