#pragma once

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <set>
#include <vector>

namespace EGL {
class CGLEEntity;
class CGLEGameLogic;
class CGLELandscape;
}  // namespace EGL

namespace GGL {
class CEvadingEntity;
class CEvasionIdSet;
class CLogicProperties;
}  // namespace GGL

// Small lookups the leader's parts share.
namespace GGL::LeaderShared {

EGL::CGLEGameLogic* World();
EGL::CGLELandscape* Landscape();
int32_t CurrentTurn();
// The rules of Logic.xml; null without a game.
const CLogicProperties* Rules();
// The id of a named task list; 0 when unknown.
uint32_t TaskListId(const char* name);
// A group's ids, held in place up to a large group's size: no allocation per use.
using CIdList = boost::container::small_vector<uint32_t, 16>;

// The entities the entity holds under the type, in link order.
CIdList HeldList(const EGL::CGLEEntity* entity, uint32_t type);
// Adds the entities the entity holds under the type to `ids`, without a list in between.
void InsertHeld(const EGL::CGLEEntity* entity, uint32_t type, CEvasionIdSet& ids);
// The first entity that holds the entity under the type; 0 when none.
uint32_t HeldBy(EGL::CGLEEntity& entity, uint32_t type);
// The first entity the entity holds under the type; 0 when none.
uint32_t Holds(EGL::CGLEEntity& entity, uint32_t type);
// Detaches every entity the entity holds under the type.
void DetachEverything(EGL::CGLEEntity& entity, uint32_t type);
// The entity as a unit that evades; null when it is none.
CEvadingEntity* EvadingUnit(EGL::CGLEEntity* entity);

}  // namespace GGL::LeaderShared
