/*
 * Maps resource file names to ids through a manager's name table. Both lookups normalise the name
 * alike, so spellings that differ only in case share one id.
 */
#include "gui/engine/ResourceNames.h"

#include <cctype>
#include <string>

namespace EGUIX {

namespace {

std::string TableName(const char* fileName) {
    std::string name(fileName);
    // Names that agree in their first 199 characters therefore get the same id.
    if (name.size() > CResourceNames::MaxNameLength)
        name.resize(CResourceNames::MaxNameLength);
    // The cast keeps bytes above 127 from reaching tolower as negative values.
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

uint32_t GetResourceID(CResourceNames* manager, const char* fileName) {
    if (!manager || !fileName || !fileName[0])
        return 0;
    const std::string name = TableName(fileName);
    QN::IIDManager& names = manager->GetNameTable();
    const uint32_t id = names.GetIDByName(name.c_str());
    // Adding only after a failed lookup keeps one id per name.
    return id ? id : names.AddID(name.c_str(), 0);
}

uint32_t FindResourceID(CResourceNames* manager, const char* fileName) {
    if (!manager || !fileName || !fileName[0])
        return 0;
    return manager->GetNameTable().GetIDByName(TableName(fileName).c_str());
}

}  // namespace EGUIX
