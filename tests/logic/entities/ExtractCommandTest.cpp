/*
 * A stone pile and a serf are placed, the extraction command is handed to the command services,
 * and a handler on the serf catches the order that results.
 */
#include "ResourceTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/game/CommandHandlers.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"

// The extraction command of serfs.
namespace EntitiesTest {

namespace {

constexpr int32_t GoodStone = 6;

// Notes the provider a serf was sent to.
class CExtractOrder : public EGL::IEventHandler {
public:
    // Writes through a reference, so the caller's variable must outlive the serf's handler.
    explicit CExtractOrder(uint32_t& provider) : m_provider(provider) {}
    // The cast is unchecked; it relies on the handler being registered for one event id, which
    // carries an entity.
    void Handle(QN::CEvent* event) override { m_provider = static_cast<EGL::CEvent1Entity*>(event)->GetEntityID(); }

private:
    uint32_t& m_provider;
};

TEST_F(ResourceWorld, ASerfExtractsFromTheNearestProviderNearThePosition) {
    const uint32_t stone = m_world->PileType(GoodStone, 10);
    const uint32_t pile = m_world->MakePile(stone, {2000.0f, 2000.0f});
    const uint32_t serf = m_world->Create(1, {1000.0f, 1000.0f});
    uint32_t provider = 0;
    EGL::GetEntityByID(serf)->AddEventHandler(0x10009, new CExtractOrder(provider));
    GGL::CNetEventExtractResource extract(0x11019);
    extract.serfId = serf;
    extract.resourceType = GoodStone;
    // The distance counts from the commanded position and not from the serf, which stands far off:
    // 300 to the pile gives no order, 50 does.
    extract.position = {2300.0f, 2000.0f};  // beyond 100 of the pile: nothing
    GGL::GetCommandEntityServices()->HandleCommand(extract, true);
    EXPECT_EQ(provider, 0u);
    extract.position = {2050.0f, 2000.0f};
    GGL::GetCommandEntityServices()->HandleCommand(extract, true);
    EXPECT_EQ(provider, pile);
}

}  // namespace

}  // namespace EntitiesTest
