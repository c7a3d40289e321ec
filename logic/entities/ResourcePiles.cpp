#include "logic/entities/ResourcePiles.h"

#include "core/Log.h"

namespace GGL {

namespace {

class CNullResourcePiles : public IResourcePiles {
public:
    uint32_t FindNearestPile(const EGL::C2DVector&) override {
        if (!m_told) {
            m_told = true;
            QN::Log("resource piles are not there yet: mines claim none\n");
        }
        return 0;
    }
    int32_t GetResourceType(uint32_t) override { return 0; }
    int32_t GetAmount(uint32_t) override { return 0; }
    void SetAmount(uint32_t, int32_t) override {}

private:
    bool m_told = false;
};

CNullResourcePiles s_nullPiles;
IResourcePiles* s_piles = nullptr;

}  // namespace

IResourcePiles& GetResourcePiles() {
    return s_piles ? *s_piles : s_nullPiles;
}

void SetResourcePiles(IResourcePiles* piles) {
    s_piles = piles;
}

}  // namespace GGL
