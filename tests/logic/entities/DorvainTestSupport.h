#pragma once

#include "EntitiesTestSupport.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainServices.h"
#include "logic/game/HeadsProps.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/Technology.h"

#include <cstdint>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <vector>

namespace EntitiesTest {

// Services of the tests: weather, research states, technologies and the
// buildings are set by the test; attraction calls are noted.
class CFakeDorvainServices : public GGL::IDorvainServices {
public:
    int32_t GetWeatherState() override { return weather; }
    bool IsHostile(int player, int other) override { return hostile.count({player, other}) != 0; }
    uint32_t GetResearchState(int player, uint32_t technology) override {
        return researched.count({player, technology}) ? 4u : 0u;
    }
    const GGL::STechnology* GetTechnology(uint32_t technology) override {
        return technology < technologies.size() ? &technologies[technology] : nullptr;
    }
    void AddToAttraction(int, uint32_t id) override { attraction.push_back(static_cast<int32_t>(id)); }
    void RemoveFromAttraction(int, uint32_t id) override { attraction.push_back(-static_cast<int32_t>(id)); }
    void NoteEntityTypeLeft(int, uint32_t type) override { typesLeft.push_back(type); }
    bool IsBuilding(EGL::CGLEEntity& entity) override { return buildings.count(entity.GetID()) != 0; }
    EGL::C2DVector GetDoorOffset(EGL::CGLEEntity&) override { return {100.0f, 0.0f}; }
    EGL::C2DVector GetLeaveOffset(EGL::CGLEEntity&) override { return {300.0f, 0.0f}; }
    EGL::C2DVector GetLeavePosition(EGL::CGLEEntity& b) override {
        return {b.GetPosition().x + 300.0f, b.GetPosition().y};
    }
    EGL::C2DVector GetApproachPosition(EGL::CGLEEntity& b) override {
        return {b.GetPosition().x, b.GetPosition().y - 400.0f};
    }
    bool IsLeavePositionClear(EGL::CGLEEntity&) override { return leaveClear; }
    uint32_t ScheduleDeparture(EGL::CGLEEntity&) override { return departure; }

    int32_t weather = 1;
    std::set<std::pair<int, int>> hostile;
    std::set<std::pair<int, uint32_t>> researched;
    std::vector<GGL::STechnology> technologies;
    std::vector<int32_t> attraction;
    std::vector<uint32_t> typesLeft;
    std::set<uint32_t> buildings;
    bool leaveClear = true;
    uint32_t departure = 0;
};

// An event handler running a function.
class CFunctionHandler : public EGL::IEventHandler {
public:
    explicit CFunctionHandler(std::function<void(QN::CEvent*)> function) : m_function(std::move(function)) {}
    void Handle(QN::CEvent* event) override { m_function(event); }

private:
    std::function<void(QN::CEvent*)> m_function;
};

// The entities world with person-unit types, fake services, published rules,
// entity categories and a head set of three heads (models 11, 12, 13).
class DorvainWorld : public EntitiesWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // A person-unit type; `setup` may change its props before they are filed.
    uint32_t DorvainType(const std::function<void(GGL::CGLDorvainProps&)>& setup = {});
    uint32_t CreateUnit(uint32_t type, EGL::C2DVector position, int32_t headIndex = 0, int player = 1);
    GGL::CDorvain& Dorvain(uint32_t id);
    // The unit answers the bool query with `value`.
    void AnswerBool(uint32_t id, uint32_t eventId, bool value);
    void AnswerInt(uint32_t id, uint32_t eventId, int value);
    // The ids of the events of the id the unit receives.
    std::vector<uint32_t>& Note(uint32_t id, uint32_t eventId);
    // A soldier attaches itself to its leader.
    void Join(uint32_t soldier, uint32_t leader);

    CFakeDorvainServices m_services;
    GGL::CLogicProperties m_rules;
    GGL::CHeadsProps m_heads;
    QN::CIDManagerEx* m_categories = nullptr;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> m_noted;
};

}  // namespace EntitiesTest
