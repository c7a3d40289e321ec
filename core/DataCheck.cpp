/*
 * Keeps the single data-check manager and passes complaints to the log or, for fatal ones, to an
 * exception. Pointers from GetDataCheckMgr go stale once CreateInstance or DestroyInstance runs.
 */
#include "core/DataCheck.h"

#include "core/Log.h"
#include "core/TextFunctions.h"

namespace ECore {

namespace {

CDataCheckMgr* g_dataCheckMgr = nullptr;

// The manager is deleted only through DestroyInstance.
class CDataCheckMgrInstance final : public CDataCheckMgr {};

}  // namespace

CDataCheckException::CDataCheckException(const char* text) {
    QN::StrCopy(m_text, sizeof m_text, text);
}

bool CDataCheckException::GetMessage(char* buffer, size_t size) const {
    QN::StrCopy(buffer, size, m_text);
    return true;
}

CDataCheckMgr* CDataCheckMgr::CreateInstance() {
    DestroyInstance();
    g_dataCheckMgr = new CDataCheckMgrInstance;
    return g_dataCheckMgr;
}

void CDataCheckMgr::DestroyInstance() {
    // The base destructor is protected and not virtual, so the delete must go through the final
    // class that was created. Deleting null does nothing, which makes repeated calls harmless.
    delete static_cast<CDataCheckMgrInstance*>(g_dataCheckMgr);
    g_dataCheckMgr = nullptr;
}

bool CDataCheckMgr::Warning(const char* text) {
    // A null text is logged as an empty one.
    QN::Log("Data check warning: %s\n", text ? text : "");
    return QN::IsDevelopmentMachine();
}

bool CDataCheckMgr::Error(const char* text) {
    QN::Log("Data check error: %s\n", text ? text : "");
    return QN::IsDevelopmentMachine();
}

void CDataCheckMgr::Fatal(const char* text) {
    throw CDataCheckException(text);
}

CDataCheckMgr* GetDataCheckMgr() {
    return g_dataCheckMgr;
}

}  // namespace ECore
