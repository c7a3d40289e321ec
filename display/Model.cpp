#include "display/Model.h"

#include "core/Log.h"
#include "render/ext/ModelLoading.h"
#include "render/world/objects/RpClump.h"

#include <string>

namespace ED {

namespace {

constexpr const char* ModelFolder = "Data\\Graphics\\Models\\";

// Model names come from the type files: one name, never a way out of the models folder.
bool IsModelFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

CModel::~CModel() {
    if (m_clump)
        RpClumpDestroy(m_clump);
}

std::unique_ptr<CModel> LoadModel(const char* name) {
    const std::string text = name ? name : "";
    if (!IsModelFileName(text)) {
        QN::Log("Model \"%s\" not loaded: the name is not a file name.\n", text.c_str());
        return nullptr;
    }
    RpClump* clump = QNRw::LoadClump((ModelFolder + text + ".dff").c_str(), 0);
    return clump ? std::make_unique<CModel>(clump) : nullptr;
}

}  // namespace ED
