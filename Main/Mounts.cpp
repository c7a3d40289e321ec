#include "Main/Mounts.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/Log.h"

namespace ECore {
namespace {

IMountTarget* s_target = nullptr;
int s_extraNumber = 0;

struct SEntryFacts {
    bool exists = false;
    bool isFolder = false;
    uint64_t size = 0;
    uint64_t fileTime = 0;  // 100 ns units since 1601-01-01 UTC
};

// Data paths use "\"; the operating system takes "/".
std::filesystem::path SystemPath(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return std::filesystem::path(path);
}

uint64_t FileTimeOf(const std::filesystem::file_time_type& time) {
    constexpr int64_t UnixEpochIn100ns = 116444736000000000LL;
    const auto sinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(time).time_since_epoch());
    const int64_t ticks = sinceUnix.count() / 100 + UnixEpochIn100ns;
    return ticks > 0 ? static_cast<uint64_t>(ticks) : 0;
}

SEntryFacts GetFacts(const std::string& dataPath) {
    SEntryFacts facts;
    std::error_code error;
    const std::filesystem::path path = SystemPath(dataPath);
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        return facts;
    }
    facts.exists = true;
    facts.isFolder = std::filesystem::is_directory(status);
    if (!facts.isFolder) {
        facts.size = std::filesystem::file_size(path, error);
    }
    const auto time = std::filesystem::last_write_time(path, error);
    if (!error) {
        facts.fileTime = FileTimeOf(time);
    }
    return facts;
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
    const SEntryFacts facts = GetFacts(path);
    return facts.exists && facts.isFolder;
}

// A language names one folder: anything else would mount other folders.
bool IsLanguageName(const char* language) {
    const std::string name = language ? language : "";
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

void MountArchives(const std::string& addOn, int addOnNumber, const std::string& languageFolder) {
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
    const SEntryFacts cache = GetFacts("base\\cache.qna");
    if (cache.exists && !cache.isFolder) {
        QN::Log("Adding cache archive file...\n");
        if (s_target != nullptr) {
            s_target->SetCacheArchive("base\\cache.qna");
        }
    }
    if (addOnNumber > 0) {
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
    s_extraNumber = addOnNumber;
    QN::LogWrite("\n\n");
    if (s_target == nullptr) {
        QN::Log("The file-system manager is not there: nothing is mounted.\n");
    } else {
        s_target->RemoveAll();
        s_target->EnableDataPrefixStripping();
    }
    std::string lang = language ? language : "";
    if (!IsLanguageName(lang.c_str())) {
        QN::Log("The language \"%s\" names no language folder; \"en\" is mounted.\n", lang.c_str());
        lang = "en";
    }
    const std::string languageFolder = "base\\lng\\" + lang;
    std::string addOn = "extra0\\";
    addOn[5] = static_cast<char>('0' + (addOnNumber >= 0 && addOnNumber <= 9 ? addOnNumber : 0));
    if (looseFiles) {
        MountLooseFiles(addOn, addOnNumber, lang, languageFolder, development);
    } else {
        MountArchives(addOn, addOnNumber, languageFolder);
    }
    QN::LogWrite("\n\n");
}

bool AddArchiveFile(const char* path, bool optional) {
    const SEntryFacts facts = GetFacts(path);
    if (optional && (!facts.exists || facts.isFolder)) {
        return false;
    }
    QN::Log("Adding archive file \"%s\" (length %u, timestamp 0x%08x%08x)...\n", path,
            static_cast<unsigned>(facts.size), static_cast<unsigned>(facts.fileTime >> 32),
            static_cast<unsigned>(facts.fileTime & 0xFFFFFFFFu));
    if (s_target != nullptr) {
        s_target->AddArchive(path, false);
    }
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
            names.insert(name);
        }
        start = end + 1;
    }
    if (!list.empty() && names.empty()) {
        return false;
    }
    QN::Log("Adding directory \"%s%s%s\" to search path...\n", folder, list.empty() ? "" : ";", list.c_str());
    if (s_target != nullptr) {
        s_target->AddDirectory(folder, false, names);
    }
    return true;
}

}  // namespace ECore
