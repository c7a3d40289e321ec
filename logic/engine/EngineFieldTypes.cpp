/*
 * Defines the handlers that field tables use to turn ids and access categories into text or stream
 * data and back. Each id handler is bound at compile time to a function that finds its ID manager,
 * so the manager itself may be set later. Access categories have no manager: their names stand in
 * a fixed array, and the handler is put together from the four functions for text and stream.
 */
#include "logic/interfaces/EngineFieldTypes.h"

#include "core/TextFunctions.h"
#include "core/TypeHandlerID.h"
#include "core/TypeHandlerStream.h"
#include "core/ValueConversions.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <cstdint>

namespace EGL {

namespace {

// Gives each table a function of its own that can serve as a template argument. It asks GetIDTable
// on every call, so it follows a manager that is replaced.
template <EIDTable Table>
QN::IIDManager* Published() {
    return GetIDTable(Table);
}

// The position in this array is the stored value, for example 2 for "AccessCategoryAnimal".
// Reordering the names would change the meaning of values already written to streams.
constexpr const char* AccessCategoryNames[] = {
    "AccessCategoryNone",     "AccessCategoryDorvain",        "AccessCategoryAnimal",     "AccessCategoryBuilding",
    "AccessCategoryResourceDoodad", "AccessCategoryStatic", "AccessCategoryOrnamental",
};
constexpr int32_t AccessCategoryCount = sizeof AccessCategoryNames / sizeof AccessCategoryNames[0];

// Case does not matter. A text that matches no name leaves the value as it was.
void AccessCategoryFromText(void* value, const char* text) {
    for (int32_t i = 0; i < AccessCategoryCount; ++i) {
        if (QN::StrEqualNoCase(text, AccessCategoryNames[i])) {
            *static_cast<int32_t*>(value) = i;
            return;
        }
    }
}

int AccessCategoryToText(char* buffer, int size, const void* value) {
    const int32_t category = *static_cast<const int32_t*>(value);
    // A value outside the array, such as 7 or -1, is written as empty text.
    const bool known = category >= 0 && category < AccessCategoryCount;
    return QN::ToText(buffer, size, known ? AccessCategoryNames[category] : "");
}

// The number is taken as it comes, without a range check; AccessCategoryToText copes with one
// outside the names.
void IntFromStream(void* value, QN::IStream* stream) {
    QN::ReadValue(stream, *static_cast<int32_t*>(value));
}

void IntToStream(QN::IStream* stream, const void* value) {
    QN::WriteValue(stream, *static_cast<const int32_t*>(value));
}

constexpr int32_t ZeroInt = 0;

}  // namespace

// constinit has these references bound before any code runs, so field tables built during start-up
// can already point to them.
constinit const QN::CFieldTypeHandler& TaskTypeFieldHandler = QN::IDFieldHandler<&GetTaskIDManager>;
constinit const QN::CFieldTypeHandler& PrincipalTaskFieldHandler =
    QN::AddingIDFieldHandler<&GetPrincipalTaskIDManager>;
constinit const QN::CFieldTypeHandler& TaskListFieldHandler = QN::IDFieldHandler<&Published<EIDTable::TaskLists>>;
constinit const QN::CFieldTypeHandler& EntityTypeFieldHandler =
    QN::IDFieldHandler<&Published<EIDTable::EntityTypes>>;
constinit const QN::CFieldTypeHandler& EntityCategoryFieldHandler =
    QN::IDFieldHandler<&Published<EIDTable::EntityCategories>>;
constinit const QN::CFieldTypeHandler& EffectTypeFieldHandler =
    QN::IDFieldHandler<&Published<EIDTable::EffectTypes>>;
constinit const QN::CFieldTypeHandler& ModelFieldHandler = QN::IDFieldHandler<&Published<EIDTable::Models>>;
constinit const QN::CFieldTypeHandler& AnimationFieldHandler =
    QN::IDFieldHandler<&Published<EIDTable::Animations>>;
constinit const QN::CFieldTypeHandler& AnimCategoryFieldHandler =
    QN::IDFieldHandler<&Published<EIDTable::AnimCategories>>;
constinit const QN::CFieldTypeHandler& SoundFieldHandler = QN::IDFieldHandler<&Published<EIDTable::Sounds>>;
constinit const QN::CFieldTypeHandler& RaceFieldHandler = QN::IDFieldHandler<&Published<EIDTable::Races>>;
constinit const QN::CFieldTypeHandler& AmbientSoundTypeFieldHandler =
    QN::AddingIDFieldHandler<&Published<EIDTable::AmbientSounds>>;

constinit const QN::CFieldTypeHandler AccessCategoryFieldHandler = {
    &AccessCategoryFromText, &AccessCategoryToText, &IntFromStream, &IntToStream, nullptr, 1, &ZeroInt};

}  // namespace EGL
