#pragma once

#include <string>

// Finding the data folder: the folder holding the marker file
// "dorvainsashgrove.bin". It becomes the current folder.
namespace ECore {

constexpr const char* DataFolderMarker = "dorvainsashgrove.bin";

// Negative when no data folder was found; 0 when found; 1 or 2 when found
// above the add-on folder "extra1\" or "extra2\". Tries the current folder,
// then the executable's folder with a suffix of `executableSuffixes` (and a
// build folder) stripped, then a developer tree's "data\" folder. Both lists
// end with null and may be null.
int FindDataDirectory(const char* const* executableSuffixes, const char* const* developerSuffixes);
// The same for a given executable path, for tests.
int FindDataDirectoryFrom(const std::string& executablePath, const char* const* executableSuffixes,
                          const char* const* developerSuffixes);

}  // namespace ECore

// FindDataDirectory with its log lines.
int ChangeToQ7DataDirectory(const char* const* executableSuffixes, const char* const* developerSuffixes);
