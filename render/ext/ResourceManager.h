#pragma once

#include "core/IDManager.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The display's resource cache: names to ids, one shared proxy per id that
// loads its resource through the manager on first use. The display will own
// this template; until it arrives it lives here.
namespace QN {

template <class T>
class TResourceManager;

// A proxy's reference count: handles add and drop references, the last one deletes the proxy.
class TResourceProxyBase {
public:
    TResourceProxyBase() = default;
    virtual ~TResourceProxyBase() = default;
    TResourceProxyBase(const TResourceProxyBase&) = delete;
    TResourceProxyBase& operator=(const TResourceProxyBase&) = delete;

    void AddRef() { ++m_references; }
    void DropRef() {
        if (--m_references == 0)
            delete this;
    }
    uint32_t References() const { return m_references; }
    // Destroys the resource through the manager; the next use loads it again.
    virtual void Unload() = 0;

private:
    uint32_t m_references = 0;
};

// The resource of one id of a manager. A proxy whose manager is gone (null)
// loads nothing and answers null.
template <class T>
class TResourceProxyResMgr final : public TResourceProxyBase {
public:
    TResourceProxyResMgr(TResourceManager<T>* manager, uint32_t id) : m_manager(manager), m_id(id) {}

    // The resource, loaded on first use; a failed load is tried again next time.
    T Get() {
        if (!m_resource && m_manager)
            m_resource = m_manager->LoadResource(m_manager->GetIDManager().GetNameByID(m_id));
        return m_resource;
    }
    T GetIfLoaded() const { return m_resource; }
    // The old resource is destroyed through the manager.
    void ReplaceResource(T resource) {
        T old = std::exchange(m_resource, resource);
        if (old && m_manager)
            m_manager->DestroyResource(old);
    }
    // The manager is going: the resource is destroyed and nothing loads any more.
    void Detach() {
        ReplaceResource(T{});
        m_manager = nullptr;
    }
    void Unload() override { ReplaceResource(T{}); }
    uint32_t GetID() const { return m_id; }

private:
    T m_resource{};
    TResourceManager<T>* m_manager;
    uint32_t m_id;
};

// A handle: one counted reference to a proxy, or empty.
template <class T>
class TResourcePtr {
public:
    TResourcePtr() = default;
    explicit TResourcePtr(TResourceProxyResMgr<T>* proxy) { Assign(proxy); }
    TResourcePtr(const TResourcePtr& other) { Assign(other.m_proxy); }
    TResourcePtr& operator=(const TResourcePtr& other) {
        Assign(other.m_proxy);
        return *this;
    }
    ~TResourcePtr() { Release(); }

    // Takes a reference to the proxy, then drops the old one.
    void Assign(TResourceProxyResMgr<T>* proxy) {
        if (proxy)
            proxy->AddRef();
        if (TResourceProxyResMgr<T>* old = std::exchange(m_proxy, proxy))
            old->DropRef();
    }
    void Release() { Assign(nullptr); }
    // The resource, loaded on first use; null for an empty handle or a failed load.
    T Get() const { return m_proxy ? m_proxy->Get() : T{}; }
    T GetIfLoaded() const { return m_proxy ? m_proxy->GetIfLoaded() : T{}; }
    TResourceProxyResMgr<T>* GetProxy() const { return m_proxy; }
    bool IsEmpty() const { return m_proxy == nullptr; }

private:
    TResourceProxyResMgr<T>* m_proxy = nullptr;
};

// Names to ids (case-insensitive, "/" read as "\") and one handle per id;
// id 0 is the empty handle. Derived managers load and destroy the resources;
// their destructors call DetachAll so that resources go through their own
// DestroyResource. Handles held elsewhere outlive the manager and then answer null.
template <class T>
class TResourceManager {
public:
    TResourceManager() : m_ids(CIDManagerEx::Create()) {
        m_handles.reserve(64);
        m_handles.resize(1);
    }
    virtual ~TResourceManager() { DetachAll(); }
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // The resource of a name; null when it cannot be loaded.
    virtual T LoadResource(const char* name) = 0;
    virtual void DestroyResource(T) {}

    // The handle of a name, entered with a new proxy when unknown; the empty
    // handle for a null or empty name. Copy it to keep it: the reference is
    // valid until the next handle is made.
    const TResourcePtr<T>& GetHandle(const char* name) {
        const uint32_t id = m_ids->AddID(name, 0);
        MakeHandle(id);
        return m_handles[id];
    }
    // The handle of an id; the empty handle when the id is out of range.
    const TResourcePtr<T>& GetHandleAt(uint32_t id) const {
        return id < m_handles.size() ? m_handles[id] : m_handles[0];
    }
    // Loads a known name again; the new resource (or, when that fails, none)
    // replaces the old one under its id. An unknown name does nothing.
    void Reload(const char* name) {
        const uint32_t id = m_ids->GetIDByName(name);
        if (id == 0)
            return;
        MakeHandle(id);
        TResourceProxyResMgr<T>* proxy = m_handles[id].GetProxy();
        proxy->ReplaceResource(LoadResource(m_ids->GetNameByID(id)));
    }
    IIDManager& GetIDManager() { return *m_ids; }

protected:
    // A handle with a proxy for every named id that has none.
    void MakeHandles() {
        for (uint32_t id = 1; id < m_ids->GetCount(); ++id)
            if (m_ids->GetNameByID(id))
                MakeHandle(id);
    }
    // Destroys every resource and cuts the proxies loose from the manager.
    void DetachAll() {
        for (TResourcePtr<T>& handle : m_handles)
            if (TResourceProxyResMgr<T>* proxy = handle.GetProxy())
                proxy->Detach();
    }

private:
    struct Releaser {
        void operator()(CIDManagerEx* ids) const { ids->Release(); }
    };

    void MakeHandle(uint32_t id) {
        if (id == 0)
            return;
        if (id >= m_handles.size())
            m_handles.resize(id + 1);
        if (m_handles[id].IsEmpty())
            m_handles[id].Assign(new TResourceProxyResMgr<T>(this, id));
    }

    std::unique_ptr<CIDManagerEx, Releaser> m_ids;
    std::vector<TResourcePtr<T>> m_handles;
};

}  // namespace QN
