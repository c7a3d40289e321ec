/*
 * Hands the replacement to the files layer and turns a nonzero errno result into an exception.
 */
#include "core/FileReplace.h"

#include "core/Exception.h"
#include "platform/os/files/File.h"

namespace QN {

void ReplaceFile(const char* from, const char* to) {
    if (const int error = Files::ReplaceFile(from, to))
        ThrowFileException(ErrorCodeFromErrno(error), to);
}

}  // namespace QN
