/*
 * Builds two kinds of tables: heads and hats with the head set they belong to, read from one file,
 * and animation props worked out from the display and the animation names. The head data goes
 * through a temporary structure into m_props, indexed by id, and BuildHeadSets runs on the
 * finished records. The animation table needs no file, but a display that can already tell the
 * lengths.
 */
#include "logic/glue/HeadsAnimsPropsMgr.h"

#include "core/TypeHandlerID.h"
#include "logic/interfaces/DisplayServices.h"
#include "logic/glue/TypeList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace GGlue {

namespace {

QN::IIDManager* HeadSets() {
    return GetGlueIDTable(EGlueIDTable::HeadSets);
}

struct CHeadEntry {
    uint32_t headSet = 0;
};

// "Logic" is embedded at offset 0 because its fields are those of CHeadEntry itself.
const QN::CFieldInfo* HeadEntryTable() {
    static const QN::CFieldInfo logic[] = {
        QN::CFieldInfo::Member("HeadSet", QN_FIELD_OFFSET(CHeadEntry, headSet), 4, &GetHeadSetIdFieldHandler()),
        QN::CFieldInfo::End(),
    };
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Embedded("Logic", 0, sizeof(CHeadEntry), logic),
        QN::CFieldInfo::End(),
    };
    return table;
}

constexpr size_t MaxAnimName = 255;

}  // namespace

CGlueHeadsPropsMgr::CGlueHeadsPropsMgr()
    : m_headSetIds(&PublishGlue<EGlueIDTable::HeadSets>),
      m_headIds(&PublishGlue<EGlueIDTable::Heads>),
      m_hatIds(&PublishGlue<EGlueIDTable::Hats>) {}

CGlueHeadsPropsMgr::~CGlueHeadsPropsMgr() = default;

void CGlueHeadsPropsMgr::Load(const char* file) {
    m_props.headSetIds = m_headSetIds.get();
    m_props.headIds = m_headIds.get();
    m_props.hatIds = m_hatIds.get();
    m_props.headSets.clear();
    m_props.headRecords.clear();
    m_props.hatRecords.clear();

    struct CFile {
        std::vector<uint32_t> headSets;
        TTypeList<CHeadEntry> heads;
        TTypeList<CHeadEntry> hats;
    } data;
    data.heads.ids = m_headIds.get();
    data.hats.ids = m_hatIds.get();
    // The outer "HeadSet" row uses the adding handler and so declares the sets; the one inside a
    // "Head" or "Hat" only looks a set up.
    const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("HeadSet", QN_FIELD_OFFSET(CFile, headSets), 4,
                               &QN::AddingIDFieldHandler<&HeadSets>, QN::GetU32VectorListHandler()),
        TypeListRow<CHeadEntry>("Head", QN_FIELD_OFFSET(CFile, heads), HeadEntryTable()),
        TypeListRow<CHeadEntry>("Hat", QN_FIELD_OFFSET(CFile, hats), HeadEntryTable()),
        QN::CFieldInfo::End(),
    };
    ReadConfigFile(file, &data, table);

    // Id 0 has a record even when the file names no head. Records the list did not reach keep
    // their default.
    m_props.headRecords.resize(std::max<size_t>(1, m_headIds->GetCount()));
    for (size_t h = 0; h < data.heads.records.size() && h < m_props.headRecords.size(); ++h)
        m_props.headRecords[h].headSet = data.heads.records[h].headSet;
    m_props.hatRecords.resize(std::max<size_t>(1, m_hatIds->GetCount()));
    for (size_t t = 0; t < data.hats.records.size() && t < m_props.hatRecords.size(); ++t)
        m_props.hatRecords[t].headSet = data.hats.records[t].headSet;
    m_props.BuildHeadSets();
}

void CGlueHeadsPropsMgr::RegisterHeadModels(QN::IIDManager* models) {
    m_props.RegisterHeadModels(models);
}

void CGlueAnimsPropsMgr::Load(const char*, const GD::IDisplay* display, const QN::IIDManager* animationIds) {
    // The count takes in id 0, so a count of 5 means ids 1 to 4 and a table of 5 entries. Without
    // ids, the table still has its null entry 0.
    const uint32_t n = animationIds && animationIds->GetCount() > 0 ? animationIds->GetCount() - 1 : 0;
    CAnimPropsVector anims;
    anims.table.assign(n + 1, nullptr);
    for (uint32_t id = 1; id <= n; ++id) {
        auto props = std::make_unique<EGL::CGLEAnimProps>();
        const char* name = animationIds->GetNameByID(id);
        // Without a display or a name the props keep their defaults, but the entry is still made,
        // so ids from 1 up are not null.
        if (display && name) {
            // Only the first 255 characters are searched; a "_walk" beyond them is not seen.
            std::string lower(name, std::min(std::strlen(name), MaxAnimName));
            for (char& c : lower) {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
            props->movement = lower.find("_walk") != std::string::npos || lower.find("_run") != std::string::npos;
            // Seconds to 100 ms turns, in single precision as the display answers.
            const float turns = std::trunc(display->GetAnimationLength(id) * 1000.0f / 100.0f);
            // A length of 1.25 s gives 12.5, cut to 12 turns, and 0.09 s gives 0. The test also
            // turns NaN into 0 and keeps the cast within int32_t.
            props->length = turns > 0.0f && turns < 2.0e9f ? static_cast<int32_t>(turns) : 0;
        }
        // The raw pointer outlives the move below, since moving the vectors leaves the object
        // where it was allocated.
        anims.table[id] = props.get();
        anims.owned.push_back(std::move(props));
    }
    m_anims = std::move(anims);
}

}  // namespace GGlue
