#pragma once

#include <cctype>
#include <string>

namespace ToolCommon {

// A name the sample tools write below their output folder: folder components
// of letters, digits, "_" and "-" separated by single "\", so that no name
// climbs out of the folder or names an absolute path.
inline bool IsOutputName(const std::string &name) {
  if (name.empty() || name.front() == '\\' || name.back() == '\\')
    return false;
  char previous = '\\';
  for (char c : name) {
    const bool word =
        std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    if (!word && !(c == '\\' && previous != '\\'))
      return false;
    previous = c;
  }
  return true;
}

} // namespace ToolCommon
