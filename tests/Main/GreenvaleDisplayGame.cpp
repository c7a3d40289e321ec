/*
 * Sets up the base game fixture before the engine, and tears down in the reverse order.
 */
#include "GreenvaleDisplayGame.h"

#include "Main/TestEngine.h"
#include "display/GameDisplay.h"

namespace QNTest {

GreenvaleDisplayGame::GreenvaleDisplayGame(D3D9::BackEnd backEnd, int32_t width, int32_t height)
    : m_backEnd(backEnd), m_width(width), m_height(height) {}

// Defined here because the header only forward-declares CTestEngine, and unique_ptr needs the
// complete type to delete it.
GreenvaleDisplayGame::~GreenvaleDisplayGame() = default;

void GreenvaleDisplayGame::SetUp() {
    GreenvaleGame::SetUp();
    m_engine = std::make_unique<CTestEngine>(m_backEnd, m_width, m_height);
    QNRw::SEngineSettings settings;
    settings.extraPlugins = GD::RegisterDisplayPlugins;
    // A failure returns from this function only, so a derived SetUp has to check HasFatalFailure
    // before going on.
    ASSERT_TRUE(m_engine->Start(settings)) << (m_backEnd == D3D9::BackEnd::OpenGL
                                                   ? "no OpenGL 4.5 through EGL (Mesa llvmpipe)"
                                                   : "no engine on the recording back end");
}

void GreenvaleDisplayGame::TearDown() {
    End();
    m_engine.reset();
    GreenvaleGame::TearDown();
}

}  // namespace QNTest
