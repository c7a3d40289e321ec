#pragma once

#include "online/SecondsClock.h"
#include "platform/os/win32/SystemInfo.h"
#include "tools/onlinesim/OnlineSim.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace OnlineTest {

// A seconds clock the test sets. Every reading pumps the test server when
// one is given (so a client that waits inside a call is still answered) and
// then advances by `step` seconds.
class FakeClock final : public clSecondsClock {
public:
    explicit FakeClock(uint32_t start = 1000000) : m_now(start) {}

    uint32_t Now() override {
        if (m_server)
            m_server->Pump();
        const uint32_t now = m_now;
        m_now += m_step;
        return now;
    }

    void Advance(uint32_t seconds) { m_now += seconds; }
    void SetStep(uint32_t seconds) { m_step = seconds; }
    void PumpServer(OnlineSim::Server* server) { m_server = server; }

private:
    uint32_t m_now;
    uint32_t m_step = 0;
    OnlineSim::Server* m_server = nullptr;
};

// Runs `step` until `done` answers true, at most about 2 seconds of real time.
inline bool Eventually(const std::function<void()>& step, const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        step();
        if (done())
            return true;
        Win32::Sleep(1);
    }
    return false;
}

// An empty registry for the test, so no pinned key of the machine's applies.
class IsolatedRegistry {
public:
    IsolatedRegistry() { setenv("QN_REGISTRY_DIR", m_folder.Path().c_str(), 1); }
    ~IsolatedRegistry() { unsetenv("QN_REGISTRY_DIR"); }

    QNTest::TempDir& Folder() { return m_folder; }

private:
    QNTest::TempDir m_folder;
};

}  // namespace OnlineTest
