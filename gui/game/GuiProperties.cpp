/*
 * Holds two display times in one shared instance and fills them from an XML file through a field
 * table. Create makes the instance and calls Load, which sets the defaults and passes the opened
 * file to Read. Read deserialises into a copy and takes over both values on success, so callers
 * see either the old pair or the new one.
 */
#include "gui/game/GuiProperties.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"

#include <memory>

namespace GGUI {
namespace {

// A function-local static is built at its first use, so it does not depend on the order in which
// files initialise their globals.
std::unique_ptr<CGuiProperties>& PropertiesInstance() {
    static std::unique_ptr<CGuiProperties> instance;
    return instance;
}

}  // namespace

const QN::CFieldInfo* CGuiProperties::GetFieldTable() {
    using QN::CFieldInfo;
    // End() closes the table, as no count is passed along with it. A new setting needs a row here
    // and a line in both copying steps of Read.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("ShortMessageDisplayTime", QN_FIELD_OFFSET(CGuiProperties, shortMessageDisplayTime), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ShortMessageHistoryTime", QN_FIELD_OFFSET(CGuiProperties, shortMessageHistoryTime), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

bool CGuiProperties::Read(QN::IStream& stream, const char* name) {
    // Read into a copy, so that a damaged file leaves the values whole.
    CGuiProperties read;
    // Starting from the current values keeps the fields that the document omits: with 30 and 60
    // set, a file giving just a display time of 45 ends as 45 and 60.
    read.shortMessageDisplayTime = shortMessageDisplayTime;
    read.shortMessageHistoryTime = shortMessageHistoryTime;
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->DeserializeStruct(&stream, &read, GetFieldTable())) {
        QN::Log("The GUI properties \"%s\" are malformed; the defaults stay.\n", name);
        return false;
    }
    shortMessageDisplayTime = read.shortMessageDisplayTime;
    shortMessageHistoryTime = read.shortMessageHistoryTime;
    return true;
}

void CGuiProperties::SetDefaults() {
    shortMessageDisplayTime = DefaultDisplayTime;
    shortMessageHistoryTime = DefaultHistoryTime;
}

void CGuiProperties::Load() {
    SetDefaults();
    QN::CFileStreamEx file;
    try {
        // A file that does not open ends the load quietly, with the defaults set above still in
        // place.
        if (!file.Open(FileName, QN::OpenMode::ReadExistingSilent))
            return;
        Read(file, FileName);
    } catch (const QN::CException&) {
        QN::Log("The GUI properties \"%s\" cannot be read; the defaults stay.\n", FileName);
        SetDefaults();
    }
}

CGuiProperties* CGuiProperties::GetInstance() {
    return PropertiesInstance().get();
}

void CGuiProperties::Create() {
    // A second call keeps the loaded values and does not read the file again.
    if (PropertiesInstance())
        return;
    PropertiesInstance() = std::make_unique<CGuiProperties>();
    PropertiesInstance()->Load();
}

void CGuiProperties::Destroy() {
    PropertiesInstance().reset();
}

QN_REGISTER_CLASS(GGUI::CGuiProperties);

}  // namespace GGUI
