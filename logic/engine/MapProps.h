#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>

namespace EGL {

// The map properties, saved as "MapProps.bin" of a saved game: the number of
// players a map is made for.
class CMapProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x33CA7B88;

    static constexpr const char* FileName = "MapProps.bin";
    static constexpr uint32_t MaxPlayer = 8;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // Writes "MapProps.bin" into a saved game's folder (a data path). False,
    // logged, when the file cannot be written.
    bool SaveToFolder(const char* folder) const;
    // Reads "MapProps.bin" of a saved game's folder. False, logged, when the
    // file is missing or damaged or names more than eight players; the
    // properties are then as they were.
    bool LoadFromFolder(const char* folder);

    uint32_t numberOfPlayer = 8;  // "NumberOfPlayer"
};

}  // namespace EGL
