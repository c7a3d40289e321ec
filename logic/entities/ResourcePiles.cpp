/*
 * Answers questions about resource piles through a service that can be replaced at run time.
 * Callers fetch it with GetResourcePiles; the default one looks the entity up by its id on each
 * call and keeps no pointer to a pile between calls.
 */
#include "logic/entities/ResourcePiles.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/NearestEntities.h"
#include "logic/entities/ResourceDoodad.h"

namespace GGL {

namespace {

// The piles of the world: CResourceDoodad entities.
class CDoodadPiles : public IResourcePiles {
public:
    uint32_t FindNearestPile(const EGL::C2DVector& position) override {
        const CResourceDoodadPredicate isPile;
        uint32_t nearest = 0;
        // Asks for one entity at most; nearest counts only when the search reports exactly 1
        // found.
        return EGL::FindNearestEntitiesOfType(&nearest, position, 0.0f, 0, 1, &isPile, false) == 1 ? nearest : 0;
    }
    int32_t GetResourceType(uint32_t pile) override {
        const CResourceDoodad* doodad = Find(pile);
        return doodad ? doodad->GetResourceType() : 0;
    }
    int32_t GetAmount(uint32_t pile) override {
        const CResourceDoodad* doodad = Find(pile);
        return doodad ? doodad->GetAmount() : 0;
    }
    void SetAmount(uint32_t pile, int32_t amount) override {
        // An id that is not a pile is ignored here, while the getters answer 0 for it.
        if (CResourceDoodad* doodad = Find(pile))
            doodad->SetAmount(amount);
    }

private:
    static CResourceDoodad* Find(uint32_t pile) { return CResourceDoodad::FromEntity(EGL::GetEntityByID(pile)); }
};

CDoodadPiles s_doodadPiles;
IResourcePiles* s_piles = nullptr;

}  // namespace

IResourcePiles& GetResourcePiles() {
    return s_piles ? *s_piles : s_doodadPiles;
}

void SetResourcePiles(IResourcePiles* piles) {
    s_piles = piles;
}

}  // namespace GGL
