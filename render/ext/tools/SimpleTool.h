#pragma once

#include "core/Object.h"

#include <cstdint>

namespace EToolsManager {

// A link from one tool to another object through a required interface.
class ITool {
public:
    virtual ~ITool() = default;
    // The interface id the bound object must answer (0: any object).
    virtual uint32_t GetInterfaceId() const = 0;
    // False for null or an object without the required interface.
    virtual bool Bind(QN::IObject* object) = 0;
    // The bound object; null when unbound.
    virtual QN::IObject* GetBound() const = 0;
    virtual void Unbind() = 0;
};

// What an object that cares about links to it offers (ToolHostId).
class IToolHost {
public:
    virtual ~IToolHost() = default;
    virtual void OnBound(ITool* link) = 0;
    virtual void OnUnbound(ITool* link) = 0;
};

// The tool link a tool embeds per link. It does not own the bound object; a
// new Bind replaces the old object without telling it. Unbinds when destroyed.
class CSimpleTool : public ITool {
public:
    explicit CSimpleTool(uint32_t interfaceId) : m_interfaceId(interfaceId) {}
    ~CSimpleTool() override { Unbind(); }
    CSimpleTool(const CSimpleTool&) = delete;
    CSimpleTool& operator=(const CSimpleTool&) = delete;

    uint32_t GetInterfaceId() const override { return m_interfaceId; }
    bool Bind(QN::IObject* object) override;
    QN::IObject* GetBound() const override { return m_bound; }
    void Unbind() override;

    // The bound object's required interface; null when unbound.
    void* GetInterface() const { return m_bound ? m_bound->CastToIdentifier(m_interfaceId) : nullptr; }

private:
    QN::IObject* m_bound = nullptr;
    uint32_t m_interfaceId;
};

}  // namespace EToolsManager
