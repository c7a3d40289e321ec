/*
 * Turns the words of the command line into an SSceneArgs, checking numbers and model names before
 * a scene is built from them. ParseSceneArgs walks the words once and hands a value to the small
 * parser for its kind. These parsers answer only true or false, and ParseSceneArgs makes the
 * message from the word it was reading. It stops at the first failure, when the output may already
 * hold some of the values, so a caller should use the output only after true.
 */
#include "tools/sceneview/SceneArgs.h"

#include <cstdlib>

namespace QNSceneView {

namespace {

// The whole text must be a number: strtof leaves end at the first character it did not use, so
// "1.5x" stops at the x and is refused. Empty text is refused beforehand, since end would then
// stand on the terminator and pass.
bool ParseFloat(const std::string& text, float& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return *end == '\0';
}

bool ParseInt(const std::string& text, int& out, int low, int high) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // The bounds are tested on the long, before the cast to int, and out keeps its old value on
    // failure.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high)
        return false;
    out = int(value);
    return true;
}

// "A,B,C" (and, when `optional` is set, a fourth value).
bool ParseList(const std::string& text, std::vector<float>& out, size_t count, bool optional) {
    out.clear();
    size_t start = 0;
    while (true) {
        // Each comma calls for a further value, so "1,2," fails on the empty text after its last
        // comma.
        const size_t comma = text.find(',', start);
        float value = 0.0f;
        if (!ParseFloat(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), value))
            return false;
        out.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out.size() == count || (optional && out.size() == count + 1);
}

bool ParseVector(const std::string& text, std::array<float, 3>& out) {
    std::vector<float> values;
    if (!ParseList(text, values, 3, false))
        return false;
    out = {values[0], values[1], values[2]};
    return true;
}

// A name is one path component.
bool IsName(const std::string& name) {
    // Separators, colons and dots are refused because the scene puts the name between a folder and
    // an extension.
    return !name.empty() && name.find_first_of("\\/:.") == std::string::npos;
}

// Cuts the text at each mark and reads the part behind it. "Tree@1,0,2,90:Walk+50%" gives the name
// Tree, position 1, 0, 2 with yaw 90, animation Walk and time 50 as a share. The parts may come in
// any order, and a repeated one replaces the earlier. As "+" is a mark, a coordinate cannot carry
// a plus sign.
bool ParseModel(const std::string& text, SSceneModel& model) {
    const size_t end = text.find_first_of("@:+");
    model.name = text.substr(0, end);
    if (!IsName(model.name))
        return false;
    size_t at = end;
    while (at != std::string::npos) {
        const char kind = text[at];
        const size_t next = text.find_first_of("@:+", at + 1);
        const std::string part = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (kind == '@') {
            std::vector<float> values;
            if (!ParseList(part, values, 3, true))
                return false;
            model.position = {values[0], values[1], values[2]};
            // Written even without a fourth value, so a second "@" part does not keep the yaw of
            // the first.
            model.yaw = values.size() > 3 ? values[3] : 0.0f;
        } else if (kind == ':') {
            if (!IsName(part))
                return false;
            model.animation = part;
        } else {
            model.timeIsShare = !part.empty() && part.back() == '%';
            if (!ParseFloat(model.timeIsShare ? part.substr(0, part.size() - 1) : part, model.time) ||
                model.time < 0.0f)
                return false;
        }
    }
    return true;
}

bool ParseSize(const std::string& text, SSceneArgs& out) {
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), out.width, 16, 4096) &&
           ParseInt(text.substr(x + 1), out.height, 16, 4096);
}

bool ParseClear(const std::string& text, SSceneArgs& out) {
    std::array<float, 3> colour{};
    if (!ParseVector(text, colour))
        return false;
    for (size_t i = 0; i < 3; ++i) {
        // The range is checked before the cast, which drops a fraction: 80.9 becomes 80.
        if (colour[i] < 0.0f || colour[i] > 255.0f)
            return false;
        out.clear[i] = int(colour[i]);
    }
    return true;
}

}  // namespace

bool ParseSceneArgs(const std::vector<std::string>& args, SSceneArgs& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--force-ffp") {
            out.forceFFP = true;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (arg.rfind("--", 0) == 0) {
            if (i + 1 == args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // The next word is the value whatever it looks like; the increment keeps it from being
            // read again as a model.
            const std::string& value = args[++i];
            int seed = 0;
            bool good = true;
            if (arg == "--data")
                out.mounts.push_back(value);
            else if (arg == "--log")
                out.log = value;
            else if (arg == "--size")
                good = ParseSize(value, out);
            else if (arg == "--frames")
                good = ParseInt(value, out.frames, 1, 100000);
            else if (arg == "--step")
                good = ParseFloat(value, out.step) && out.step > 0.0f && out.step <= 1.0f;
            else if (arg == "--seed") {
                // Read as an int, hence the upper bound, and then stored as unsigned.
                good = ParseInt(value, seed, 0, 0x7FFFFFFF);
                out.seed = unsigned(seed);
            }
            else if (arg == "--eye")
                good = ParseVector(value, out.eye);
            else if (arg == "--look")
                good = ParseVector(value, out.look);
            else if (arg == "--clear")
                good = ParseClear(value, out);
            else if (arg == "--grab") {
                out.grab = value;
                good = !value.empty();
            }
            else {
                error = "unknown option " + arg;
                return false;
            }
            if (!good) {
                error = "bad value for " + arg + ": " + value;
                return false;
            }
            continue;
        }
        SSceneModel model;
        if (!ParseModel(arg, model)) {
            error = "bad model " + arg;
            return false;
        }
        out.models.push_back(model);
    }
    if (out.models.empty()) {
        error = "no model";
        return false;
    }
    return true;
}

const char* SceneUsage() {
    return "usage: sceneview [--data ARCHIVE_OR_FOLDER]... [--log FILE] [--size WxH] [--frames N] [--step SECONDS]\n"
           "                 [--seed N] [--eye X,Y,Z] [--look X,Y,Z] [--clear R,G,B] [--grab FILE] [--force-ffp]\n"
           "                 NAME[@X,Y,Z[,YAW]][:ANIMATION][+SECONDS|+PERCENT%]...\n"
           "Draws the models in a lit world and presents --frames frames, --step seconds apart.\n"
           "--grab writes the last frame as the game's screenshots do, by the file's extension (.bmp, .png).\n"
           "--force-ffp draws on the fixed-function path, as the game does with the registry's ForceFFP 1.\n"
           "Without --data it mounts base/data.qna of the current folder (the game tree).\n"
           "QN_D3D9_BACKEND=opengl draws through EGL; QN_D3D9_FRAME_DUMP=<folder> keeps each frame as PNG.\n";
}

}  // namespace QNSceneView
