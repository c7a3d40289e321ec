#pragma once

#include "core/Exception.h"

#include <cstddef>

namespace ECore {

// Thrown by CDataCheckMgr::Fatal; carries the text (at most 255 characters).
class CDataCheckException : public QN::CException {
public:
    explicit CDataCheckException(const char* text);

    bool GetMessage(char* buffer, size_t size) const override;

private:
    char m_text[256];
};

// Receives the complaints of the property checks of the engine's type data.
// The type-property databases create it at their start and destroy it at
// their end; GetDataCheckMgr answers null while none exists. Warnings and
// errors are logged; they answer whether this is a development machine.
class CDataCheckMgr {
public:
    // Creates the one manager, deleting a previous one.
    static CDataCheckMgr* CreateInstance();
    static void DestroyInstance();

    virtual bool Warning(const char* text);
    virtual bool Error(const char* text);
    // Throws CDataCheckException with the text. Never returns.
    [[noreturn]] virtual void Fatal(const char* text);

protected:
    ~CDataCheckMgr() = default;
};

// The current data-check manager, or null.
CDataCheckMgr* GetDataCheckMgr();

}  // namespace ECore
