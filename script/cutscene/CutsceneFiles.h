#pragma once

#include "script/cutscene/Cutscene.h"

#include <map>
#include <string>

namespace QN {
class IFileSystem;
}

// The cutscene files of a folder: "CutsceneNames.xml" lists the names, and
// each cutscene is "CutScene_" + name + ".xml" (XML object files; folders and
// paths use "\").
namespace ECS {

using CCutsceneMap = std::map<std::string, CCutscene>;

// A cutscene name becomes a file name: one path component, not empty.
bool IsCutsceneName(const std::string& name);

// Replaces `cutscenes` by the folder's: none when "CutsceneNames.xml" is
// missing. A named cutscene whose file is missing or malformed, or whose name
// is no file name, is left out with a log line. Never throws.
void LoadCutscenes(QN::IFileSystem& files, const std::string& folder, CCutsceneMap& cutscenes);
// Reads one cutscene file into `cutscene`; false (logged) when it cannot be read.
bool LoadCutsceneFile(QN::IFileSystem& files, const std::string& path, CCutscene& cutscene);
// Writes every cutscene's file and then the names; false (logged) when a file cannot be written.
bool SaveCutscenes(QN::IFileSystem& files, const std::string& folder, const CCutsceneMap& cutscenes);

}  // namespace ECS
