/*
 * Routes lookups through one file-local pointer set by the tables' owner, so a change of tables
 * takes effect at once.
 */
#include "gui/engine/StringTable.h"

namespace EGUIX {

namespace {

IStringTableAccess* g_access = nullptr;

}  // namespace

void SetStringTableAccess(IStringTableAccess* access) {
    g_access = access;
}

const char* GetStringTableText(const char* key) {
    return g_access && key ? g_access->GetText(key) : nullptr;
}

bool IsStringTableLoaded() {
    return g_access != nullptr;
}

}  // namespace EGUIX
