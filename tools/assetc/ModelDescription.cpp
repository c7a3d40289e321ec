/*
 * Reads the text form of a model, one directive to a line, into a CModelDescription.
 * ParseModelDescription cuts comments, splits the line into words and passes them to CLineParser,
 * whose table picks a handler by the first word. The handlers consume the remaining words from the
 * front and add to the model. Names are turned into list indices as they are read, so a frame,
 * material or geometry must be declared above the lines that refer to it. An error text travels
 * back up to the top, which adds the line number and stops at the first failure.
 */
#include "tools/assetc/ModelDescription.h"
#include "tools/assetc/SkinStep.h"
#include "tools/assetc/MatFxStep.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace QNTools {

namespace {

// Triangles hold 16-bit vertex indices. With 65535 vertices the highest index is 65534, which
// fits.
constexpr size_t MaxVertices = 65535;
// Includes the base shape, which is target 0 and has no offset of its own.
constexpr size_t MaxMorphTargets = 256;

// The words of one line, read from the front.
class CWords {
public:
    // Splits at any whitespace, so tabs and runs of blanks separate words alike, and the carriage
    // return of a Windows line ending disappears.
    explicit CWords(const std::string& line) {
        std::istringstream in(line);
        for (std::string word; in >> word;)
            m_words.push_back(word);
    }
    bool Done() const { return m_next >= m_words.size(); }
    // Leaves `out` as it was when the line is used up. Handlers that ignore the result start with
    // an empty string and test that, which works because a stored word is never empty.
    bool Word(std::string& out) {
        if (Done())
            return false;
        out = m_words[m_next++];
        return true;
    }
    // The rest of the line, words joined by one blank.
    std::string Rest() {
        std::string rest;
        while (!Done())
            rest += (rest.empty() ? "" : " ") + m_words[m_next++];
        return rest;
    }
    // The whole word must be a finite number: "1.5" passes, "1.5x" fails because parsing stops
    // before its end, and "1e99" fails because it is too large for a float. The finite test
    // refuses "inf" and "nan". The word is consumed even when it is refused.
    bool Float(float& out) {
        std::string word;
        if (!Word(word))
            return false;
        const char* end = word.data() + word.size();
        const auto result = std::from_chars(word.data(), end, out);
        return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
    }
    // Stops at the first bad number with the earlier elements already overwritten. Handlers give
    // up the line on false, so a half-filled array is not stored in the model.
    template <size_t N>
    bool Floats(std::array<float, N>& out) {
        for (float& value : out)
            if (!Float(value))
                return false;
        return true;
    }
    // `max` is itself allowed. A minus sign is refused because from_chars does not accept one for
    // an unsigned type, and a number too large for 32 bits is reported as out of range. After
    // false, `out` may hold a value above `max`.
    bool Unsigned(uint32_t& out, uint32_t max) {
        std::string word;
        if (!Word(word))
            return false;
        const char* end = word.data() + word.size();
        const auto result = std::from_chars(word.data(), end, out);
        return result.ec == std::errc() && result.ptr == end && out <= max;
    }
    bool Colour(std::array<uint8_t, 4>& out) {
        for (uint8_t& value : out) {
            // Read at full width first, so that 256 is refused instead of wrapping to 0 in a byte.
            uint32_t channel = 0;
            if (!Unsigned(channel, 255))
                return false;
            value = uint8_t(channel);
        }
        return true;
    }

private:
    std::vector<std::string> m_words;
    size_t m_next = 0;
};

// Answers -1 when no item has the name. Frames, materials and geometries refuse a second item of
// the same name, so the first match is the only one.
template <typename T>
int32_t IndexOf(const std::vector<T>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return int32_t(i);
    return -1;
}

// Parses one directive into the model; an empty answer means success.
class CLineParser {
public:
    explicit CLineParser(CModelDescription& model) : m_model(model) {}

    // A line without words, whether blank or just a comment, succeeds and changes nothing. A new
    // directive needs a handler with this signature and an entry in the table, which is built
    // once, on first use.
    std::string Parse(CWords& words) {
        std::string directive;
        if (!words.Word(directive))
            return "";
        static const std::map<std::string, std::string (CLineParser::*)(CWords&)> Directives = {
            {"frame", &CLineParser::Frame},       {"property", &CLineParser::Property},
            {"material", &CLineParser::Material}, {"geometry", &CLineParser::Geometry},
            {"vertex", &CLineParser::Vertex},     {"triangle", &CLineParser::Triangle},
            {"box", &CLineParser::Box},           {"morphtarget", &CLineParser::MorphTarget},
            {"morph", &CLineParser::Morph},       {"atomic", &CLineParser::Atomic},
            {"light", &CLineParser::Light},       {"camera", &CLineParser::Camera},
            {"tube", &CLineParser::Tube},         {"skin", &CLineParser::Skin},
            {"effect", &CLineParser::Effect},     {"uvanim", &CLineParser::UVAnim},
            {"emitter", &CLineParser::Emitter},   {"particle", &CLineParser::Particle},
            {"advanced", &CLineParser::Advanced},
        };
        const auto found = Directives.find(directive);
        if (found == Directives.end())
            return "unknown directive \"" + directive + "\"";
        return (this->*found->second)(words);
    }

private:
    // Looks a name up among `items`; the error names what was missing.
    template <typename T>
    std::string Find(CWords& words, const std::vector<T>& items, const char* what, int32_t& index) {
        std::string name;
        if (!words.Word(name))
            return std::string("a ") + what + " name is missing";
        // An unknown name sets `index` to -1, while a missing word leaves it alone. Callers
        // therefore go by the returned text, for instance: no frame "hip".
        index = IndexOf(items, name);
        return index < 0 ? std::string("no ") + what + " \"" + name + "\"" : "";
    }

    // Options may come in any order, and the frame is added only once the whole line has been
    // accepted. As it is not yet in the list while its parent is looked up, it can name neither
    // itself nor a later frame. That rules out cycles and gives AddFrames its parents first.
    std::string Frame(CWords& words) {
        CModelDescription::Frame frame;
        std::string name;
        words.Word(name);
        if (name.empty())
            return "a name is missing";
        if (IndexOf(m_model.frames, name) >= 0)
            return "\"" + name + "\" is named twice";
        frame.name = name;
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            std::string failed;
            if (key == "parent")
                failed = Find(words, m_model.frames, "frame", frame.parent);
            else if (key == "position")
                failed = words.Floats(frame.position) ? "" : "position needs three numbers";
            else if (key == "rotate")
                failed = words.Floats(frame.rotation) ? "" : "rotate needs an axis and degrees";
            else if (key == "bone")
                failed = Bone(words, frame.bone);
            else if (key == "hierarchy")
                frame.hierarchy = true;
            else
                failed = "unknown word \"" + key + "\"";
            if (!failed.empty())
                return failed;
        }
        // The first frame cannot name a parent, since the list is still empty, and so becomes the
        // root. Each later frame must hang below an earlier one.
        if (!m_model.frames.empty() && frame.parent < 0)
            return "frame \"" + name + "\" needs a parent: a clump has one root";
        m_model.frames.push_back(frame);
        return "";
    }

    // The upper limit keeps the id non-negative once it is cast to int32_t. Ids are compared
    // across all frames accepted so far, so a bone id is unique in the whole model and not just
    // within one hierarchy.
    std::string Bone(CWords& words, int32_t& bone) {
        uint32_t id = 0;
        if (!words.Unsigned(id, 0x7FFFFFFF))
            return "bone needs an id (0 or more)";
        for (const CModelDescription::Frame& other : m_model.frames)
            if (other.bone == int32_t(id))
                return "bone " + std::to_string(id) + " is given twice";
        bone = int32_t(id);
        return "";
    }

    std::string Property(CWords& words) {
        int32_t frame = -1;
        if (std::string failed = Find(words, m_model.frames, "frame", frame); !failed.empty())
            return failed;
        // Runs of blanks inside the text shrink to one. The text cannot contain '#', because the
        // rest of the line was cut there before it was split.
        const std::string text = words.Rest();
        if (text.empty())
            return "a property needs its text";
        m_model.frames[size_t(frame)].properties.push_back(text);
        return "";
    }

    // In MakeMaterial the mask, filter and address settings take effect only together with a
    // texture, as it returns early without one. A repeated word replaces the earlier value.
    std::string Material(CWords& words) {
        CModelDescription::Material material;
        std::string name;
        words.Word(name);
        if (name.empty())
            return "a name is missing";
        if (IndexOf(m_model.materials, name) >= 0)
            return "\"" + name + "\" is named twice";
        material.name = name;
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            bool ok = true;
            if (key == "colour")
                ok = words.Colour(material.colour);
            else if (key == "surface")
                ok = words.Floats(material.surface);
            else if (key == "texture")
                ok = words.Word(material.texture);
            else if (key == "mask")
                ok = words.Word(material.mask);
            else if (key == "filter")
                ok = words.Unsigned(material.filter, 255);
            else if (key == "address")
                ok = words.Unsigned(material.addressU, 15) && words.Unsigned(material.addressV, 15);
            else
                return "unknown word \"" + key + "\"";
            if (!ok)
                return "bad value for \"" + key + "\"";
        }
        m_model.materials.push_back(material);
        return "";
    }

    // The directive word is already consumed, so the effect parser receives the line from the
    // material name on: "effect glass env sky" arrives as "glass env sky".
    std::string Effect(CWords& words) { return ParseMaterialEffect(words.Rest(), m_model); }
    std::string UVAnim(CWords& words) { return ParseMaterialUVAnim(words.Rest(), m_model); }

    // Declares an empty geometry for later lines to fill. The words here decide which vertex data
    // is built: MakeGeometry uses a vertex's normal, colour or uv only if the geometry asked for
    // normals, prelit or enough uv sets.
    std::string Geometry(CWords& words) {
        CModelDescription::Geometry geometry;
        std::string name;
        words.Word(name);
        if (name.empty())
            return "a name is missing";
        if (IndexOf(m_model.geometries, name) >= 0)
            return "\"" + name + "\" is named twice";
        geometry.name = name;
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            // The number is read only after the word "uvsets" has matched. A missing number or one
            // above 2 falls through to the error. Two is the limit because a vertex carries two uv
            // pairs.
            uint32_t sets = 0;
            if (key == "normals")
                geometry.normals = true;
            else if (key == "prelit")
                geometry.prelit = true;
            else if (key == "collision")
                geometry.collision = true;
            else if (key == "uvsets" && words.Unsigned(sets, 2))
                geometry.uvSets = int32_t(sets);
            else
                return "unknown or bad word \"" + key + "\"";
        }
        m_model.geometries.push_back(geometry);
        return "";
    }

    // The pointer leads into m_model.geometries and is good only until that vector grows. Use it
    // within the current line and look the name up again on the next.
    std::string FindGeometry(CWords& words, CModelDescription::Geometry*& geometry) {
        int32_t index = -1;
        if (std::string failed = Find(words, m_model.geometries, "geometry", index); !failed.empty())
            return failed;
        geometry = &m_model.geometries[size_t(index)];
        return "";
    }

    std::string Vertex(CWords& words) {
        CModelDescription::Geometry* geometry = nullptr;
        if (std::string failed = FindGeometry(words, geometry); !failed.empty())
            return failed;
        CModelDescription::Vertex vertex;
        if (!words.Floats(vertex.position))
            return "a vertex needs three numbers";
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            bool ok = true;
            if (key == "normal")
                ok = words.Floats(vertex.normal);
            else if (key == "uv")
                ok = words.Floats(vertex.uv[0]);
            else if (key == "uv2")
                ok = words.Floats(vertex.uv[1]);
            else if (key == "colour")
                ok = words.Colour(vertex.colour);
            else
                return "unknown word \"" + key + "\"";
            if (!ok)
                return "bad value for \"" + key + "\"";
        }
        // The first morph target closes the vertex list of its geometry. Box keeps the same rule.
        if (!geometry->targetOffsets.empty())
            return "vertices come before the morph targets";
        if (geometry->vertices.size() >= MaxVertices)
            return "more than 65535 vertices";
        geometry->vertices.push_back(vertex);
        return "";
    }

    std::string Triangle(CWords& words) {
        CModelDescription::Geometry* geometry = nullptr;
        if (std::string failed = FindGeometry(words, geometry); !failed.empty())
            return failed;
        CModelDescription::Triangle triangle;
        for (uint16_t& vertex : triangle.vertices) {
            uint32_t index = 0;
            // Unsigned lets its maximum through, so the second test refuses the count itself. With
            // 3 vertices an index of 3 passes the first test and fails the second, leaving 0 to 2.
            // Without vertices even 0 is refused, so vertices must be declared before the
            // triangles that use them.
            if (!words.Unsigned(index, uint32_t(geometry->vertices.size())) || index >= geometry->vertices.size())
                return "a triangle needs three indices of declared vertices";
            vertex = uint16_t(index);
        }
        if (std::string failed = Find(words, m_model.materials, "material", triangle.material); !failed.empty())
            return failed;
        geometry->triangles.push_back(triangle);
        // The triangle is already stored when extra words turn up, but the error ends the parse
        // and the model is not used.
        return words.Done() ? "" : "extra words after the triangle";
    }

    std::string Tube(CWords& words) {
        CModelDescription::Geometry* geometry = nullptr;
        if (std::string failed = FindGeometry(words, geometry); !failed.empty())
            return failed;
        STube tube;
        if (std::string failed = Find(words, m_model.materials, "material", tube.material); !failed.empty())
            return failed;
        if (std::string failed = Find(words, m_model.frames, "frame", tube.frame); !failed.empty())
            return failed;
        // Evaluated from left to right: three numbers of extent, then the radius, whose sign is
        // tested only once it has been read.
        if (!words.Floats(tube.extent) || !words.Float(tube.radius) || tube.radius <= 0)
            return "a tube needs its extent and a radius above 0";
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            // A cross-section needs at least three sides to enclose an area, and a tube needs a
            // ring at each end, hence the lower limits of 3 and 2. Both counts stop at 64.
            bool ok = true;
            if (key == "to")
                ok = words.Float(tube.endRadius) && tube.endRadius > 0;
            else if (key == "rings")
                ok = words.Unsigned(tube.rings, 64) && tube.rings >= 2;
            else if (key == "sides")
                ok = words.Unsigned(tube.sides, 64) && tube.sides >= 3;
            else
                return "unknown word \"" + key + "\"";
            if (!ok)
                return "bad value for \"" + key + "\"";
        }
        return AddTube(m_model, *geometry, tube);
    }

    std::string Skin(CWords& words) {
        CModelDescription::Geometry* geometry = nullptr;
        if (std::string failed = FindGeometry(words, geometry); !failed.empty())
            return failed;
        // Refers to the geometry's own settings, so words take effect as they are read. A second
        // skin line for the same geometry replaces the frame but keeps the weights and split it
        // does not mention.
        CModelDescription::Geometry::Skin& skin = geometry->skin;
        if (std::string failed = Find(words, m_model.frames, "frame", skin.frame); !failed.empty())
            return failed;
        // The hierarchy mark is part of the frame's own line, so that line must come before this
        // one and include it.
        if (!m_model.frames[size_t(skin.frame)].hierarchy)
            return "frame \"" + m_model.frames[size_t(skin.frame)].name + "\" carries no hierarchy";
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            uint32_t weights = 0;
            if (key == "weights" && words.Unsigned(weights, 4) && weights >= 1)
                skin.maxWeights = int32_t(weights);
            else if (key == "split")
                skin.split = true;
            else
                return "bad word \"" + key + "\" (weights 1-4, split)";
        }
        return "";
    }

    std::string Box(CWords& words) {
        CModelDescription::Geometry* geometry = nullptr;
        if (std::string failed = FindGeometry(words, geometry); !failed.empty())
            return failed;
        int32_t material = -1;
        if (std::string failed = Find(words, m_model.materials, "material", material); !failed.empty())
            return failed;
        std::array<float, 3> half{};
        std::array<float, 3> centre{};
        std::array<uint8_t, 4> colour{255, 255, 255, 255};
        if (!words.Floats(half))
            return "a box needs three half extents";
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            // After "centre" three numbers must follow; any other word has to be "colour" with
            // four channels. The colour applies to all the vertices of the box.
            if (!(key == "centre" ? words.Floats(centre) : key == "colour" && words.Colour(colour)))
                return "unknown or bad word \"" + key + "\"";
        }
        if (!geometry->targetOffsets.empty())
            return "vertices come before the morph targets";
        // Six faces with four vertices each make 24. Corners are not shared between faces, because
        // each face needs its own normal and uv. A geometry that already has 65511 vertices can
        // just take another box.
        if (geometry->vertices.size() + 24 > MaxVertices)
            return "more than 65535 vertices";
        AddBox(*geometry, material, half, centre, colour);
        return "";
    }

    // Each face: its normal axis and sign, then the axes its u and v run along.
    static void AddBox(CModelDescription::Geometry& geometry, int32_t material, const std::array<float, 3>& half,
                       const std::array<float, 3>& centre, const std::array<uint8_t, 4>& colour) {
        struct Face {
            int axis;
            float sign;
            int uAxis;
            float uSign;
            // Has no sign because v runs the same way on each face, from the positive end of this
            // axis at v = 0 to the negative end at v = 1.
            int vAxis;
        };
        // The u signs make the corners run around each face in the same direction when seen from
        // outside, so one index pattern serves all six. Changing a single sign would mirror the
        // texture on that face and turn its triangles inward.
        constexpr Face Faces[6] = {{0, 1, 2, -1, 1}, {0, -1, 2, 1, 1}, {1, 1, 0, -1, 2},
                                   {1, -1, 0, 1, 2}, {2, 1, 0, 1, 1}, {2, -1, 0, -1, 1}};
        // Walks around the face as (u, v): along the edge v = 0, then back along v = 1. The index
        // pattern below depends on this order.
        constexpr float Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const Face& face : Faces) {
            // Box has checked that 24 more vertices fit, so neither this cast nor base + 3 can
            // overflow 16 bits.
            const auto base = uint16_t(geometry.vertices.size());
            for (const auto& corner : Corners) {
                CModelDescription::Vertex vertex;
                vertex.position = centre;
                vertex.position[size_t(face.axis)] += face.sign * half[size_t(face.axis)];
                // Maps a corner value of 0 or 1 to minus or plus one half extent. For the +x face
                // with half extents (1, 2, 3) around the origin, corner (0, 0) gives z = -1 * -1 *
                // 3 = 3 and y = 2, so the vertex is (1, 2, 3).
                vertex.position[size_t(face.uAxis)] += face.uSign * (2 * corner[0] - 1) * half[size_t(face.uAxis)];
                vertex.position[size_t(face.vAxis)] += (1 - 2 * corner[1]) * half[size_t(face.vAxis)];
                vertex.normal[size_t(face.axis)] = face.sign;
                vertex.uv[0] = {corner[0], corner[1]};
                // Both sets get the same coordinates, so a box works with one uv set or two.
                vertex.uv[1] = vertex.uv[0];
                vertex.colour = colour;
                geometry.vertices.push_back(vertex);
            }
            // Counter-clockwise seen from outside, as the tubes and the engine's back-face culling take it.
            geometry.triangles.push_back({{base, uint16_t(base + 2), uint16_t(base + 1)}, material});
            // With base 4 the two triangles are 4, 6, 5 and 4, 7, 6, which share the diagonal from
            // 4 to 6.
            geometry.triangles.push_back({{base, uint16_t(base + 3), uint16_t(base + 2)}, material});
        }
    }

    std::string MorphTarget(CWords& words) {
        CModelDescription::Geometry* geometry = nullptr;
        if (std::string failed = FindGeometry(words, geometry); !failed.empty())
            return failed;
        std::array<float, 3> offset{};
        if (!words.Floats(offset))
            return "a morph target needs three numbers";
        // The added 1 is the base shape. With 254 offsets one more is accepted and makes 256
        // targets in all; with 255 the next is refused.
        if (geometry->targetOffsets.size() + 1 >= MaxMorphTargets)
            return "more than 256 morph targets";
        geometry->targetOffsets.push_back(offset);
        return "";
    }

    std::string Morph(CWords& words) {
        CModelDescription::Geometry* geometry = nullptr;
        if (std::string failed = FindGeometry(words, geometry); !failed.empty())
            return failed;
        // Target 0 exists without being declared. Two offsets give three targets, so start and end
        // may be 0 to 2, and a target must be declared before a record that uses it.
        const auto targets = uint32_t(geometry->targetOffsets.size() + 1);
        uint32_t start = 0;
        uint32_t end = 0;
        CModelDescription::Morph morph;
        if (!words.Unsigned(start, targets - 1) || !words.Unsigned(end, targets - 1) || !words.Float(morph.duration) ||
            morph.duration < 0)
            return "a morph record needs two declared morph targets and a duration of at least 0";
        morph.start = int16_t(start);
        morph.end = int16_t(end);
        // The order of these lines matters, because AddMorphRecords links each record to the one
        // declared after it.
        geometry->morphs.push_back(morph);
        return "";
    }

    std::string Atomic(CWords& words) {
        CModelDescription::Atomic atomic;
        if (std::string failed = Find(words, m_model.frames, "frame", atomic.frame); !failed.empty())
            return failed;
        if (std::string failed = Find(words, m_model.geometries, "geometry", atomic.geometry); !failed.empty())
            return failed;
        std::string key;
        // The flags are optional: at the end of the line Word fails and the default stays. The
        // limit of 255 lets AddAtomics narrow them to a byte without loss.
        if (words.Word(key) && (key != "flags" || !words.Unsigned(atomic.flags, 255)))
            return "unknown or bad word \"" + key + "\"";
        m_model.atomics.push_back(atomic);
        return words.Done() ? "" : "extra words after the atomic";
    }

    std::string Light(CWords& words) {
        CModelDescription::Light light;
        if (std::string failed = Find(words, m_model.frames, "frame", light.frame); !failed.empty())
            return failed;
        // These numbers go to LightCreate unchanged, so they have to be the engine's own light
        // types.
        static const std::map<std::string, int32_t> Kinds = {
            {"directional", 1}, {"ambient", 2}, {"point", 128}, {"spot", 129}, {"softspot", 130}};
        std::string kind;
        // A missing kind leaves the string empty, which is not in the table and is therefore
        // reported as an unknown kind.
        words.Word(kind);
        const auto found = Kinds.find(kind);
        if (found == Kinds.end())
            return "unknown light kind \"" + kind + "\"";
        light.kind = found->second;
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            bool ok = true;
            if (key == "radius")
                ok = words.Float(light.radius);
            else if (key == "colour")
                ok = words.Floats(light.colour);
            else if (key == "cone")
                ok = words.Float(light.coneDegrees);
            else if (key == "flags")
                ok = words.Unsigned(light.flags, 255);
            else
                return "unknown word \"" + key + "\"";
            if (!ok)
                return "bad value for \"" + key + "\"";
        }
        m_model.lights.push_back(light);
        return "";
    }

    std::string Camera(CWords& words) {
        CModelDescription::Camera camera;
        if (std::string failed = Find(words, m_model.frames, "frame", camera.frame); !failed.empty())
            return failed;
        while (!words.Done()) {
            std::string key;
            words.Word(key);
            // Stays true for "parallel", which takes no value. The other words turn it false when
            // their numbers are missing or malformed.
            bool ok = true;
            if (key == "near")
                ok = words.Float(camera.nearPlane);
            else if (key == "far")
                ok = words.Float(camera.farPlane);
            else if (key == "window")
                ok = words.Floats(camera.window);
            else if (key == "parallel")
                camera.parallel = true;
            else
                return "unknown word \"" + key + "\"";
            if (!ok)
                return "bad value for \"" + key + "\"";
        }
        m_model.cameras.push_back(camera);
        return "";
    }

    // This line only chooses the frame. Emitters have no names, so the particle and advanced lines
    // that follow configure the most recent one.
    std::string Emitter(CWords& words) {
        SEmitterDescription emitter;
        if (std::string failed = Find(words, m_model.frames, "frame", emitter.frame); !failed.empty())
            return failed;
        m_model.emitters.push_back(emitter);
        return words.Done() ? "" : "extra words after the emitter";
    }

    std::string Particle(CWords& words) {
        if (m_model.emitters.empty())
            return "a particle setting before any emitter";
        // Reaches the last emitter only. Once a second emitter line has been read, settings can no
        // longer be given to the first.
        return ParseParticleSetting(words.Rest(), m_model.emitters.back());
    }

    std::string Advanced(CWords& words) {
        if (m_model.emitters.empty())
            return "an advanced setting before any emitter";
        // Advanced settings are kept in a list of their own and tied to an emitter by its index:
        // with three emitters declared this asks for index 2. The test for an empty list above
        // keeps the subtraction from wrapping around.
        return ParseAdvancedSetting(words.Rest(),
                                    AdvancedSettingsOf(m_model.advancedEmitters, m_model.emitters.size() - 1));
    }

    // Lives across lines, which is how a vertex line finds the geometry declared earlier. The
    // model must outlive the parser.
    CModelDescription& m_model;
};

}  // namespace

// True means the model is complete. `error` is written only on failure, so a caller should go by
// the result and not by the text.
bool ParseModelDescription(const std::string& text, CModelDescription& model, std::string& error) {
    // Clears whatever an earlier parse left, so the same object can be filled again.
    model = CModelDescription{};
    CLineParser parser(model);
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank and comment lines count too, so the number in an error is the one a text editor
        // shows.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        CWords words(line);
        if (std::string failed = parser.Parse(words); !failed.empty()) {
            error = "line " + std::to_string(number) + ": " + failed;
            return false;
        }
    }
    // Can be judged only after the last line. An atomic has to name a declared geometry, so this
    // also ensures that there is at least one geometry.
    if (model.frames.empty() || model.atomics.empty()) {
        error = "a model needs a frame and an atomic";
        return false;
    }
    return true;
}

}  // namespace QNTools
