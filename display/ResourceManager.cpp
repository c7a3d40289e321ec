#include "display/ResourceManager.h"

#include "core/IDManager.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"

namespace ED {

namespace {

constexpr size_t ModelCacheReserve = 64;

}  // namespace

CResourceManager::CResourceManager(const CGlobalsBase& globals) {
    m_models.reserve(ModelCacheReserve);
    if (globals.modelIds)
        m_models.resize(globals.modelIds->GetCount());
}

CResourceManager::~CResourceManager() = default;

}  // namespace ED
