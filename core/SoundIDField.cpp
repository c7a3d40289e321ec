/*
 * The handler gets the table through a function, not a stored pointer, so it can exist before
 * SetSoundIDTable runs.
 */
#include "core/SoundIDField.h"

#include "core/TypeHandlerID.h"

namespace ESnd {
namespace {

QN::IIDManager* g_soundIds = nullptr;

QN::IIDManager* SoundIDs() {
    return g_soundIds;
}

}  // namespace

const QN::CFieldTypeHandler& GetSoundIDFieldHandler() {
    return QN::IDFieldHandler<&SoundIDs>;
}

void SetSoundIDTable(QN::IIDManager* ids) {
    g_soundIds = ids;
}

}  // namespace ESnd
