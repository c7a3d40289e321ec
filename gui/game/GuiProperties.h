#pragma once

#include "core/Object.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
class IStream;
}  // namespace QN

namespace GGUI {

// The game GUI's settings from "Data\Config\Gui.xml" (root element with the
// fields by name): how many seconds a short message stays on screen and in
// the history. Fields the file does not give keep their defaults, and so does
// everything when the file is missing; a damaged file is logged once and
// leaves the defaults whole. One instance lives with the game GUI manager.
class CGuiProperties final : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x700839B6;
    static constexpr const char* FileName = "Data\\Config\\Gui.xml";

    static constexpr float DefaultDisplayTime = 30.0f;
    static constexpr float DefaultHistoryTime = 60.0f;

    float shortMessageDisplayTime = DefaultDisplayTime;
    float shortMessageHistoryTime = DefaultHistoryTime;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // Reads the fields a document gives over the current values; false (and
    // nothing changed) when the document is malformed. `name` is for the log.
    bool Read(QN::IStream& stream, const char* name);
    // The defaults, then "Data\Config\Gui.xml" when it exists.
    void Load();

    // The properties; null while none exist.
    static CGuiProperties* GetInstance();
    // Makes and loads the instance when there is none.
    static void Create();
    static void Destroy();

private:
    void SetDefaults();
};

}  // namespace GGUI
