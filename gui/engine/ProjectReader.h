#pragma once

#include <memory>

namespace QN {
class IStream;
}

namespace EGUIX {

class CProjectWidget;

// Reads a screen project (an XML object file whose root is a project
// widget) through the file-system manager, registers its whole tree and
// makes its first child the current root widget when the file names none.
// The project and its roots cover the whole screen. A missing or unreadable
// file, or a malformed one (its line is logged), answers null with the
// reason logged and nothing of it kept. Never throws.
std::unique_ptr<CProjectWidget> ReadProject(const char* path);
// The same from an open stream; `name` is the file's name in the log.
std::unique_ptr<CProjectWidget> ReadProject(QN::IStream& file, const char* name);

}  // namespace EGUIX
