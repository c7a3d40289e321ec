#pragma once

#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/C2DVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace EngineTest {

// What the test entities saw, in order: "tick <id>" and "event <hex id> <entity id>".
std::vector<std::string>& Journal();

// An entity that writes its ticks and the events offered to it into the journal.
class CJournalEntity : public EGL::CGLEEntity {
public:
    void Tick() override;
    void DispatchEvent(QN::CEvent& event) override;
};

// A test with a world that is deleted at its end.
class WorldTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A base entity of `type` made by the world for `player` at `position`.
    uint32_t Create(uint32_t type, int player = 0, EGL::C2DVector position = {});

    EGL::CGLEGameLogic* m_world = nullptr;
};

// An event handler bound to a counter object.
struct CCounter {
    int calls = 0;
    std::vector<int>* order = nullptr;
    int tag = 0;
    void OnEvent(QN::CEvent*) {
        ++calls;
        if (order)
            order->push_back(tag);
    }
};

EGL::IEventHandler* CountingHandler(CCounter& counter);

}  // namespace EngineTest
