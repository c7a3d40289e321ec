/*
 * Holds the pointers of a running game from Init to Shutdown without owning them.
 */
#include "Main/GameModes/NullGameGui.h"

#include "core/Log.h"

namespace Framework {

void CNullGameGui::Init(QN::IPostEvent* commandSink, void* logicInterface, EScr::CLuaState*) {
    if (!m_logged) {
        m_logged = true;
        QN::Log("The game GUI is not there yet.\n");
    }
    m_commandSink = commandSink;
    m_logicInterface = logicInterface;
    m_initialised = true;
}

// m_logged stays set, so a later Init stays quiet.
void CNullGameGui::Shutdown() {
    m_commandSink = nullptr;
    m_logicInterface = nullptr;
    m_initialised = false;
}

}  // namespace Framework
