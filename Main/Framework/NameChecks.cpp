/*
 * Judges names by their text alone, without looking at the disk. The tests are independent of each
 * other and keep no state.
 */
#include "Main/Framework/NameChecks.h"

#include "core/PathFunctions.h"
#include "core/TextFunctions.h"

namespace Framework {

bool IsSingleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

bool IsAllowedReplayPath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (path[0] == '\\' || path[0] == '/' || (path.size() > 1 && path[1] == ':')) {
        return true;
    }
    size_t start = 0;
    // Walks the components between separators and compares each as a whole: "a\..\b" is refused,
    // while "..a\b" passes. The bound includes size() so that an empty last component still ends
    // the loop normally.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsRelativeDataPath(const std::string& path) {
    return QN::IsRelativeDataPath(path.c_str());
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && QN::StrEqualNoCase(text.substr(0, prefix.size()).c_str(), prefix.c_str());
}

}  // namespace Framework
