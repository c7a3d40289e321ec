#pragma once

#include "core/TypeHandler.h"

namespace QN {
class IIDManager;
}

namespace ESnd {

// The u32 sound-id field of configuration files: a name of the sound list
// (no case, "/" read as "\"; unknown names read as 0), written as the id's
// name, streamed as 4 bytes. It reads through the table SetSoundIDTable
// published; without one every name reads as 0.
const QN::CFieldTypeHandler& GetSoundIDFieldHandler();
void SetSoundIDTable(QN::IIDManager* ids);

}  // namespace ESnd
