/*
 * Finds the folder that holds the marker file and makes it current. FindDataDirectoryFrom derives
 * candidates from the executable's path by cutting known suffixes, HasMarker tests each one, and
 * MakeCurrent enters the match or answers -1 when the change of folder fails. If the current
 * folder already holds the marker, nothing is changed.
 */
#include "Main/DataFolder.h"

#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "platform/os/win32/SystemInfo.h"

#include <filesystem>
#include <system_error>

namespace ECore {

namespace {

// Entries are lower-case because they are compared with Folder::lower, and the backslash at both
// ends makes them match whole folder names only. The null ends the search loop.
constexpr const char* BuildFolderSuffixes[] = {"\\_debug\\", "\\_debugfast\\", "\\_debuglight\\",
                                               "\\_demodebug\\", "\\_demodebugfast\\", "\\_demorelease\\",
                                               "\\_protected\\", "\\_release\\", nullptr};
constexpr const char* AddOnSuffixes[] = {"\\extra1\\", "\\extra2\\", nullptr};

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// The folder is kept in its real case (the disk's names are case-sensitive);
// `lower` is its lower-case twin, against which suffixes are compared.
struct Folder {
    std::string path;
    std::string lower;
};

// Cuts a matching suffix off, keeping its first "\". Answers the entry's index or -1.
int StripSuffix(Folder& folder, const char* const* suffixes) {
    if (!suffixes)
        return -1;
    for (int i = 0; suffixes[i]; ++i) {
        std::string suffix = suffixes[i];
        if (suffix.size() < 3 || suffix.size() > folder.lower.size())
            continue;
        if (folder.lower.compare(folder.lower.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // For "c:\game\bin\" and the suffix "\bin\" this is 12 - 5 + 1 = 8, which leaves
        // "c:\game\".
        size_t keep = folder.lower.size() - suffix.size() + 1;
        folder.path.resize(keep);
        folder.lower.resize(keep);
        return i;
    }
    return -1;
}

bool HasMarker(const std::string& folder) {
    std::string path = folder;
    // An empty folder gets no separator, so the bare marker name is looked up in the current
    // folder.
    if (!path.empty() && !EndsWithSeparator(path))
        path += '\\';
    path += DataFolderMarker;
    char system[1024];
    QN::ToSystemPath(path.c_str(), system, sizeof system);
    // With an error code the check answers false for an unreachable path instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(system, error);
}

int MakeCurrent(const std::string& folder, int result) {
    return QN::SetCurrentDir(folder.c_str()) ? result : -1;
}

}  // namespace

int FindDataDirectoryFrom(const std::string& executablePath, const char* const* executableSuffixes,
                          const char* const* developerSuffixes) {
    if (HasMarker(""))
        return 0;
    if (executablePath.empty())
        return -1;
    Folder executable;
    executable.path = executablePath;
    for (char& c : executable.path)
        if (c == '/')
            c = '\\';
    size_t cut = executable.path.find_last_of('\\');
    if (cut == std::string::npos)
        return -1;
    // The trailing backslash stays, since the suffixes end with one.
    executable.path.resize(cut + 1);
    executable.lower = executable.path;
    // Only ASCII letters change, so both strings keep the same length and one cut position fits
    // both.
    for (char& c : executable.lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The result is ignored because a build folder is optional: "c:\game\bin\_release\" becomes
    // "c:\game\bin\", and a path without one stays as it is.
    StripSuffix(executable, BuildFolderSuffixes);

    if (executableSuffixes) {
        // Works on a copy, so that the developer search below starts again from the uncut folder.
        Folder folder = executable;
        if (StripSuffix(folder, executableSuffixes) >= 0) {
            if (HasMarker(folder.path))
                return MakeCurrent(folder.path, 0);
            int addOn = StripSuffix(folder, AddOnSuffixes);
            // Index 0 stands for "\extra1\", hence the + 1 in the answer.
            if (addOn >= 0 && HasMarker(folder.path))
                return MakeCurrent(folder.path, addOn + 1);
        }
    }
    if (!developerSuffixes)
        return -1;
    Folder folder = executable;
    if (StripSuffix(folder, developerSuffixes) < 0)
        return -1;
    // With the suffix "\build\bin\", "c:\tree\build\bin\" has become "c:\tree\" and now turns into
    // "c:\tree\data\".
    folder.path += "data\\";
    return HasMarker(folder.path) ? MakeCurrent(folder.path, 0) : -1;
}

int FindDataDirectory(const char* const* executableSuffixes, const char* const* developerSuffixes) {
    return FindDataDirectoryFrom(Win32::GetModuleFileName(), executableSuffixes, developerSuffixes);
}

}  // namespace ECore

int ChangeToQ7DataDirectory(const char* const* executableSuffixes, const char* const* developerSuffixes) {
    int result = ECore::FindDataDirectory(executableSuffixes, developerSuffixes);
    QN::Log("\n\nChangeToQ7DataDirectory() %s\n", result < 0 ? "failed!" : "was successful.");
    if (result >= 0) {
        char current[512];
        QN::GetCurrentDir(current, sizeof current);
        QN::Log("Current directory is: \"%s\".\n\n", current);
    }
    return result;
}
