/*
 * Keeps a renderable that shows a copy of an entity type's model in the display world. SetModel
 * finds the world and the model through the display's global objects and passes both to the
 * renderable, while position and look go straight through. The world, type and angle last used are
 * remembered, so a repeated call can end early. The constructor also registers the colour source
 * for the invalid look, which the destructor removes.
 */
#include "Main/Services/PlacementPreview.h"

#include "core/Log.h"
#include "display/DisplayProps.h"
#include "display/GlobalsBase.h"
#include "display/ResourceManager.h"
#include "display/World.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "render/ext/tools/RpClumpRenderable.h"

namespace Framework {
namespace {

RpWorld* DisplayWorld() {
    ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
    return globals && globals->world ? globals->world->GetEngineWorld() : nullptr;
}

// The display model of an entity type; null without one.
RpClump* ModelOfType(uint32_t type) {
    ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
    if (!globals || !globals->resourceManager || !globals->entityTypeFlagsView || type == 0)
        return nullptr;
    const auto* table = static_cast<const GGlue::CEntitiesDisplayTable*>(globals->entityTypeFlagsView);
    // The type is the index into the table; past its end, or at an empty slot, there is no model.
    const ED::CDisplayEntityProps* props = type < table->props.size() ? table->props[type] : nullptr;
    return props && props->model != 0 ? globals->resourceManager->GetClumpOfModel(props->model) : nullptr;
}

void CopyColor(const ED::SColor& from, uint8_t to[4]) {
    to[0] = from.r;
    to[1] = from.g;
    to[2] = from.b;
    to[3] = from.a;
}

// The invalid look's tint: the display's "InvalidPositionColor..." values while a display runs.
bool InvalidPositionColours(uint8_t modulate[4], uint8_t emissive[4]) {
    ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
    if (!globals || !globals->displayProps)
        return false;
    CopyColor(globals->displayProps->invalidPositionColorModulate, modulate);
    CopyColor(globals->displayProps->invalidPositionColorEmissive, emissive);
    return true;
}

}  // namespace

CPlacementPreview::CPlacementPreview() : m_renderable(std::make_unique<ERwTools::CRpClumpRenderable>()) {
    ERwTools::SetRenderableDisplay({&InvalidPositionColours, nullptr});
}

CPlacementPreview::~CPlacementPreview() {
    // The renderable goes first, while the colour source is still set.
    m_renderable.reset();
    ERwTools::SetRenderableDisplay({});
}

void CPlacementPreview::SetModel(uint32_t type, float angle) {
    RpWorld* world = DisplayWorld();
    // A new world forces a rebuild even for the same type and angle, and the renderable gets the
    // world before the model.
    if (world != m_world) {
        m_renderable->SetWorld(world);
        m_world = world;
    } else if (type == m_type && angle == m_angle) {
        return;  // the copy stands, or the type has no model (said once)
    }
    m_type = type;
    m_angle = angle;
    RpClump* model = ModelOfType(type);
    // Type 0 asks for no model, so it clears the preview without a message.
    if (!model && type != 0)
        QN::Log("The placement preview has no model for the entity type %u.\n", type);
    m_renderable->SetClump(model, angle);
}

void CPlacementPreview::SetPosition(float x, float y, float z) {
    m_renderable->SetPosition(x, y, z);
}

void CPlacementPreview::SetLook(uint32_t look) {
        m_renderable->SetMode(look);
}

}  // namespace Framework
