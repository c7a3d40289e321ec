/*
 * Decides which archives and folders the game's data comes from and in what order. MountDataFiles
 * empties the target, then takes one of two routes: archives with a few loose subfolders, or plain
 * folders. Both go through AddArchiveFile or AddSearchDirectory, which check the disk, log, and
 * pass the source on to the target, so the order of the calls matters. The target is the
 * file-system manager unless SetMountTarget has named another. OpenBaseDataFile stands apart and
 * reads one archive directly.
 */
#include "Main/Mounts.h"

#include <cstdint>

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/OSFileSystem.h"
#include "core/QNArchiveFile.h"

namespace ECore {
namespace {

IMountTarget* s_target = nullptr;  // null: the file-system manager
int s_extraNumber = 0;

// Asks the operating system's file system; data paths may use "\\" and any case.
QN::SFileInfo GetFacts(const std::string& dataPath) {
    // Goes past the manager, which MountDataFiles has just emptied, so existence is judged by the
    // disk alone.
    QN::SFileInfo info;
    QN::COSFileSystem::Instance().GetFileInfo(info, dataPath.c_str(), 0, nullptr);
    return info;
}

// Mounts into the one file-system manager, made when there is none.
class CFileSystemMgrTarget : public IMountTarget {
public:
    void RemoveAll() override { Manager().RemoveAll(); }
    void EnableDataPrefixStripping() override { Manager().EnableDataPrefixStripping(); }
    void SetCacheArchive(const char* path) override { Manager().SetCacheArchive(path); }
    void AddArchive(const char* path, bool atFront) override { Manager().AddArchive(path, atFront); }
    void AddDirectory(const char* path, bool openOnly, const std::set<std::string>& subFolders) override {
        Manager().AddDirectory(path, openOnly, subFolders);
    }

private:
    static QN::CFileSystemMgr& Manager() { return *QN::CFileSystemMgr::CreateInstance(); }
};

CFileSystemMgrTarget s_fileSystemMgrTarget;

IMountTarget& Target() {
    return s_target != nullptr ? *s_target : s_fileSystemMgrTarget;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// Appends "\" unless the path is empty or already ends in a separator.
std::string WithBackslash(std::string path) {
    if (!path.empty() && !EndsWithSeparator(path)) {
        path += '\\';
    }
    return path;
}

bool IsFolder(const std::string& path) {
    const QN::SFileInfo facts = GetFacts(path);
    return facts.exists && facts.isFolder;
}

// A language names one folder: anything else would mount other folders.
bool IsLanguageName(const char* language) {
    const std::string name = language ? language : "";
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

void MountArchives(const std::string& addOn, int addOnNumber, const std::string& languageFolder) {
    // An add-on's patch takes the place of the base patch: add-on 2 mounts "extra2\qna\patch.qna"
    // and not "base\patch.qna".
    const std::string patch = addOnNumber == 0 ? std::string("base\\patch.qna") : addOn + "qna\\patch.qna";
    if (addOnNumber > 0) {
        AddSearchDirectory((addOn + "shr").c_str(), "text\\");
        AddArchiveFile((addOn + "qna\\patchex.qna").c_str(), true);
        AddArchiveFile((addOn + "qna\\patche2.qna").c_str(), true);
        AddArchiveFile((addOn + "qna\\data.qna").c_str(), false);
        AddArchiveFile((addOn + "qna\\lang.qna").c_str(), false);
        AddSearchDirectory((addOn + "shr").c_str(), "maps\\user\\;music\\");
    }
    AddSearchDirectory("base\\shr", "text\\");
    AddArchiveFile(patch.c_str(), true);
    AddArchiveFile("base\\lang.qna", false);
    AddArchiveFile("base\\text.qna", true);
    AddArchiveFile("base\\data.qna", false);
    AddSearchDirectory("base\\shr", "maps\\user\\;music\\;videos\\");
    AddSearchDirectory(languageFolder.c_str(), "videos\\");
}

void MountLooseFiles(const std::string& addOn, int addOnNumber, const std::string& language,
                     const std::string& languageFolder, bool development) {
    const QN::SFileInfo cache = GetFacts("base\\cache.qna");
    if (cache.exists && !cache.isFolder) {
        QN::Log("Adding cache archive file...\n");
        Target().SetCacheArchive("base\\cache.qna");
    }
    if (addOnNumber > 0) {
        // Without a subfolder list the whole folder is added. The add-on comes before the base; in
        // development a "..\dataex" folder is added directly after the one it mirrors.
        AddSearchDirectory((addOn + "shr").c_str(), nullptr);
        AddSearchDirectory((addOn + "lng\\" + language).c_str(), nullptr);
        if (development) {
            AddSearchDirectory(("..\\dataex\\" + addOn + "lng\\" + language).c_str(), nullptr);
        }
    }
    AddSearchDirectory(languageFolder.c_str(), nullptr);
    if (development) {
        AddSearchDirectory(("..\\dataex\\base\\lng\\" + language).c_str(), nullptr);
    }
    AddSearchDirectory("base\\shr", nullptr);
    if (development) {
        AddSearchDirectory("..\\dataex\\base\\shr", nullptr);
    }
}

// The path as the archives name their files: without a leading "data\".
std::string WithoutDataPrefix(const char* path) {
    std::string name = path ? path : "";
    static constexpr char Prefix[] = "data\\";
    // "data\" alone is 5 characters long and stays as it is, so the result does not become empty.
    // "Data/Maps/x" gives "Maps/x": the prefix matches in either case and with either separator,
    // and the rest is not rewritten.
    if (name.size() > 5) {
        bool same = true;
        for (size_t i = 0; i < 5 && same; ++i) {
            const char c = name[i] == '/' ? '\\' : name[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == Prefix[i];
        }
        if (same) {
            name.erase(0, 5);
        }
    }
    return name;
}

}  // namespace

void SetMountTarget(IMountTarget* target) {
    s_target = target;
}

IMountTarget* GetMountTarget() {
    return s_target;
}

int GetExtraNumber() {
    return s_extraNumber;
}

void MountDataFiles(const char* language, int addOnNumber, bool looseFiles, bool development) {
    // Stored as given, even when the folder digit below falls back to 0.
    s_extraNumber = addOnNumber;
    QN::LogWrite("\n\n");
    Target().RemoveAll();
    Target().EnableDataPrefixStripping();
    std::string lang = language ? language : "";
    if (!IsLanguageName(lang.c_str())) {
        QN::Log("The language \"%s\" names no language folder; \"en\" is mounted.\n", lang.c_str());
        lang = "en";
    }
    const std::string languageFolder = "base\\lng\\" + lang;
    std::string addOn = "extra0\\";
    // Index 5 is the "0" of "extra0\"; add-on 2 makes it "extra2\". One character holds one digit,
    // so numbers outside 0 to 9 keep the 0.
    addOn[5] = static_cast<char>('0' + (addOnNumber >= 0 && addOnNumber <= 9 ? addOnNumber : 0));
    if (looseFiles) {
        MountLooseFiles(addOn, addOnNumber, lang, languageFolder, development);
    } else {
        MountArchives(addOn, addOnNumber, languageFolder);
    }
    QN::LogWrite("\n\n");
}

bool AddArchiveFile(const char* path, bool optional) {
    const QN::SFileInfo facts = GetFacts(path);
    // A missing optional archive is skipped quietly; a missing required one is still passed on,
    // which leaves the failure to the target.
    if (optional && (!facts.exists || facts.isFolder)) {
        return false;
    }
    QN::Log("Adding archive file \"%s\" (length %u, timestamp 0x%08x%08x)...\n", path,
            static_cast<unsigned>(facts.size), static_cast<unsigned>(facts.lastWriteTime >> 32),
            static_cast<unsigned>(facts.lastWriteTime & 0xFFFFFFFFu));
    Target().AddArchive(path, false);
    return true;
}

bool AddSearchDirectory(const char* folder, const char* subFolderList) {
    if (!IsFolder(folder)) {
        return false;
    }
    std::set<std::string> names;
    const std::string list = subFolderList ? subFolderList : "";
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string name = list.substr(start, end - start);
        if (!name.empty() && IsFolder(WithBackslash(folder) + WithBackslash(name) + ".")) {
            // The manager's filter appends the "\\" itself; with the list's own
            // it would match nothing.
            names.insert(EndsWithSeparator(name) ? name.substr(0, name.size() - 1) : name);
        }
        start = end + 1;
    }
    // An empty set is what a call without a list passes on for the whole folder, so a list with no
    // existing subfolder must stop here rather than mount everything.
    if (!list.empty() && names.empty()) {
        return false;
    }
    QN::Log("Adding directory \"%s%s%s\" to search path...\n", folder, list.empty() ? "" : ";", list.c_str());
    Target().AddDirectory(folder, false, names);
    return true;
}

std::unique_ptr<QN::IStream> OpenBaseDataFile(const char* path) {
    // Does not depend on the mounts, so it can be called before MountDataFiles, and it gives the
    // file as "base\data.qna" holds it, whatever a patch archive contains.
    try {
        std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
        archive->Open("base\\data.qna");
        // The archive closes here: its bytes are copied.
        auto bytes = std::make_unique<QN::CMemoryStream>();
        if (!QN::IFileSystem::LoadToMemory(*archive, *bytes, WithoutDataPrefix(path).c_str(),
                                           QN::OpenMode::ReadExistingSilent)) {
            return nullptr;
        }
        // Filling the stream moved its position, and the caller is to read from the first byte.
        bytes->Seek(0, 0);
        return bytes;
    } catch (const QN::CException&) {
        return nullptr;
    }
}

}  // namespace ECore
