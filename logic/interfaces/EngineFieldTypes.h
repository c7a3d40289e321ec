#pragma once

#include "core/FieldTable.h"
#include "core/TypeHandler.h"

// The engine's field types. An id field is written as its name and read back
// through its id table (EngineIDManagers.h); an unknown name, or a table that
// is not there, reads as 0. Stream forms are the 4 bytes of the value.
namespace EGL {

extern const QN::CFieldTypeHandler& TaskTypeFieldHandler;       // the task ids of the task registry
extern const QN::CFieldTypeHandler& PrincipalTaskFieldHandler;  // reading enters unknown names
extern const QN::CFieldTypeHandler& TaskListFieldHandler;
extern const QN::CFieldTypeHandler& EntityTypeFieldHandler;
extern const QN::CFieldTypeHandler& EntityCategoryFieldHandler;
extern const QN::CFieldTypeHandler& EffectTypeFieldHandler;
extern const QN::CFieldTypeHandler& ModelFieldHandler;
extern const QN::CFieldTypeHandler& AnimationFieldHandler;
extern const QN::CFieldTypeHandler& AnimCategoryFieldHandler;
extern const QN::CFieldTypeHandler& SoundFieldHandler;
extern const QN::CFieldTypeHandler& RaceFieldHandler;
// Reading enters unknown names, as the ambient sound types are named where used.
extern const QN::CFieldTypeHandler& AmbientSoundTypeFieldHandler;

// Angles (degrees in files, radians in memory) use AngleInDegreesType of
// logic/engine/RotatedArea.h.

// An i32 access category of the region lists, written by name
// ("AccessCategoryNone" .. "AccessCategoryOrnamental"); a name that is none of
// the seven leaves the value as it was.
extern const QN::CFieldTypeHandler AccessCategoryFieldHandler;

}  // namespace EGL
