/*
 * Keeps one shared proxy per effect name and loads its effect when a handle first asks. The
 * manager's table, indexed by name id, holds a handle to each proxy, so a proxy lives at least as
 * long as its entry there. Handles count references to the proxy only; the effect itself is
 * destroyed by the manager, on a reload or in DetachAll.
 */
#include "render/ext/EffectResourceManager.h"

#include "core/IDManager.h"

namespace QNRw {

namespace {

constexpr size_t ReservedHandles = 64;

}  // namespace

void CEffectHandle::Assign(const CEffectHandle& other) {
    if (&other == this)
        return;
    // Counting the new proxy before releasing the old one keeps it alive when both handles share
    // it.
    if (other.m_proxy)
        ++other.m_proxy->references;
    Release();
    m_proxy = other.m_proxy;
}

void CEffectHandle::Release() {
    SEffectProxy* proxy = m_proxy;
    m_proxy = nullptr;
    if (proxy && --proxy->references == 0)
        delete proxy;
}

void CEffectHandle::Attach(SEffectProxy* proxy) {
    Release();
    ++proxy->references;
    m_proxy = proxy;
}

CEffect* CEffectHandle::Get() const {
    if (!m_proxy)
        return nullptr;
    if (!m_proxy->resource && m_proxy->manager)
        return m_proxy->manager->Load(*m_proxy);
    return m_proxy->resource;
}

CEffectResourceManager::CEffectResourceManager() : m_ids(QN::CIDManagerEx::Create()) {
    m_handles.reserve(ReservedHandles);
    // Entry 0 is the empty handle that failed lookups return, so it must exist before any of them
    // and stay empty.
    m_handles.emplace_back();
}

CEffectResourceManager::~CEffectResourceManager() {
    // Virtual calls no longer reach a derived class from here, which is why a derived destructor
    // has to call DetachAll first; this second pass then finds no effects left.
    DetachAll();
    m_handles.clear();
    m_ids->Release();
}

// An effect that names itself, directly or through others, as the effect to
// load with it answers null there instead of recursing without end.
CEffect* CEffectResourceManager::Load(SEffectProxy& proxy) {
    if (proxy.loading)
        return nullptr;
    const char* name = m_ids->GetNameByID(proxy.id);
    if (!name)
        return nullptr;
    proxy.loading = true;
    CEffect* effect = nullptr;
    try {
        effect = LoadResource(name);
    } catch (...) {
        // Without this reset, every later Get through the proxy would answer null.
        proxy.loading = false;
        throw;
    }
    proxy.loading = false;
    if (proxy.resource)  // loaded meanwhile through another handle
        DestroyResource(effect);
    else
        proxy.resource = effect;
    return proxy.resource;
}

// Grows the table on demand, leaving the ids in between with empty handles. Growth can move the
// entries, so a returned reference is good only until the next new id; copy the handle to keep it.
CEffectHandle& CEffectResourceManager::MakeHandle(uint32_t id) {
    if (id >= m_handles.size())
        m_handles.resize(id + 1);
    CEffectHandle& handle = m_handles[id];
    if (handle.IsEmpty()) {
        auto* proxy = new SEffectProxy;
        proxy->manager = this;
        proxy->id = id;
        handle.Attach(proxy);
    }
    return handle;
}

const CEffectHandle& CEffectResourceManager::GetHandle(const char* name, uint32_t) {
    const uint32_t id = (name && *name) ? m_ids->AddID(name, 0) : 0;
    if (id == 0)
        return m_handles[0];
    return MakeHandle(id);
}

const CEffectHandle& CEffectResourceManager::GetHandleAt(uint32_t id) const {
    return id < m_handles.size() ? m_handles[id] : m_handles[0];
}

void CEffectResourceManager::Reload(const char* name) {
    const uint32_t id = m_ids->GetIDByName(name);
    if (id == 0)
        return;
    // The proxy pointer is kept because the load below may move the table. If the load throws, the
    // exchange is never reached and the old effect stays in use.
    SEffectProxy* proxy = MakeHandle(id).m_proxy;
    CEffect* fresh = nullptr;
    if (!proxy->loading) {
        proxy->loading = true;
        try {
            fresh = LoadResource(m_ids->GetNameByID(id));
        } catch (...) {
            proxy->loading = false;
            throw;
        }
        proxy->loading = false;
    }
    CEffect* old = proxy->resource;
    proxy->resource = fresh;
    if (old && old != fresh)
        DestroyResource(old);
}

void CEffectResourceManager::MakeMissingHandles() {
    // Ids start at 1 because 0 stands for no effect.
    for (uint32_t id = 1; id < m_ids->GetCount(); ++id) {
        if (m_ids->GetNameByID(id))
            MakeHandle(id);
    }
}

void CEffectResourceManager::DetachAll() {
    for (CEffectHandle& handle : m_handles) {
        SEffectProxy* proxy = handle.m_proxy;
        if (!proxy)
            continue;
        CEffect* effect = proxy->resource;
        // Both links are cut before the effect is destroyed, so a Get made during destruction
        // answers null and loads nothing.
        proxy->resource = nullptr;
        proxy->manager = nullptr;
        if (effect)
            DestroyResource(effect);
    }
}

}  // namespace QNRw
