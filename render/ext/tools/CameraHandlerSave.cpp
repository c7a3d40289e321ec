/*
 * Writes the camera handler's state to a file in a given folder and reads it back, both ways
 * through the one field table that GetSaveTable returns. Load fills a copy of m_state, tests it
 * with Acceptable and only then assigns it, so a refused file changes nothing. The flight's key
 * lists come in through the callbacks of CCameraFlight's table, which is why Load opens a scratch
 * scope around the read. A QN::CException on either path becomes a false result.
 */
#include "render/ext/tools/RwCameraHandler.h"

#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"

#include <cmath>
#include <string>

namespace ERwTools {
namespace {

using QN::CFieldInfo;
using S = SCameraHandlerState;
using Serializer = QN::TReleasePtr<QN::CBinarySerializer>;

constexpr const char* FileName = "Camera.bin";

// These helpers get a bare offset, so the compiler cannot tell whether the member there has the
// matching type. Choose the helper by the member's declaration: size and field handler both follow
// from that choice.
constexpr CFieldInfo Bool(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 1, &QN::BoolFieldHandler);
}
constexpr CFieldInfo Int(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}
constexpr CFieldInfo Float(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
}
constexpr CFieldInfo Double(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 8, &QN::DoubleFieldHandler);
}

// Offsets here count from the start of SCameraInfo; the "CameraInfo" row in GetSaveTable supplies
// where that struct lies in the state.
const CFieldInfo* CameraInfoTable() {
    static const CFieldInfo table[] = {
        Float("LookAtX", QN_FIELD_OFFSET(SCameraInfo, LookAtX)),
        Float("LookAtY", QN_FIELD_OFFSET(SCameraInfo, LookAtY)),
        Float("LookAtZ", QN_FIELD_OFFSET(SCameraInfo, LookAtZ)),
        Float("Distance", QN_FIELD_OFFSET(SCameraInfo, Distance)),
        CFieldInfo::End(),
    };
    return table;
}

// Joins with a backslash, so "Saves" gives "Saves\Camera.bin". Save and Load both turn a null
// folder away before they come here.
std::string CameraFilePath(const char* folder) {
    return std::string(folder ? folder : "") + "\\" + FileName;
}

// Save and Load must agree on these two settings, so both get their serializer here. Each call
// makes a new one, held by a temporary that lasts until the end of the caller's statement.
Serializer MakeSerializer() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

bool Finite(float value) {
    return std::isfinite(value);
}

// Tests both slots of each side, although the table has rows for slot 1 in the scroll group only.
// In the other groups slot 1 still holds what Load copied from the live state.
bool AllFinite(const SGameTurnSynced& group) {
    return Finite(group.Last[0]) && Finite(group.Last[1]) && Finite(group.Target[0]) && Finite(group.Target[1]);
}

// Values the setters would accept; the update divides by the turn duration.
bool Acceptable(const S& s) {
    const SCameraInfo& info = s.CameraInfo;
    // Kept by hand: a new Float row in the save table needs an entry here too, or a NaN from a
    // file would reach the camera and spread through its arithmetic.
    const float floats[] = {s.FOV, info.LookAtX, info.LookAtY, info.LookAtZ, info.Distance, s.HorizontalAngle,
                            s.VerticalAngle, s.ZoomFactor, s.ZoomFactorMin, s.ZoomFactorMax, s.SpeedZ,
                            s.UpLowLimit, s.UpHighLimit, s.RotDir, s.RotSpeed, s.RotFlipBackSpeed, s.RotMaxAngle,
                            s.RotDefaultAngle, s.ScrollSpeed, s.ScrollSpeedX, s.ScrollSpeedY, s.ScrollTargetX,
                            s.ScrollTargetY, s.ScrollLookAtTime, s.ScrollXDir, s.ScrollYDir, s.ScrollZDir,
                            s.ScrollSpeedZ, s.ZoomWheelFactor, s.ZoomSpeed, s.ZoomDir};
    for (float value : floats) {
        if (!Finite(value))
            return false;
    }
    for (const SGameTurnSynced* group : {&s.ScrollGTS, &s.ZoomAngleGTS, &s.ZoomDistanceGTS, &s.RotateGTS}) {
        if (!AllFinite(*group))
            return false;
    }
    // The finite test is needed beside the comparison, since infinity is also greater than 0. The
    // mode limits are those of ICameraHandle: 0 to 3 for the height mode, 0 to 2 for the control
    // mode.
    return std::isfinite(s.LastRealTime) && std::isfinite(s.GameTurnDuration) && s.GameTurnDuration > 0.0 &&
           s.UpdateZMode >= 0 && s.UpdateZMode < 4 && s.ControlMode >= 0 && s.ControlMode < 3;
}

}  // namespace

// A field added here is both written and read. CameraInfo and Flight nest a table of their own,
// while the four turn-synced groups are flattened into rows whose offsets reach into the group.
// The scroll group needs two values per side, x and y; the angle and distance groups store one.
// The table is static, so the returned pointer stays valid after the call.
const CFieldInfo* CRwCameraHandler::GetSaveTable() {
    static const CFieldInfo table[] = {
        Bool("Dirty", QN_FIELD_OFFSET(S, Dirty)),
        Int("UpdateZMode", QN_FIELD_OFFSET(S, UpdateZMode)),
        Bool("bScrolling", QN_FIELD_OFFSET(S, bScrolling)),
        Float("FOV", QN_FIELD_OFFSET(S, FOV)),
        CFieldInfo::Embedded("CameraInfo", QN_FIELD_OFFSET(S, CameraInfo), sizeof(SCameraInfo), CameraInfoTable()),
        Float("HorizontalAngle", QN_FIELD_OFFSET(S, HorizontalAngle)),
        Float("VerticalAngle", QN_FIELD_OFFSET(S, VerticalAngle)),
        Float("ZoomFactor", QN_FIELD_OFFSET(S, ZoomFactor)),
        Float("ZoomFactorMin", QN_FIELD_OFFSET(S, ZoomFactorMin)),
        Float("ZoomFactorMax", QN_FIELD_OFFSET(S, ZoomFactorMax)),
        Float("SpeedZ", QN_FIELD_OFFSET(S, SpeedZ)),
        Float("UpLowLimit", QN_FIELD_OFFSET(S, UpLowLimit)),
        Float("UpHighLimit", QN_FIELD_OFFSET(S, UpHighLimit)),
        Double("LastRealTime", QN_FIELD_OFFSET(S, LastRealTime)),
        Double("GameTurnDuration", QN_FIELD_OFFSET(S, GameTurnDuration)),
        Int("LastGameTurn", QN_FIELD_OFFSET(S, LastGameTurn)),
        Bool("bRotFlipBack", QN_FIELD_OFFSET(S, bRotFlipBack)),
        Float("RotDir", QN_FIELD_OFFSET(S, RotDir)),
        Float("RotSpeed", QN_FIELD_OFFSET(S, RotSpeed)),
        Float("RotFlipBackSpeed", QN_FIELD_OFFSET(S, RotFlipBackSpeed)),
        Float("RotMaxAngle", QN_FIELD_OFFSET(S, RotMaxAngle)),
        Float("RotDefaultAngle", QN_FIELD_OFFSET(S, RotDefaultAngle)),
        Float("ScrollSpeed", QN_FIELD_OFFSET(S, ScrollSpeed)),
        Float("ScrollSpeedX", QN_FIELD_OFFSET(S, ScrollSpeedX)),
        Float("ScrollSpeedY", QN_FIELD_OFFSET(S, ScrollSpeedY)),
        Float("ScrollTargetX", QN_FIELD_OFFSET(S, ScrollTargetX)),
        Float("ScrollTargetY", QN_FIELD_OFFSET(S, ScrollTargetY)),
        Float("ScrollLookAtTime", QN_FIELD_OFFSET(S, ScrollLookAtTime)),
        Float("ScrollXDir", QN_FIELD_OFFSET(S, ScrollXDir)),
        Float("ScrollYDir", QN_FIELD_OFFSET(S, ScrollYDir)),
        Float("ScrollZDir", QN_FIELD_OFFSET(S, ScrollZDir)),
        Bool("ScrollBorderFlag", QN_FIELD_OFFSET(S, ScrollBorderFlag)),
        Float("ScrollSpeedZ", QN_FIELD_OFFSET(S, ScrollSpeedZ)),
        Int("ScrollMouseMode", QN_FIELD_OFFSET(S, ScrollMouseMode)),
        Float("ZoomWheelFactor", QN_FIELD_OFFSET(S, ZoomWheelFactor)),
        Float("ZoomSpeed", QN_FIELD_OFFSET(S, ZoomSpeed)),
        Float("ZoomDir", QN_FIELD_OFFSET(S, ZoomDir)),
        Int("EntityIDToFollow", QN_FIELD_OFFSET(S, EntityIDToFollow)),
        Int("ScrollGTSLastGameTurn", QN_FIELD_OFFSET(S, ScrollGTS.LastGameTurn)),
        Float("ScrollGTSLastLookAtX", QN_FIELD_OFFSET(S, ScrollGTS.Last[0])),
        Float("ScrollGTSLastLookAtY", QN_FIELD_OFFSET(S, ScrollGTS.Last[1])),
        Int("ScrollGTSTargetGameTurn", QN_FIELD_OFFSET(S, ScrollGTS.TargetGameTurn)),
        Float("ScrollGTSTargetLookAtX", QN_FIELD_OFFSET(S, ScrollGTS.Target[0])),
        Float("ScrollGTSTargetLookAtY", QN_FIELD_OFFSET(S, ScrollGTS.Target[1])),
        Int("ZoomAngleGTSLastGameTurn", QN_FIELD_OFFSET(S, ZoomAngleGTS.LastGameTurn)),
        Float("ZoomAngleGTSLastAngle", QN_FIELD_OFFSET(S, ZoomAngleGTS.Last[0])),
        Int("ZoomAngleGTSTargetGameTurn", QN_FIELD_OFFSET(S, ZoomAngleGTS.TargetGameTurn)),
        Float("ZoomAngleGTSTargetAngle", QN_FIELD_OFFSET(S, ZoomAngleGTS.Target[0])),
        Int("ZoomDistanceGTSLastGameTurn", QN_FIELD_OFFSET(S, ZoomDistanceGTS.LastGameTurn)),
        Float("ZoomDistanceGTSLastDistance", QN_FIELD_OFFSET(S, ZoomDistanceGTS.Last[0])),
        Int("ZoomDistanceGTSTargetGameTurn", QN_FIELD_OFFSET(S, ZoomDistanceGTS.TargetGameTurn)),
        Float("ZoomDistanceGTSTargetDistance", QN_FIELD_OFFSET(S, ZoomDistanceGTS.Target[0])),
        Int("RotateGTSLastGameTurn", QN_FIELD_OFFSET(S, RotateGTS.LastGameTurn)),
        Float("RotateGTSLastAngle", QN_FIELD_OFFSET(S, RotateGTS.Last[0])),
        Int("RotateGTSTargetGameTurn", QN_FIELD_OFFSET(S, RotateGTS.TargetGameTurn)),
        Float("RotateGTSTargetAngle", QN_FIELD_OFFSET(S, RotateGTS.Target[0])),
        Int("ControlMode", QN_FIELD_OFFSET(S, ControlMode)),
        CFieldInfo::Embedded("Flight", QN_FIELD_OFFSET(S, Flight), sizeof(CCameraFlight),
                             CCameraFlight::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

bool CRwCameraHandler::Save(const char* folder) {
    if (!folder)
        return false;
    try {
        // Declared inside the try block, so the stream is already destroyed when the handler
        // returns false.
        QN::CFileStream stream;
        stream.Open(CameraFilePath(folder).c_str(), QN::OpenMode::WriteNew);
        MakeSerializer()->SerializeStruct(&stream, &m_state, GetSaveTable(), 0);
        return true;
    } catch (const QN::CException&) {
        return false;
    }
}

bool CRwCameraHandler::Load(const char* folder) {
    if (!folder)
        return false;
    // Built outside the try block because the log message after it needs the path too.
    const std::string path = CameraFilePath(folder);
    // Read into a copy: a damaged file must leave the camera as it was.
    // The file's lists replace the flight; a file without them (older saves) has none.
    SCameraHandlerState read = m_state;
    // Needed because the reader's insert lets an existing key win: with a live key 4:10 left in
    // place, 4:30 from the file would be lost.
    read.Flight.Clear();
    try {
        // Ends with the try block, so the pool's depth is restored on success, on an early return
        // and on an exception alike.
        const CFlightKeyScratchScope scratch;
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        // The size is compared first, so a file above the limit is never parsed.
        if (stream.GetSize() > MaxSaveFileSize || !MakeSerializer()->DeserializeStruct(&stream, &read, GetSaveTable()))
            return false;
    } catch (const QN::CException&) {
        return false;
    }
    if (!Acceptable(read)) {
        QN::Log("\"%s\" holds camera values out of range; the camera keeps its own.\n", path.c_str());
        return false;
    }
    // Any other non-zero number counts as on: 7 becomes 1.
    read.ScrollMouseMode = read.ScrollMouseMode != 0 ? 1 : 0;
    // The only write to the live state, reached after every check has passed. Members without a
    // row in the table keep their present values, since the copy started from m_state.
    m_state = read;
    return true;
}

}  // namespace ERwTools
