#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

class clDataList;

// The receiver the service proxy connections hand their results to: the
// answers to their log-in requests (LOGIN 102, JOINWAITMODULE 93,
// LOGINWAITMODULE 77) and the service messages. `kind` is 38 or 39.
class clProxyHandler : public virtual clExtalloc_Override_Baseclass {
public:
    virtual void LoginResult(uint16_t /*value*/, uint8_t /*kind*/, clDataList* /*list*/) {}
    virtual void JoinWaitModuleResult(uint16_t /*value*/, uint8_t /*kind*/, clDataList* /*list*/) {}
    virtual void LoginWaitModuleResult(uint16_t /*value*/, uint8_t /*kind*/, clDataList* /*list*/) {}
    virtual void ServiceMessage(uint16_t requestId, uint32_t value, const clDataList* data) = 0;
};

// The core's receiver: wraps every result as a service message (204) in the
// service queue of the current core.
class CProxyHandler : public clProxyHandler {
public:
    void LoginResult(uint16_t value, uint8_t kind, clDataList* list) override;
    void JoinWaitModuleResult(uint16_t value, uint8_t kind, clDataList* list) override;
    void LoginWaitModuleResult(uint16_t value, uint8_t kind, clDataList* list) override;
    void ServiceMessage(uint16_t requestId, uint32_t value, const clDataList* data) override;

private:
    void Result(uint8_t requestId, uint16_t value, uint8_t kind, clDataList* list);
};
