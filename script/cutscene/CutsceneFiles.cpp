/*
 * Converts cutscenes between XML files and the maps used for playback. Loading reads the name
 * list, then fills form structs that mirror the nesting of the XML, guided by the field tables,
 * and copies them into time-ordered maps; saving takes the opposite way. The name check applies in
 * both directions, because a name becomes part of a path. Exceptions of type QN::CException are
 * caught here and turned into log lines and results.
 */
#include "script/cutscene/CutsceneFiles.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/Stream.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"

#include <cmath>
#include <memory>
#include <vector>

namespace ECS {

namespace {

using QN::CFieldInfo;

// The file's form: every list is a member holding "Element"s with "Time" and "Data".
template <class T>
struct CElementList {
    std::vector<T> elements;

    // The offset is 0 because the vector is the struct's only member. The static table is built
    // once for each T, from the elementTable of the first call, so every call for one T has to
    // pass the same table.
    static const CFieldInfo* Table(const CFieldInfo* elementTable) {
        static const CFieldInfo table[] = {
            CFieldInfo::Embedded("Element", 0, sizeof(T), elementTable, QN::GetVectorListHandler<T>()),
            CFieldInfo::End(),
        };
        return table;
    }
};

struct CKeyElement {
    float time = 0.0f;
    CKey data;
};

// One nesting level of its own, because a camera flight's "Data" holds a named list of keys. The
// list of a script flight lies directly in its "Data".
struct CFlightData {
    CElementList<CKeyElement> positios;
};

struct CFlightElement {
    float time = 0.0f;
    CFlightData data;
};

struct CCallElement {
    float time = 0.0f;
    std::string funcName;
};

struct CScriptFlightElement {
    float time = 0.0f;
    CElementList<CCallElement> data;
};

// Adds the "Flights" level that camera and script tracks share.
template <class T>
struct CTrackForm {
    CElementList<T> flights;
};

// The root of a cutscene file. It carries only the three tracks; the name comes from the name
// list, and playback state and times are not saved.
struct CCutsceneForm {
    CTrackForm<CFlightElement> cameraPos;
    CTrackForm<CFlightElement> cameraLookAt;
    CTrackForm<CScriptFlightElement> luaFunctions;
};

struct CNamesForm {
    std::vector<std::string> names;
};

// The table is a function-local static, so it is built at first use and its address stays valid
// for the tables that point to it.
const CFieldInfo* VectorTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("x", QN_FIELD_OFFSET(CVector, x), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("y", QN_FIELD_OFFSET(CVector, y), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("z", QN_FIELD_OFFSET(CVector, z), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* KeyElementTable() {
    static const CFieldInfo key[] = {
        CFieldInfo::Embedded("Position", QN_FIELD_OFFSET(CKey, position), sizeof(CVector), VectorTable()),
        CFieldInfo::Embedded("InTangent", QN_FIELD_OFFSET(CKey, inTangent), sizeof(CVector), VectorTable()),
        CFieldInfo::Embedded("OutTangent", QN_FIELD_OFFSET(CKey, outTangent), sizeof(CVector), VectorTable()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(CKeyElement, time), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Data", QN_FIELD_OFFSET(CKeyElement, data), sizeof(CKey), key),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* FlightElementTable() {
    // "Positios" is the tag in the files, for reading and writing alike. Spelling it differently
    // here would stop matching files saved with it.
    static const CFieldInfo data[] = {
        CFieldInfo::Embedded("Positios", QN_FIELD_OFFSET(CFlightData, positios), sizeof(CElementList<CKeyElement>),
                             CElementList<CKeyElement>::Table(KeyElementTable())),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(CFlightElement, time), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Data", QN_FIELD_OFFSET(CFlightElement, data), sizeof(CFlightData), data),
        CFieldInfo::End(),
    };
    return table;
}

// A call carries its time and function name side by side, without the "Data" level that a camera
// key has.
const CFieldInfo* ScriptFlightElementTable() {
    static const CFieldInfo call[] = {
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(CCallElement, time), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("FuncName", QN_FIELD_OFFSET(CCallElement, funcName), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(CScriptFlightElement, time), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Data", QN_FIELD_OFFSET(CScriptFlightElement, data), sizeof(CElementList<CCallElement>),
                             CElementList<CCallElement>::Table(call)),
        CFieldInfo::End(),
    };
    return table;
}

// As in CElementList::Table, the offset is 0 for the only member, and the table is fixed by the
// first call for each T. Both camera tracks therefore share one table.
template <class T>
const CFieldInfo* TrackTable(const CFieldInfo* elementTable) {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Flights", 0, sizeof(CElementList<T>), CElementList<T>::Table(elementTable)),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CutsceneTable() {
    using CameraTrack = CTrackForm<CFlightElement>;
    using ScriptTrack = CTrackForm<CScriptFlightElement>;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("CameraPos", QN_FIELD_OFFSET(CCutsceneForm, cameraPos), sizeof(CameraTrack),
                             TrackTable<CFlightElement>(FlightElementTable())),
        CFieldInfo::Embedded("CameraLookAt", QN_FIELD_OFFSET(CCutsceneForm, cameraLookAt), sizeof(CameraTrack),
                             TrackTable<CFlightElement>(FlightElementTable())),
        CFieldInfo::Embedded("LuaFunctions", QN_FIELD_OFFSET(CCutsceneForm, luaFunctions), sizeof(ScriptTrack),
                             TrackTable<CScriptFlightElement>(ScriptFlightElementTable())),
        CFieldInfo::End(),
    };
    return table;
}

// The list handler makes this one entry stand for the whole vector, so the size given is that of a
// single string and not of the vector.
const CFieldInfo* NamesTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CNamesForm, names), sizeof(std::string), &QN::StdStringFieldHandler,
                           QN::GetVectorListHandler<std::string>()),
        CFieldInfo::End(),
    };
    return table;
}

// A time that orders: NaN would break the maps' ordering.
bool IsTime(float time) {
    // Infinity is refused too. It would order, but the time differences taken in playback would
    // become infinite or NaN.
    return std::isfinite(time);
}

// The file may list flights and keys in any order, since the maps sort them. With two flights at
// 2.0 the second is dropped together with its keys, because emplace doesn't overwrite.
CCameraTrack ToTrack(const CTrackForm<CFlightElement>& form) {
    CCameraTrack track;
    for (const CFlightElement& element : form.flights.elements) {
        // A flight with an unusable time is lost whole, whereas a key with one loses only itself.
        if (!IsTime(element.time))
            continue;
        CCameraFlight flight;
        for (const CKeyElement& key : element.data.positios.elements) {
            if (IsTime(key.time))
                flight.keys.emplace(key.time, key.data);
        }
        // A flight left without keys is still entered. While it is the chosen flight,
        // EvaluateTrack gives no value.
        track.emplace(element.time, std::move(flight));
    }
    return track;
}

// Two calls at the same time in one flight can't both be kept; the first wins. Calls meant to
// coincide need flights with different starts: start 1 with a call at 2 and start 2 with a call at
// 1 both fall at 3.
CScriptTrack ToScriptTrack(const CTrackForm<CScriptFlightElement>& form) {
    CScriptTrack track;
    for (const CScriptFlightElement& element : form.flights.elements) {
        if (!IsTime(element.time))
            continue;
        CScriptFlight flight;
        for (const CCallElement& call : element.data.elements) {
            if (IsTime(call.time))
                flight.emplace(call.time, call.funcName);
        }
        track.emplace(element.time, std::move(flight));
    }
    return track;
}

// Walks the maps, so the written elements come out in ascending time whatever order they were read
// in.
CTrackForm<CFlightElement> ToForm(const CCameraTrack& track) {
    CTrackForm<CFlightElement> form;
    for (const auto& [start, flight] : track) {
        // The reference holds only until the next emplace_back on this vector, so the element is
        // filled within the same turn of the loop.
        CFlightElement& element = form.flights.elements.emplace_back();
        element.time = start;
        for (const auto& [time, key] : flight.keys)
            element.data.positios.elements.push_back({time, key});
    }
    return form;
}

CTrackForm<CScriptFlightElement> ToForm(const CScriptTrack& track) {
    CTrackForm<CScriptFlightElement> form;
    for (const auto& [start, flight] : track) {
        CScriptFlightElement& element = form.flights.elements.emplace_back();
        element.time = start;
        for (const auto& [time, name] : flight)
            element.data.elements.push_back({time, name});
    }
    return form;
}

// Folder "maps\a" and name "Intro" give "maps\a\CutScene_Intro.xml". An empty folder gives a path
// that begins with "\".
std::string CutscenePath(const std::string& folder, const std::string& name) {
    return folder + "\\CutScene_" + name + ".xml";
}

// On false, data may already hold what was read before the fault. LoadCutscenes uses such a
// partial name list, while LoadCutsceneFile discards its partial form.
bool ReadStruct(QN::IStream* stream, void* data, const CFieldInfo* table) {
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    return reader->DeserializeStruct(stream, data, table);
}

// A null stream and a thrown QN::CException end alike, in the log line and false, so SaveCutscenes
// can go on with the next file.
bool WriteStruct(QN::IFileSystem& files, const std::string& path, const void* data, const CFieldInfo* table) {
    try {
        std::unique_ptr<QN::IStream> stream = files.OpenFile(path.c_str(), QN::OpenMode::WriteNew);
        if (stream) {
            QN::TReleasePtr<QN::IXmlSerializer> writer(QN::CXmlSerializer::Create(false));
            writer->SerializeStruct(stream.get(), data, table, nullptr);
            return true;
        }
    } catch (const QN::CException&) {
    }
    QN::Log("Cutscenes: \"%s\" cannot be written.\n", path.c_str());
    return false;
}

}  // namespace

// Separators and ":" would lead out of the folder, so "a\b" is refused while "a.b" passes. A NUL
// is refused because the path is handed on through c_str(), which would end there.
bool IsCutsceneName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool LoadCutsceneFile(QN::IFileSystem& files, const std::string& path, CCutscene& cutscene) {
    try {
        std::unique_ptr<QN::IStream> stream = files.OpenFile(path.c_str(), QN::OpenMode::ReadExisting);
        // The file is read into a local form first, so a failed read leaves the caller's cutscene
        // as it was. On success only the tracks are replaced; name, state and times stay.
        CCutsceneForm form;
        if (stream && ReadStruct(stream.get(), &form, CutsceneTable())) {
            cutscene.cameraPos = ToTrack(form.cameraPos);
            cutscene.cameraLookAt = ToTrack(form.cameraLookAt);
            cutscene.script = ToScriptTrack(form.luaFunctions);
            return true;
        }
    } catch (const QN::CException&) {
    }
    QN::Log("Cutscenes: \"%s\" is missing or malformed; the cutscene is left out.\n", path.c_str());
    return false;
}

void LoadCutscenes(QN::IFileSystem& files, const std::string& folder, CCutsceneMap& cutscenes) {
    // Cleared before anything can fail, so each early return leaves an empty map and not the
    // cutscenes of an earlier folder.
    cutscenes.clear();
    const std::string namesPath = folder + "\\CutsceneNames.xml";
    CNamesForm names;
    try {
        // A folder without a name list is a normal case, so a null stream returns without a log
        // line here.
        std::unique_ptr<QN::IStream> stream = files.OpenFile(namesPath.c_str(), QN::OpenMode::ReadExistingSilent);
        if (!stream)
            return;
        if (!ReadStruct(stream.get(), &names, NamesTable()))
            QN::Log("Cutscenes: \"%s\" is malformed; the names read before the fault are loaded.\n",
                    namesPath.c_str());
    } catch (const QN::CException&) {
        QN::Log("Cutscenes: \"%s\" cannot be read.\n", namesPath.c_str());
        return;
    }
    for (const std::string& name : names.names) {
        if (!IsCutsceneName(name)) {
            QN::Log("Cutscenes: \"%s\" is no file name; the cutscene is left out.\n", name.c_str());
            continue;
        }
        // A name listed twice is loaded once, which also spares reading its file again.
        if (cutscenes.count(name) != 0)
            continue;
        CCutscene cutscene;
        cutscene.name = name;
        if (LoadCutsceneFile(files, CutscenePath(folder, name), cutscene))
            cutscenes.emplace(name, std::move(cutscene));
    }
}

bool SaveCutscenes(QN::IFileSystem& files, const std::string& folder, const CCutsceneMap& cutscenes) {
    CNamesForm names;
    bool ok = true;
    for (const auto& [name, cutscene] : cutscenes) {
        // Loading would refuse such a name as well, so it gets neither a file nor a list entry,
        // and the result is not affected.
        if (!IsCutsceneName(name))
            continue;
        CCutsceneForm form;
        form.cameraPos = ToForm(cutscene.cameraPos);
        form.cameraLookAt = ToForm(cutscene.cameraLookAt);
        form.luaFunctions = ToForm(cutscene.script);
        // WriteStruct stands left of && so that it runs even after an earlier file has failed; ok
        // stays false from then on.
        ok = WriteStruct(files, CutscenePath(folder, name), &form, CutsceneTable()) && ok;
        names.names.push_back(name);
    }
    return WriteStruct(files, folder + "\\CutsceneNames.xml", &names, NamesTable()) && ok;
}

}  // namespace ECS
