/*
 * Reads repeated, named elements of configuration files into records and writes such lists back as
 * XML. AddTypeListName turns an element's attributes into a record index for the template
 * callbacks of the header, while ReadConfigFile drives the reader that calls them.
 * WriteTypeListFile goes the other way: it walks the parts by id and lets AppendFields print each
 * object through its class's field table. An id of 0 means "no entry" in both directions.
 */
#include "logic/glue/TypeList.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace GGlue {

uint32_t AddTypeListName(QN::IIDManager* ids, const QN::CXmlAttributeTable* attributes) {
    const char* name = attributes ? QN::FindValueByName(*attributes, "id") : nullptr;
    if (!ids || !name || !*name)
        return 0;
    const char* value = QN::FindValueByName(*attributes, "value");
    // Stays 0 when there is no "value", which asks AddID for no particular number; text without
    // leading digits parses to 0 as well.
    unsigned long wished = 0;
    if (value) {
        errno = 0;
        wished = std::strtoul(value, nullptr, 10);
        // errno catches numbers too big for unsigned long, the comparison the rest: "4095" passes
        // and "4096" is refused. "-1" is refused too, since strtoul wraps it to a huge value.
        if (errno != 0 || wished > MaxTypeID) {
            QN::Log("Type %s: value %s is out of range; skipped\n", name, value);
            return 0;
        }
    }
    uint32_t id = 0;
    try {
        id = ids->AddID(name, static_cast<uint32_t>(wished));
    } catch (const QN::CException&) {
        // Called from the XML reader's callbacks: nothing may unwind through them.
        QN::Log("Type %s: value %s is taken by another type; skipped\n", name, value ? value : "");
        return 0;
    }
    // The table may hand back a number above the bound, so the result is tested as well as the
    // wish; callers size their records by it.
    return id <= MaxTypeID ? id : 0;
}

void ReadConfigFile(const char* path, void* data, const QN::CFieldInfo* table) {
    QN::CFileStreamEx file;
    file.Open(path, QN::OpenMode::ReadExisting);
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->DeserializeStruct(&file, data, table))
        QN::Log("%s was not read whole\n", path);
}

namespace {

void AppendEscaped(std::string& out, const char* text) {
    for (; text && *text; ++text) {
        switch (*text) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += *text; break;
        }
    }
}

void AppendFields(std::string& out, const QN::IObject& object) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    const QN::CFieldInfo* table = factory->GetMemberDescription(object.GetClassIdentifier());
    // Only plain value rows with a name and a text conversion are printed; lists, pointers and
    // embedded structures are passed over.
    for (; table && !table->IsEnd(); ++table) {
        if (table->Kind() != QN::FieldKindValue || !table->typeHandler || !table->typeHandler->ToText ||
            table->listHandler || !table->name)
            continue;
        char text[256] = {};
        // Row offsets count from the start of the object, so the IObject base has to lie at its
        // beginning.
        table->typeHandler->ToText(text, sizeof text, reinterpret_cast<const char*>(&object) + table->offset);
        out += "            <";
        out += table->name;
        out += ">";
        AppendEscaped(out, text);
        out += "</";
        out += table->name;
        out += ">\n";
    }
}

}  // namespace

void WriteTypeListFile(const char* path, const char* element, const QN::IIDManager& ids,
                       const std::vector<std::vector<CPartToWrite>>& partsById) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    // Index 0 stands for no type. Ids without a name are left out, so the written "value" numbers
    // can have gaps and keep each id in place on reading.
    for (uint32_t id = 1; id < partsById.size(); ++id) {
        const char* name = ids.GetNameByID(id);
        if (!name)
            continue;
        out += std::string("    <") + element + " id=\"";
        AppendEscaped(out, name);
        out += "\" value=\"" + std::to_string(id) + "\">\n";
        for (const CPartToWrite& part : partsById[id]) {
            if (!part.object)
                continue;
            out += std::string("        <") + part.element + " classname=\"";
            AppendEscaped(out, QN::GetClassFactory()->GetClassName(part.object->GetClassIdentifier()));
            out += "\">\n";
            AppendFields(out, *part.object);
            out += std::string("        </") + part.element + ">\n";
        }
        out += std::string("    </") + element + ">\n";
    }
    out += "</root>\n";
    // The file is opened only once the whole text stands in memory.
    QN::CFileStreamEx file;
    file.Open(path, QN::OpenMode::WriteNew);
    file.Write(out.data(), static_cast<uint32_t>(out.size()));
}

const QN::CFieldInfo* PartPairTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Pointer("Logic", QN_FIELD_OFFSET(CPartPair, logic)),
        QN::CFieldInfo::Pointer("Display", QN_FIELD_OFFSET(CPartPair, display)),
        QN::CFieldInfo::End(),
    };
    return table;
}

bool IsPathComponent(const char* name) {
    // Only the exact names "." and ".." are refused, so "a.b" passes.
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "\\/:") == nullptr;
}

}  // namespace GGlue
