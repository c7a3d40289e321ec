#pragma once

#include "core/IDManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/EvadeBehaviorBase.h"
#include "logic/entities/EvadeExecutionBehavior.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace EntitiesTest {

// The object read from XML; false when the XML is malformed.
bool ReadXml(const std::string& xml, QN::IObject& object);
std::string WriteXml(QN::IObject& object);
// The binary object stream of an object, and an object of the class read from it (null when refused).
std::vector<uint8_t> Save(QN::IObject& object);

// What the log gets while it lives.
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    std::string Text();

private:
    QNTest::TempDir m_dir;
    bool m_closed = false;
};

// What the journal behaviours saw: "<entity> <event hex> <payload entity>".
std::vector<std::string>& Journal();

// The request behaviour of the test units (the workers', soldiers' and
// leaders' are alike); it also journals what evasion tells the movement and
// the link events of the tests.
class CTestEvadeBehavior : public GGL::CEvadeBehaviorBase {
public:
    static constexpr uint32_t ClassId = 0x7E57EB01;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

private:
    void OnEvent(QN::CEvent* event);
};

// Link event ids of the tests.
inline constexpr uint32_t LinkEventA = 0x7001;
inline constexpr uint32_t LinkEventB = 0x7002;

// A world of 64 x 64 with units made in code, and the game's attachment types
// in a published manager.
class EntitiesWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A unit type: evading entity, person-unit props, the evasion behaviour and the test request behaviour.
    uint32_t UnitType(int32_t basePriority = 1, bool shouldEvade = true);
    uint32_t Create(uint32_t type, EGL::C2DVector position, int player = 1);
    GGL::CEvadingEntity& Unit(uint32_t id);
    GGL::CEvadeExecutionBehavior& Exec(uint32_t id);
    void Ticks(int turns);

    EGL::CGLEEntitiesProps m_props{nullptr, nullptr};
    uint32_t m_nextType = 1;
    QN::CIDManagerEx* m_attachmentIds = nullptr;
    EScr::CLuaState* m_script = nullptr;  // the logic's script state
    EGL::CGLEGameLogic* m_world = nullptr;
};

}  // namespace EntitiesTest
