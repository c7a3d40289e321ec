// qnassetc: writes a model file (".dff") or an animation (".anm") from a text
// description of ours; tools/assetc/README.md, ModelDescription.h and
// AnimationDescription.h describe the lines.
#include "tools/assetc/AnimationDescription.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/FontStep.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"
#include "tools/assetc/UVAnimStep.h"

#include <algorithm>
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

// One run: [--compressed] <source> <output>. 0 when the output is written.
int CompileFile(const std::vector<std::string>& args) {
    const bool compressed = args.size() == 3 && args[0] == "--compressed";
    if (args.size() != 2 && !compressed) {
        std::fprintf(stderr, "usage: qnassetc <model.txt> <model.dff>\n"
                             "       qnassetc [--compressed] <animation.txt> <animation.anm>\n"
                             "       qnassetc <uvanimations.txt> <model.uva>\n"
                             "       qnassetc --batch <list.txt>\n"
                             "tools/assetc/README.md describes the description's lines\n");
        return 2;
    }
    const std::string& source = args[compressed ? 1 : 0];
    const std::string& target = args[compressed ? 2 : 1];
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qnassetc: cannot read %s\n", source.c_str());
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::filesystem::path output(target);
    const std::string bytes = Compile(source.c_str(), text, output, compressed);
    if (bytes.empty())
        return 1;
    std::error_code ignored;
    if (output.has_parent_path())
        std::filesystem::create_directories(output.parent_path(), ignored);
    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::filesystem::path partial = target + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "qnassetc: cannot write %s\n", target.c_str());
            return 1;
        }
    }
    std::filesystem::rename(partial, output, ignored);
    if (ignored) {
        std::fprintf(stderr, "qnassetc: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}

// Every run of a list in one process (the build's many models start the
// program once): a line holds one run's arguments separated by tabs; empty
// lines and lines starting with "#" are skipped. Every run is tried; 1 when
// any failed.
int CompileList(const char* list) {
    std::ifstream file(list, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qnassetc: cannot read %s\n", list);
        return 1;
    }
    int result = 0;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> args;
        for (size_t at = 0; at <= line.size();) {
            const size_t tab = std::min(line.find('\t', at), line.size());
            args.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        if (CompileFile(args) != 0) {
            std::fprintf(stderr, "qnassetc: %s: line %d failed\n", list, number);
            result = 1;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--fonts")
        return QNTools::WritePixelFontFolder(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (argc == 3 && std::string(argv[1]) == "--batch")
        return CompileList(argv[2]);
    return CompileFile(std::vector<std::string>(argv + 1, argv + argc));
}
