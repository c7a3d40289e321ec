#include "logic/entities/ResourcePositionFinder.h"

#include "core/Log.h"

namespace GGL {

namespace {

ResourceFinderFactory s_factory = nullptr;

}  // namespace

std::unique_ptr<CPositionAtResourceFinder> CPositionAtResourceFinder::Create(uint32_t resourceId) {
    if (s_factory)
        return s_factory(resourceId);
    static bool logged = false;
    if (!logged)
        QN::Log("Resources: the work-position finders are not there yet.\n");
    logged = true;
    return nullptr;
}

void SetResourceFinderFactory(ResourceFinderFactory factory) {
    s_factory = factory;
}

}  // namespace GGL
