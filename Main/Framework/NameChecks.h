#pragma once

#include <string>

// Checks on names from the command line and from scripts before they become paths.
namespace Framework {

// A saved game's name becomes one folder below the save-games folder: true
// when it names nothing else (not empty, not "." or "..", no "\", "/" or ":").
bool IsSingleComponent(const std::string& name);

// A replay named on the command line is opened as a path: an absolute one as
// given, a relative one only when no ".." lifts it out of the data folder.
bool IsAllowedReplayPath(const std::string& path);

// A file or folder that a script names within the mounted data: not empty,
// relative (no leading "\" or "/", no ":") and without a ".." component.
bool IsRelativeDataPath(const std::string& path);

// True when `text` starts with `prefix`, compared without ASCII case.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

}  // namespace Framework
