/*
 * Keeps the single start-up data object, which owns the callback sink and the local machine, and
 * hands it out between CreateStartUpData and DestroyStartUpData; outside that span the getters
 * return null.
 */
#include "net/StartUpData.h"

namespace ENetworkX {

namespace {

std::unique_ptr<CStartUpData>& Instance() {
    static std::unique_ptr<CStartUpData> instance;
    return instance;
}

}  // namespace

CStartUpData::CStartUpData()
    : m_sink(std::make_unique<CLuaCallbackSink>()), m_localMachine(std::make_unique<CLocalMachine>(*m_sink)) {}

CStartUpData::~CStartUpData() {
    // The local machine was made with a reference to the sink, so it has to go first.
    m_localMachine.reset();
    m_sink.reset();
}

void CStartUpData::SetServerIP(int32_t a, int32_t b, int32_t c, int32_t d) {
    m_serverIp[0] = a;
    m_serverIp[1] = b;
    m_serverIp[2] = c;
    m_serverIp[3] = d;
}

void CreateStartUpData() {
    // A repeated call keeps the existing object and its values.
    if (!Instance())
        Instance() = std::make_unique<CStartUpData>();
}

void DestroyStartUpData() {
    Instance().reset();
}

CStartUpData* GetStartUpData() {
    return Instance().get();
}

CLocalMachine* GetLocalMachine() {
    CStartUpData* startUp = GetStartUpData();
    return startUp ? &startUp->GetLocalMachine() : nullptr;
}

}  // namespace ENetworkX
