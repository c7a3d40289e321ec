#pragma once

#include <memory>
#include <vector>

namespace ED {

class CGlobalsBase;
class CModel;

// The display's resources by id. So far the model cache: one entry per id of
// the model id manager (entry 0 unused), null until the model is loaded; the
// manager owns the models.
class CResourceManager {
public:
    // Sizes the model cache to the display globals' model id manager.
    explicit CResourceManager(const CGlobalsBase& globals);
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    std::vector<std::unique_ptr<CModel>>& GetModelCache() { return m_models; }

private:
    std::vector<std::unique_ptr<CModel>> m_models;
};

}  // namespace ED
