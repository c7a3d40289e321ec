#pragma once

#include "core/Exception.h"
#include "render/core/RwError.h"

namespace QNRw {

// A failed engine call of the engine start-up: the message is the call as
// written in the source, the source file and line say where, and the record
// is the engine's pending error {plugin id, code}, taken (and so reset) when
// the exception is made.
class CRwException : public QN::CMessageException {
public:
    CRwException(const char* message, const char* sourceFile, uint32_t line);
    CRwException(const CRwException& other) = default;

    const RwError& Error() const { return m_error; }

private:
    RwError m_error;
};

}  // namespace QNRw
