/*
 * Provides the base test world, a log capture, XML and binary helpers, and a journal of events for
 * the entity tests. SetUp publishes the attachment types, creates the script state and then the
 * world that uses both; TearDown undoes this in reverse. The world gets the address of m_props, so
 * a test can file unit types after the world exists and create units of them. Each such unit
 * carries the evasion behaviour and a test behaviour that writes the events it sees to the shared
 * journal.
 */
#include "EntitiesTestSupport.h"

#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/game/StaticGameIDs.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaState.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace EntitiesTest {

bool ReadXml(const std::string& xml, QN::IObject& object) {
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // Writing leaves the position at the end of the text, so the stream is rewound before the
    // serializer reads it.
    stream.SetPosition(0);
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    return serializer->Deserialize(&stream, &object);
}

std::string WriteXml(QN::IObject& object) {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    serializer->Serialize(&stream, &object);
    // The size is passed along because the buffer is raw bytes and need not end in a zero.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

std::vector<uint8_t> Save(QN::IObject& object) {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    writer->Serialize(&stream, &object);
    const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
    // Copies the bytes out, since the buffer belongs to the local stream and goes away with it.
    return {bytes, bytes + stream.GetSize()};
}

CLogCapture::CLogCapture() {
    QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
}

CLogCapture::~CLogCapture() {
    // Text() may have closed the log already. The close comes before m_dir is destroyed, because
    // members are destroyed after this body has run.
    if (!m_closed)
        QN::CloseLogFile();
}

// Closes the log before reading, so that the file holds everything written so far. This ends the
// capture: later log lines are not recorded, and a second call reads the same file again.
std::string CLogCapture::Text() {
    if (!m_closed) {
        QN::CloseLogFile();
        m_closed = true;
    }
    std::ifstream file(m_dir.Path() / "test.log", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// One journal serves the whole test process; EntitiesWorld::SetUp empties it, so a test sees only
// its own lines.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void CTestEvadeBehavior::AddHandlers(uint32_t id) {
    GGL::CEvadeBehaviorBase::AddHandlers(id);
    // One method handles all seven ids, and the journal keeps them apart by the id in each line.
    for (uint32_t event : {EGL::EventId::PauseMovement, EGL::EventId::ResumeMovement, GGL::MovementEvents::MakeWay,
                           GGL::MovementEvents::RemoveWait, GGL::MovementEvents::WaiterGone, LinkEventA, LinkEventB})
        GetEntity()->AddEventHandler(
            event, new EGL::TEventHandler<0, QN::CEvent, CTestEvadeBehavior>(this, &CTestEvadeBehavior::OnEvent));
}

void CTestEvadeBehavior::OnEvent(QN::CEvent* event) {
    const auto* entity = dynamic_cast<const EGL::CEvent1Entity*>(event);
    char line[64];
    // Unit 5 getting LinkEventA about entity 7 gives "5 7001 7"; an event that carries no entity
    // ends in 0. Three 32-bit numbers with their spaces need at most 31 bytes with the final zero,
    // so 64 is enough.
    std::snprintf(line, sizeof line, "%u %X %u", static_cast<unsigned>(entityId),
                  static_cast<unsigned>(event->GetEventType()), entity ? static_cast<unsigned>(entity->GetEntityID()) : 0u);
    Journal().push_back(line);
}

void EntitiesWorld::SetUp() {
    Journal().clear();
    m_attachmentIds = QN::CIDManagerEx::Create();
    // The manager has to be published before ResolveAll, which looks up the ids of the static
    // attachment types.
    GGL::PublishedAccessors().attachmentTypeIds = m_attachmentIds;
    GGL::StaticAttachmentTypeList().ResolveAll();
    m_script = EScr::CreateLuaState(nullptr, false);
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &m_props;
    params.logicScriptState = m_script;
    m_world = EGL::CGLEGameLogic::Create(params);
    ASSERT_NE(m_world, nullptr);
    m_world->NewMap(64, 64);
    m_world->GetTaskListMgr().LoadAll();
}

void EntitiesWorld::TearDown() {
    // The world goes first because it was created with the script state closed next. The
    // attachment manager is unpublished before its release, so no accessor points to a released
    // object.
    EGL::IGLEGameLogic::Release(m_world);
    EScr::CloseLuaState(m_script);
    GGL::PublishedAccessors().attachmentTypeIds = nullptr;
    m_attachmentIds->Release();
}

uint32_t EntitiesWorld::UnitType(int32_t basePriority, bool shouldEvade) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CEvadingEntity::ClassId;
    props->accessCategory = 1;
    auto evasion = std::make_unique<GGL::CEvadeExecutionBehaviorProps>();
    evasion->behaviorClass = GGL::CEvadeExecutionBehavior::ClassId;
    evasion->basePriority = basePriority;
    evasion->shouldEvade = shouldEvade;
    // Props are filled in before the move, since the unique_ptr is empty afterwards.
    props->AddBehaviorProps(std::move(evasion));
    auto request = std::make_unique<EGL::CGLEBehaviorProps>();
    request->behaviorClass = CTestEvadeBehavior::ClassId;
    props->AddBehaviorProps(std::move(request));
    const uint32_t type = m_nextType++;
    m_props.SetProps(type, std::move(props));
    return type;
}

uint32_t EntitiesWorld::Create(uint32_t type, EGL::C2DVector position, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    return m_world->CreateEntity(creator, true);
}

GGL::CEvadingEntity& EntitiesWorld::Unit(uint32_t id) {
    auto* unit = dynamic_cast<GGL::CEvadingEntity*>(EGL::GetEntityByID(id));
    EXPECT_NE(unit, nullptr) << id;
    return *unit;
}

GGL::CEvadeExecutionBehavior& EntitiesWorld::Exec(uint32_t id) {
    GGL::CEvadingEntity& unit = Unit(id);
    // Finds the behaviour by its class and not by position, so the order in which UnitType adds
    // behaviours does not matter here.
    for (size_t i = 0; i < unit.GetBehaviorCount(); ++i) {
        if (auto* evasion = dynamic_cast<GGL::CEvadeExecutionBehavior*>(unit.GetBehavior(i)))
            return *evasion;
    }
    ADD_FAILURE() << "no evasion behaviour on " << id;
    // The function must return a reference even after the failure is recorded, so it hands out one
    // static object that belongs to no unit.
    static GGL::CEvadeExecutionBehavior none;
    return none;
}

void EntitiesWorld::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        m_world->Tick(nullptr);
}

}  // namespace EntitiesTest

// Registers the class under its ClassId, the id UnitType puts into the behaviour props, so the
// world can create the behaviour from them.
QN_REGISTER_CLASS(EntitiesTest::CTestEvadeBehavior);
