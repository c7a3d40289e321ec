#pragma once

#include <memory>

struct RpClump;

namespace ED {

// A model record: the engine clump read from "Data\Graphics\Models\<name>.dff",
// which display entities clone. Owns the clump.
class CModel {
public:
    explicit CModel(RpClump* clump) : m_clump(clump) {}
    ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    RpClump* GetClump() const { return m_clump; }

private:
    RpClump* m_clump;
};

// Loads the model of that name; null (logged) for a name that is not one
// path component or a file that cannot be read. Never throws.
std::unique_ptr<CModel> LoadModel(const char* name);

}  // namespace ED
