/*
 * Parses a text of duration, scheme, node and key lines into an animation description and writes
 * such a description as a stream of bytes. ParseAnimationDescription strips comments and hands the
 * lines one by one to CAnimationParser, which keeps the open node between them. A node can be
 * checked as a whole once its keys are all read, so that happens when the next node starts or the
 * text ends. WriteAnimation is a separate step that has the engine build the keys and collects its
 * output from a memory stream.
 */
#include "tools/assetc/AnimationDescription.h"

#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace QNTools {

namespace {

// Accepts a word when all of it is one finite number, so "2s", "nan" and an empty word are
// refused.
bool Number(const std::string& word, float& out) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// The words of one line, read from the front.
class CLine {
public:
    explicit CLine(const std::string& line) {
        std::istringstream in(line);
        for (std::string word; in >> word;)
            m_words.push_back(word);
    }
    bool Done() const { return m_next >= m_words.size(); }
    // Past the end this gives an empty word, which Number refuses, so missing values fail just
    // like malformed ones.
    std::string Word() { return Done() ? std::string() : m_words[m_next++]; }
    bool Floats(float* out, int count) {
        for (int i = 0; i < count; ++i)
            if (!Number(Word(), out[i]))
                return false;
        return true;
    }
    bool Position(RwV3d& out) {
        float xyz[3];
        if (!Floats(xyz, 3))
            return false;
        // Written after all three numbers were read, so a failure leaves the caller's position as
        // it was.
        out = RwV3d{xyz[0], xyz[1], xyz[2]};
        return true;
    }

private:
    std::vector<std::string> m_words;
    size_t m_next = 0;
};

RtQuat AxisRotation(const float axisDegrees[4], bool& ok) {
    const double length =
        std::sqrt(double(axisDegrees[0]) * axisDegrees[0] + double(axisDegrees[1]) * axisDegrees[1] +
                  double(axisDegrees[2]) * axisDegrees[2]);
    // A zero axis is accepted with zero degrees, where the direction does not matter and the
    // result is no rotation.
    ok = length > 0 || axisDegrees[3] == 0;
    if (!ok || axisDegrees[3] == 0)
        return RtQuat{{0, 0, 0}, 1};
    // Dividing by 360 instead of 180 converts to radians and halves the angle in one step.
    const double half = double(axisDegrees[3]) * 3.14159265358979323846 / 360.0;
    const double s = std::sin(half) / length;
    return RtQuat{{float(axisDegrees[0] * s), float(axisDegrees[1] * s), float(axisDegrees[2] * s)},
                  float(std::cos(half))};
}

// Fills the animation it refers to, which has to outlive it. The last entry of nodes is the open
// one that keys are added to, and ids and nodes grow together, so the same index means the same
// bone in both.
class CAnimationParser {
public:
    explicit CAnimationParser(CAnimationDescription& animation) : m_animation(animation) {}

    // An empty answer means success.
    std::string Parse(CLine& line, int number) {
        const std::string directive = line.Word();
        // Blank lines and lines that held just a comment are valid and do nothing.
        if (directive.empty())
            return "";
        if (directive == "duration")
            return Duration(line);
        if (directive == "scheme")
            return Scheme(line);
        if (directive == "node")
            return Node(line, number);
        if (directive == "key")
            return Key(line);
        return "unknown directive \"" + directive + "\"";
    }

    // Checks the last node; "line N: what" names its node line.
    std::string CloseNode() const {
        if (m_animation.nodes.empty())
            return "";
        const std::vector<RpHAnimSourceKey>& keys = m_animation.nodes.back();
        const std::string node = "node " + std::to_string(m_animation.ids.back());
        // Also protects the next test, which reads the last key.
        if (keys.size() < 2)
            return At(m_nodeLine, node + " needs at least two keys");
        // The times are compared exactly. That works because both are parsed alike: "1.5" and
        // "1.50" give the same float.
        if (keys.back().time != m_animation.duration)
            return At(m_nodeLine, node + " needs its last key at the duration");
        return "";
    }

private:
    static std::string At(int line, const std::string& what) {
        return "line " + std::to_string(line) + ": " + what;
    }

    std::string Duration(CLine& line) {
        // Nodes need the duration first and it cannot be given again, so keys already checked
        // against it stay valid.
        if (m_durationGiven)
            return "the duration is given twice";
        float duration = 0;
        if (!Number(line.Word(), duration) || duration <= 0 || !line.Done())
            return "duration needs one number above 0";
        m_animation.duration = duration;
        m_durationGiven = true;
        return "";
    }

    std::string Scheme(CLine& line) {
        const std::string scheme = line.Word();
        if (scheme == "float")
            m_animation.scheme = CAnimationDescription::Scheme::Float;
        else if (scheme == "compressed")
            m_animation.scheme = CAnimationDescription::Scheme::Compressed;
        else
            return "unknown scheme \"" + scheme + "\"";
        return line.Done() ? "" : "scheme takes one word";
    }

    std::string Node(CLine& line, int number) {
        if (!m_durationGiven)
            return "the duration comes before the first node";
        // The node before ends here. A failure in it names its own line, not the line being read.
        if (std::string failed = CloseNode(); !failed.empty())
            return failed;
        const std::string word = line.Word();
        int32_t id = 0;
        const auto result = std::from_chars(word.data(), word.data() + word.size(), id);
        if (word.empty() || result.ec != std::errc() || result.ptr != word.data() + word.size() || id < 0)
            return "node needs a bone id (0 or more)";
        if (!m_seen.insert(id).second)
            return "node " + word + " is given twice";
        // Where the node's keys stand unless they give a position. It is reset so that a node does
        // not inherit the one before's.
        m_position = RwV3d{0, 0, 0};
        while (!line.Done()) {
            const std::string key = line.Word();
            if (key != "position")
                return "unknown word \"" + key + "\"";
            if (!line.Position(m_position))
                return "position needs three numbers";
        }
        // The node is added after its whole line was accepted.
        m_animation.ids.push_back(id);
        m_animation.nodes.emplace_back();
        m_nodeLine = number;
        return "";
    }

    std::string Key(CLine& line) {
        if (m_animation.nodes.empty())
            return "a key before the first node";
        std::vector<RpHAnimSourceKey>& keys = m_animation.nodes.back();
        // A key starts from no rotation and the node's position, not from the key before it. A key
        // that gives just a time therefore returns to that pose.
        RpHAnimSourceKey key{0, {{0, 0, 0}, 1}, m_position};
        if (!Number(line.Word(), key.time) || key.time < 0)
            return "key needs a time (0 or more)";
        // The first key has to be at exactly 0. Later keys may share the time of the one before
        // but not go back.
        if (keys.empty() ? key.time != 0 : key.time < keys.back().time)
            return keys.empty() ? "a node's first key is at 0" : "keys go in time order";
        if (key.time > m_animation.duration)
            return "a key after the duration";
        while (!line.Done()) {
            const std::string word = line.Word();
            if (word == "rotate") {
                float axisDegrees[4];
                bool ok = line.Floats(axisDegrees, 4);
                if (ok)
                    key.q = AxisRotation(axisDegrees, ok);
                if (!ok)
                    return "rotate needs an axis (not 0 0 0) and degrees";
            } else if (word == "position") {
                if (!line.Position(key.t))
                    return "position needs three numbers";
            } else {
                return "unknown word \"" + word + "\"";
            }
        }
        keys.push_back(key);
        return "";
    }

    CAnimationDescription& m_animation;
    bool m_durationGiven = false;
    // The line of the open node, kept because its faults show up many lines later.
    int m_nodeLine = 0;
    RwV3d m_position{0, 0, 0};
    std::set<int32_t> m_seen;
};

}  // namespace

bool ParseAnimationDescription(const std::string& text, CAnimationDescription& animation, std::string& error) {
    // Drops whatever the caller's description held, so nothing of an earlier parse remains.
    animation = CAnimationDescription{};
    CAnimationParser parser(animation);
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        CLine words(line);
        if (std::string failed = parser.Parse(words, number); !failed.empty()) {
            error = failed.rfind("line ", 0) == 0 ? failed : "line " + std::to_string(number) + ": " + failed;
            return false;
        }
    }
    // No further node line closes the last node, so it is checked here.
    if (std::string failed = parser.CloseNode(); !failed.empty()) {
        error = failed;
        return false;
    }
    if (animation.nodes.empty()) {
        error = "an animation needs a duration and a node";
        return false;
    }
    return true;
}

// The scheme argument decides the format; the one stored in the description is not looked at. On
// failure the result is empty and the reason is in error.
std::string WriteAnimation(const CAnimationDescription& animation, CAnimationDescription::Scheme scheme,
                           std::string& error) {
    error.clear();
    RtAnimAnimation* built = scheme == CAnimationDescription::Scheme::Compressed
                                 ? RpHAnimBuildCompressedAnimation(animation.nodes, animation.duration)
                                 : RpHAnimBuildStdAnimation(animation.nodes, animation.duration);
    if (!built) {
        error = "the engine refused the keys";
        return "";
    }
    std::string bytes;
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    const bool written = stream && RtAnimAnimationStreamWrite(built, stream);
    // Closing a memory stream opened for writing hands its buffer over through this struct, so the
    // bytes can be read after the close, and the buffer then has to be freed here.
    RwMemory memory = {nullptr, 0};
    if (stream)
        RwStreamClose(stream, &memory);
    if (written && memory.start)
        bytes.assign(reinterpret_cast<const char*>(memory.start), memory.length);
    else
        error = "the animation could not be written";
    // Runs after a failed write too, since the stream may have collected bytes by then. On success
    // they were already copied into the string.
    if (memory.start)
        RwFree(memory.start);
    RtAnimAnimationDestroy(built);
    return bytes;
}

}  // namespace QNTools
