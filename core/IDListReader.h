#pragma once

#include <cstdint>

namespace QN {

class IIDManager;
class IIDGroupsEx;
class IStream;

// Fills an ID manager from an ID-list file: each element named `elementName`
// ("ID" when null or empty) below the root adds its text as a name, so the
// ids are 1, 2, 3, ... in document order and a name listed twice keeps its
// first id. The file is opened through the file-system manager (a missing
// file throws QN::CFileException). False for a null manager or an empty path
// and for a malformed document (logged with its line; the names read before
// the error stay in the manager).
bool LoadIDsFromXmlFile(IIDManager* manager, const char* path, const char* elementName);
bool LoadIDsFromXmlStream(IIDManager* manager, IStream* stream, const char* elementName = "ID");

// Reads an ID-groups file: each element below the root with an "id" names a
// group, each element inside a group maps its member "id" (a name of the
// member manager) to its "value" (entered into the value manager). The first
// value of a (group, member) pair wins; a group listed twice keeps its first
// contents. The caller owns the answer and ends it with Release; null for a
// malformed document (logged with its line). A missing file throws.
IIDGroupsEx* LoadIDGroupsFromFile(IIDManager* memberManager, IIDManager* valueManager, const char* path);
IIDGroupsEx* LoadIDGroups(IIDManager* memberManager, IIDManager* valueManager, IStream* stream);

}  // namespace QN
