#pragma once

#include <memory>

namespace EGL {
class IEntityDisplay;
}

namespace ED {

class CDisplayEntityProps;
class CEntity;
struct SEntityContext;

// Makes the display entity of a logic entity by its type's display
// properties: the class of "Class" through the class factory, linked to the
// logic entity, its behaviours made in the type's order (entries of class 0
// and classes that are no display behaviour give none) and told OnCreate,
// the entity's Init with the creation record they left, each behaviour's
// Init, BindLogic; a model with particle emitters then runs its emitters
// ahead by 0.75 seconds plus a share that depends on where it stands. Null
// for "Class" 0 or a class that is no display entity. The caller owns the
// entity. Never throws.
std::unique_ptr<CEntity> CreateDisplayEntity(EGL::IEntityDisplay& logic, const CDisplayEntityProps& type,
                                             const SEntityContext& context);

// The particle warm-up of creation: seconds for an emitter at x, y (world units).
float ParticleWarmUp(bool hasFrame, float x, float y);

}  // namespace ED
