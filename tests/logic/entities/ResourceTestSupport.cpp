/*
 * Sets up the world in which pile and tree tests run. The constructor publishes three effect names
 * in the global id table, and the type builders register property records under fresh ids that
 * MakePile and the base world's Create then turn into entities. A tree type refers to a pile type
 * by id, so the pile type is built first. Effects reads back what the entities have played.
 */
#include "ResourceTestSupport.h"

#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/ResourceDoodadBehavior.h"
#include "logic/entities/TreeBehavior.h"
#include "logic/interfaces/EngineIDManagers.h"

namespace EntitiesTest {

CResourceWorld::CResourceWorld() {
    effectIds = QN::CIDManagerEx::Create();
    fxDestroyTree = effectIds->AddID("FXDestroyTree", 0);
    fxSummer = effectIds->AddID("FXTreeSummer", 0);
    fxWinter = effectIds->AddID("FXTreeWinter", 0);
    // The table must be in place before ResolveAll, which looks the static effect entries up by
    // name in it.
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, effectIds);
    EGL::StaticEffectTypeList().ResolveAll();
}

CResourceWorld::~CResourceWorld() {
    // The table is emptied and the entries resolved again before the release, so that no static
    // entry keeps an id from this manager.
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, nullptr);
    EGL::StaticEffectTypeList().ResolveAll();
    effectIds->Release();
}

uint32_t CResourceWorld::PileType(int32_t good, int32_t amount, float radius, bool tree) {
    auto pile = std::make_unique<GGL::CResourceDoodadProperties>();
    pile->entityClass = GGL::CResourceDoodad::ClassId;
    pile->accessCategory = 4;
    pile->terrainPos1 = {-100.0f, -100.0f};
    pile->terrainPos2 = {100.0f, 100.0f};
    pile->radius = radius;
    pile->models = {10};
    pile->model1 = Model1;
    pile->model2 = Model2;
    auto behavior = std::make_unique<GGL::CGLResourceDoodadBehaviorProps>();
    behavior->behaviorClass = GGL::CResourceDoodadBehavior::ClassId;
    behavior->resource.good = good;
    // This is the amount for piles whose creator brings none.
    behavior->resource.amount = amount;
    pile->AddBehaviorProps(std::move(behavior));
    if (tree) {
        auto treeBehavior = std::make_unique<EGL::CGLEBehaviorProps>();
        treeBehavior->behaviorClass = GGL::CTreeBehavior::ClassId;
        pile->AddBehaviorProps(std::move(treeBehavior));
    }
    // Pile and tree types draw from the same counter, starting at 100, so their ids can't collide.
    const uint32_t type = m_next++;
    props->SetProps(type, std::move(pile));
    return type;
}

uint32_t CResourceWorld::TreeType(uint32_t pileType, uint32_t amount, int models) {
    auto tree = std::make_unique<GGL::CEntityProperties>();
    tree->accessCategory = 5;
    tree->blockingArea.push_back({{-50.0f, -50.0f}, {50.0f, 50.0f}});
    // Clearing first makes 20 the first model whatever the default list holds; two models give 20
    // and 21.
    tree->models.clear();
    for (int i = 0; i < models; ++i)
        tree->models.push_back(20 + static_cast<uint32_t>(i));
    tree->resourceEntity = pileType;
    tree->resourceAmount = amount;
    tree->summerEffect = fxSummer;
    tree->winterEffect = fxWinter;
    const uint32_t type = m_next++;
    props->SetProps(type, std::move(tree));
    return type;
}

uint32_t CResourceWorld::MakePile(uint32_t type, EGL::C2DVector at, uint32_t amount, float orientation) {
    // A plain record carries no amount, which leaves it to the pile behaviour.
    if (amount == 0)
        return Create(type, at, 0, 0, orientation);
    GGL::CResourceDoodadCreator creator;
    creator.type = type;
    creator.position = at;
    creator.orientation = orientation;
    creator.resourceAmount = amount;
    return world->CreateEntity(creator, true);
}

GGL::CResourceDoodad* CResourceWorld::Pile(uint32_t id) {
    return GGL::CResourceDoodad::FromEntity(EGL::GetEntityByID(id));
}

std::vector<uint32_t> CResourceWorld::Effects() const {
    std::vector<uint32_t> types;
    EGL::CGLEEffectIterator effects;
    while (effects.Next()) {
        // An id that no longer resolves to an effect is skipped.
        if (const EGL::CEffect* effect = EGL::GetEffectManager()->Get(effects.Current()))
            types.push_back(effect->GetType());
    }
    return types;
}

}  // namespace EntitiesTest
