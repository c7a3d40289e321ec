// qnassetc: writes a model file (".dff") from a text description of ours;
// tools/assetc/README.md and ModelDescription.h describe the lines.
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qnassetc <model.txt> <model.dff>\n"
                             "tools/assetc/README.md describes the description's lines\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qnassetc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    QNTools::CModelDescription model;
    std::string error;
    if (!QNTools::ParseModelDescription(text, model, error)) {
        std::fprintf(stderr, "qnassetc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    QNTools::CAssetEngine engine;
    if (!engine.Started())
        return 1;
    const std::string bytes = QNTools::WriteModel(model, error);
    if (bytes.empty()) {
        std::fprintf(stderr, "qnassetc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path output(argv[2]);
    std::error_code ignored;
    if (output.has_parent_path())
        std::filesystem::create_directories(output.parent_path(), ignored);
    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::filesystem::path partial = output.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "qnassetc: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    std::filesystem::rename(partial, output, ignored);
    if (ignored) {
        std::fprintf(stderr, "qnassetc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
