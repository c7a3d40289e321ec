#pragma once

#include <cstdint>
#include <cstddef>
#include <map>

struct RtAnimAnimation;
struct RwTexture;

namespace ED {

// Loading and freeing of one kind of resource list entry.
RtAnimAnimation* LoadListResource(RtAnimAnimation*, const char* name);
void DestroyListResource(RtAnimAnimation* animation);
RwTexture* LoadListResource(RwTexture*, const char* name);
void DestroyListResource(RwTexture* texture);

// Resources by id, loaded by name when added and freed with the list.
// Animations come from "Data\Graphics\Animations\<name>.anm", textures from
// the engine's texture reader with linear filtering.
template <class T>
class CDEResourceList {
public:
    CDEResourceList() = default;
    ~CDEResourceList() {
        for (auto& [id, resource] : m_resources)
            if (resource)
                DestroyListResource(resource);
    }
    CDEResourceList(const CDEResourceList&) = delete;
    CDEResourceList& operator=(const CDEResourceList&) = delete;

    // An id already in the list keeps its resource.
    void Add(uint32_t id, const char* name) {
        if (m_resources.contains(id))
            return;
        m_resources.emplace(id, LoadListResource(static_cast<T*>(nullptr), name));
    }
    T* Find(uint32_t id) const {
        const auto found = m_resources.find(id);
        return found == m_resources.end() ? nullptr : found->second;
    }
    bool Contains(uint32_t id) const { return m_resources.contains(id); }
    size_t Size() const { return m_resources.size(); }

private:
    std::map<uint32_t, T*> m_resources;
};

}  // namespace ED
