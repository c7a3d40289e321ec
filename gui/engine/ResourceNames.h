#pragma once

#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"

#include <cstdint>

namespace EGUIX {

// The file names of a resource manager (textures, fonts) by id, lower-cased
// and cut to 199 characters; id 0 is none.
class CResourceNames {
public:
    static constexpr uint32_t MaxNameLength = 199;

    QN::IIDManager& GetNameTable() { return m_names; }
    // The file name of the id; null for 0 and unknown ids.
    const char* GetFileName(uint32_t id) const { return m_names.GetNameByID(id); }

private:
    QN::IIDManager m_names;
};

// The id of a file name in the manager's table, entered when unknown; 0 for
// a null manager or a null or empty name.
uint32_t GetResourceID(CResourceNames* manager, const char* fileName);
// The same without entering: 0 for an unknown name.
uint32_t FindResourceID(CResourceNames* manager, const char* fileName);

// The field handler of ids of the manager that `Manager` answers, written as
// file names: reading enters the name as GetResourceID does (0 without the
// manager); writing gives the file name, empty for 0.
template <CResourceNames* (*Manager)()>
struct TResourceNameHandler {
    static QN::IIDManager* Names() {
        CResourceNames* manager = Manager();
        return manager ? &manager->GetNameTable() : nullptr;
    }
    static void FromText(void* value, const char* text) {
        *static_cast<uint32_t*>(value) = GetResourceID(Manager(), text);
    }
    static int ToText(char* buffer, int size, const void* value) {
        return QN::IDToText(Names(), buffer, size, *static_cast<const uint32_t*>(value));
    }
    static void Read(void* value, QN::IStream* stream) { QN::ReadID(stream, *static_cast<uint32_t*>(value)); }
    static void Write(QN::IStream* stream, const void* value) {
        QN::WriteID(stream, *static_cast<const uint32_t*>(value));
    }

    static constexpr uint32_t Zero = 0;
    static constexpr QN::CFieldTypeHandler Record = {&FromText, &ToText, &Read, &Write, &Names, 1, &Zero};
};

}  // namespace EGUIX
