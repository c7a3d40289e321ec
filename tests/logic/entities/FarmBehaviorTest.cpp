/*
 * A farm is put together from two behaviors, one that holds a limited number of eating places and
 * one that opens and closes them as workers come and go. The test sends worker events to the farm,
 * lets units ask for a place, and reads the number of free places by a query. A counter shared by
 * the eaters shows how often they are told that their meal is over.
 */
#include "BuildingTestSupport.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/FarmBehavior.h"
#include "logic/entities/LimitedAttachmentBehavior.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace EntitiesTest {
namespace {

// Counts the 0x13003 events an eater gets.
class CLeftMealCounter : public EGL::IEventHandler {
public:
    explicit CLeftMealCounter(int& count) : m_count(count) {}
    void Handle(QN::CEvent*) override { ++m_count; }

private:
    int& m_count;
};

class FarmBehavior : public BuildingWorld {
protected:
    void SetUp() override {
        BuildingWorld::SetUp();
        uint32_t type = 0;
        GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
        auto places = std::make_unique<GGL::CLimitedAttachmentBehaviorProperties>();
        places->behaviorClass = GGL::CLimitedAttachmentBehavior::ClassId;
        // The limit is 4, yet the farm reports 0 free places until a worker has been added.
        places->attachments = {{"ATTACHMENT_WORKER_FARM", 4, false}};
        props.AddBehaviorProps(std::move(places));
        auto farm = std::make_unique<EGL::CGLEBehaviorProps>();
        farm->behaviorClass = GGL::CFarmBehavior::ClassId;
        props.AddBehaviorProps(std::move(farm));
        m_farm = m_world->Create(type, {3000.0f, 3000.0f});
        m_unitType = m_world->UnitType();
    }
    void Send(uint32_t eventId) {
        QN::CEvent event(eventId);
        EGL::GetEntityByID(m_farm)->DispatchEvent(event);
    }
    // The farm writes its reply into the query while the event is dispatched, so it can be read
    // straight afterwards.
    int FreePlaces() {
        GGL::CEventAttachmentTypeGetInteger query(GGL::AttachmentEvents::GetFreePlaces,
                                                  GGL::ATTACHMENT_WORKER_FARM.GetID());
        EGL::GetEntityByID(m_farm)->DispatchEvent(query);
        return query.answer;
    }
    // Makes a new eater and asks for a place for it; the request may be turned down without any
    // sign here. The handler is added before the request so that no event is missed. Eaters stand
    // 200 apart.
    uint32_t Eat() {
        const uint32_t eater = m_world->Create(m_unitType, {1000.0f + 200.0f * m_eaters, 1000.0f});
        ++m_eaters;
        EGL::GetEntityByID(eater)->AddEventHandler(0x13003, new CLeftMealCounter(m_leftMeal));
        GGL::CEventEntityAttachment request(GGL::AttachmentEvents::Attach, GGL::ATTACHMENT_WORKER_FARM.GetID(), eater,
                                            0x13003);
        EGL::GetEntityByID(m_farm)->DispatchEvent(request);
        return eater;
    }

    uint32_t m_farm = 0;
    uint32_t m_unitType = 0;
    int m_eaters = 0;
    int m_leftMeal = 0;
};

// The first eater comes while the places are closed and gets none, which is why 4 are free once a
// worker arrives. Two more eaters leave 2.
TEST_F(FarmBehavior, FirstWorkerOpensThePlacesAndAnyLeavingWorkerClosesThem) {
    EXPECT_EQ(FreePlaces(), 0);
    Eat();
    EXPECT_EQ(FreePlaces(), 0);
    Send(GGL::BuildingEvents::WorkerAdded);
    EXPECT_EQ(FreePlaces(), 4);
    Send(GGL::BuildingEvents::WorkerAdded);  // a second worker changes nothing
    Eat();
    Eat();
    EXPECT_EQ(FreePlaces(), 2);

    // Each eater is told by the farm, and again as its link breaks (these
    // eaters stay where a worker would leave).
    Send(GGL::BuildingEvents::WorkerRemoved);
    // Two attached eaters with two events each make 4; the eater that was turned down hears
    // nothing. One of the two workers is still there, but a single departure is enough to close
    // the places.
    EXPECT_EQ(m_leftMeal, 4);
    EXPECT_EQ(FreePlaces(), 0);
    EXPECT_EQ(EGL::Count(EGL::GetEntityByID(m_farm)->GetAttachable().LinksFromEntities(),
                         GGL::ATTACHMENT_WORKER_FARM.GetID()),
              0u);
    Send(GGL::BuildingEvents::WorkerRemoved);  // already closed: nobody is told again
    EXPECT_EQ(m_leftMeal, 4);
    Send(GGL::BuildingEvents::WorkerAdded);
    EXPECT_EQ(FreePlaces(), 4);
}

}  // namespace
}  // namespace EntitiesTest
