/*
 * Captures the engine's pending error in the exception, replacing the initial {0, RwErrNoError}
 * record.
 */
#include "render/ext/RwException.h"

namespace QNRw {

CRwException::CRwException(const char* message, const char* sourceFile, uint32_t line)
    : QN::CMessageException(message, sourceFile, line), m_error{0, RwErrNoError} {
    RwErrorGet(&m_error);
}

}  // namespace QNRw
