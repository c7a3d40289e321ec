// qnassetc: writes a model file (".dff") or an animation (".anm") from a text
// description of ours; tools/assetc/README.md, ModelDescription.h and
// AnimationDescription.h describe the lines.
#include "tools/assetc/AnimationDescription.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/FontStep.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"
#include "tools/assetc/UVAnimStep.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The bytes the description in `text` makes: an animation when the output
// ends in ".anm", else a model. Empty with the reason on stderr.
std::string Compile(const char* source, const std::string& text, const std::filesystem::path& output,
                    bool compressed) {
    std::string error;
    std::string bytes;
    if (output.extension() == ".uva") {
        QNTools::CUVAnimDescription animations;
        QNTools::CAssetEngine engine;
        if (QNTools::ParseUVAnimDescription(text, animations, error) && engine.Started())
            bytes = QNTools::WriteUVAnimDictionary(animations, error);
    } else if (output.extension() == ".anm") {
        QNTools::CAnimationDescription animation;
        if (QNTools::ParseAnimationDescription(text, animation, error)) {
            QNTools::CAssetEngine engine;
            if (!engine.Started())
                return "";
            bytes = QNTools::WriteAnimation(
                animation, compressed ? QNTools::CAnimationDescription::Scheme::Compressed : animation.scheme, error);
        }
    } else if (compressed) {
        error = "--compressed is for animations (\".anm\")";
    } else {
        QNTools::CModelDescription model;
        if (QNTools::ParseModelDescription(text, model, error)) {
            QNTools::CAssetEngine engine;
            if (!engine.Started())
                return "";
            bytes = QNTools::WriteModel(model, error);
        }
    }
    if (bytes.empty())
        std::fprintf(stderr, "qnassetc: %s: %s\n", source, error.c_str());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--fonts")
        return QNTools::WritePixelFontFolder(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    const bool compressed = argc == 4 && std::string(argv[1]) == "--compressed";
    if (argc != 3 && !compressed) {
        std::fprintf(stderr, "usage: qnassetc <model.txt> <model.dff>\n"
                             "       qnassetc [--compressed] <animation.txt> <animation.anm>\n"
                             "       qnassetc <uvanimations.txt> <model.uva>\n"
                             "tools/assetc/README.md describes the description's lines\n");
        return 2;
    }
    argv += compressed ? 1 : 0;
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qnassetc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string bytes = Compile(argv[1], text, argv[2], compressed);
    if (bytes.empty())
        return 1;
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
