// Registers the session's classes with the class factory before the program
// starts, from this one static object in a fixed order.
#include "core/ClassFactory.h"
#include "net/EventGameInformation.h"
#include "net/GUID.h"
#include "net/NetworkConfigurationData.h"
#include "net/NetworkEvents.h"

namespace ENetworkX {

namespace {

// Gives the factory a plain function per class, so T needs a default constructor.
template <class T>
QN::IObject* Create() {
    return new T();
}

// Takes the id and the field table from T itself, so only the name is spelled out by the caller.
template <class T>
void Register(const char* name) {
    QN::GetClassFactory()->AddClass(T::ClassId, name, &Create<T>, T::GetFieldTable());
}

struct CClassRegistration {
    // A new session event needs a line here and its id in CEventClassFilter, which decides what is
    // accepted from the network.
    CClassRegistration() {
        Register<CGUID>("ENetworkX::CGUID");
        Register<CEventBase>("ENetworkX::CEventBase");
        Register<CEvent3Integers>("ENetworkX::CEvent3Integers");
        Register<CEventGameInformation>("ENetworkX::CEventGameInformation");
        Register<CEventUserInformation>("ENetworkX::CEventUserInformation");
        Register<CEventUserConnectVexlinkAccount>("ENetworkX::CEventUserConnectVexlinkAccount");
        Register<CEventSendMessage>("ENetworkX::CEventSendMessage");
        Register<CEventSendMarker>("ENetworkX::CEventSendMarker");
        Register<CEventUserChecksum>("ENetworkX::CEventUserChecksum");
        Register<CEventUserLeave>("ENetworkX::CEventUserLeave");
        Register<CEventUserReJoinGame>("ENetworkX::CEventUserReJoinGame");
        Register<CEventKickUser>("ENetworkX::CEventKickUser");
        Register<CNetworkConfigurationData>("ENetworkX::CNetworkConfigurationData");
    }
};

// Its constructor does the work. No other file can refer to it, so a linker would leave this
// object file out of a static library unless told to keep it.
const CClassRegistration s_registration;

}  // namespace

}  // namespace ENetworkX
