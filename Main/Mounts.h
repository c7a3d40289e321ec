#pragma once

#include <memory>
#include <set>
#include <string>

namespace QN {
class IStream;
}

// The search path of the game's data: packed archives and folders mounted
// into the file-system manager in a fixed order (earlier mounts win), and the
// number of the add-on whose data were mounted.
namespace ECore {

// Where mounts go: the file-system manager's list, searched in the order added.
class IMountTarget {
public:
    virtual ~IMountTarget() = default;
    virtual void RemoveAll() = 0;
    // A leading "data\" of a path is ignored from now on.
    virtual void EnableDataPrefixStripping() = 0;
    virtual void SetCacheArchive(const char* path) = 0;
    // Throws QN::CFileException when the archive cannot be opened.
    virtual void AddArchive(const char* path, bool atFront) = 0;
    // A non-empty set limits the folder to those sub-folders.
    virtual void AddDirectory(const char* path, bool openOnly, const std::set<std::string>& subFolders) = 0;
};

// The target that MountDataFiles and the Add functions use; null (the
// default) means the one file-system manager, made when there is none.
void SetMountTarget(IMountTarget* target);
IMountTarget* GetMountTarget();

// Mounts everything for a language and an add-on number (0 for none); with
// `looseFiles` folders stand in for the archives. `development` adds the
// developers' "..\dataex\" folders to the loose files.
void MountDataFiles(const char* language, int addOnNumber, bool looseFiles, bool development = false);
// The add-on number of the last mount, 0 for none.
int GetExtraNumber();
// Mounts one archive last. False when an optional archive is missing.
bool AddArchiveFile(const char* path, bool optional);
// Mounts one folder, limited to the sub-folders of a ";"-separated list (null
// for the whole folder). False when nothing was mounted.
bool AddSearchDirectory(const char* folder, const char* subFolderList);
// The bytes of a data file as the base data archive ("base\data.qna" below
// the current folder) holds it, passing over patches, add-ons and loose
// files; a leading "data\" of the path is ignored. Null when the archive or
// the file cannot be read. Never throws.
std::unique_ptr<QN::IStream> OpenBaseDataFile(const char* path);

}  // namespace ECore
