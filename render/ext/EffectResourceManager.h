#pragma once

#include <cstdint>
#include <vector>

namespace QN {
class CIDManagerEx;
}

namespace QNRw {

class CEffect;
class CEffectResourceManager;

// One effect shared by every handle to its name: the effect (null until
// loaded, or when loading failed), the handles' reference count, the manager
// that loads it (null once the manager is gone: then nothing loads) and the
// name's id.
struct SEffectProxy {
    CEffect* resource = nullptr;
    uint32_t references = 0;
    CEffectResourceManager* manager = nullptr;
    uint32_t id = 0;
    bool loading = false;  // a load through this proxy is under way
};

// A counted handle to an effect by name. Get loads the effect through its
// manager on first use and keeps it; a failed load answers null and is
// tried again by the next Get. An empty handle answers null. Copies share
// the proxy; the last handle deletes it.
class CEffectHandle {
public:
    CEffectHandle() = default;
    CEffectHandle(const CEffectHandle& other) { Assign(other); }
    CEffectHandle& operator=(const CEffectHandle& other) {
        Assign(other);
        return *this;
    }
    ~CEffectHandle() { Release(); }

    // Shares the other handle's proxy, dropping the one held.
    void Assign(const CEffectHandle& other);
    void Release();
    CEffect* Get() const;
    // The effect only when it is already loaded; never loads.
    CEffect* GetIfLoaded() const { return m_proxy ? m_proxy->resource : nullptr; }
    bool IsEmpty() const { return m_proxy == nullptr; }
    // The name's id in its manager; 0 for an empty handle.
    uint32_t GetID() const { return m_proxy ? m_proxy->id : 0; }

private:
    friend class CEffectResourceManager;
    void Attach(SEffectProxy* proxy);

    SEffectProxy* m_proxy = nullptr;
};

// The effect cache: names to ids (no case, "/" read as "\"; id 0 is no
// effect) and one handle per id. Handles made here load on first use
// through LoadResource; effects are destroyed through DestroyResource. The
// destructor of a derived manager calls DetachAll, after which handles held
// elsewhere answer null. Nothing here throws but what LoadResource throws.
class CEffectResourceManager {
public:
    CEffectResourceManager();
    virtual ~CEffectResourceManager();
    CEffectResourceManager(const CEffectResourceManager&) = delete;
    CEffectResourceManager& operator=(const CEffectResourceManager&) = delete;

    // Null when the effect cannot be loaded.
    virtual CEffect* LoadResource(const char* name) = 0;
    virtual void DestroyResource(CEffect*) {}

    // The handle of a name, entering the name when it is new; the empty
    // handle for a null or empty name.
    const CEffectHandle& GetHandle(const char* name, uint32_t flags = 0);
    // The handle of an id; the first (empty) entry when the id is out of range.
    const CEffectHandle& GetHandleAt(uint32_t id) const;
    // Loads a known name again; the new effect (null when the load fails)
    // replaces the old one for every handle, and the old one is destroyed.
    // An unknown name changes nothing.
    void Reload(const char* name);

    QN::CIDManagerEx* GetIDManager() const { return m_ids; }
    uint32_t GetHandleCount() const { return static_cast<uint32_t>(m_handles.size()); }

protected:
    // Makes the handle of every named id that has none yet.
    void MakeMissingHandles();
    // Destroys every loaded effect and leaves the proxies without manager.
    void DetachAll();

private:
    friend class CEffectHandle;
    CEffect* Load(SEffectProxy& proxy);
    CEffectHandle& MakeHandle(uint32_t id);

    QN::CIDManagerEx* m_ids;
    std::vector<CEffectHandle> m_handles;
};

}  // namespace QNRw
