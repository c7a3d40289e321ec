/*
 * Decides which sounds answer a game event, using rule objects read from XML. CSoundList::Read
 * deserializes a list of rules, insists that they form a tree and runs Check on each, which
 * rejects held objects of the wrong class and disables rules that cannot apply. PlayEventSounds
 * then finds the list for the event's type, asks its rules in order for an answer and queues the
 * collected sounds. An answer is a sound id, -1 for a rule to skip, or 0 to silence the whole
 * event. Rules own the objects they hold and cast them unchecked when answering, so Check has to
 * come before GetSoundID.
 */
#include "gui/game/SoundFeedback.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/SoundIDField.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/TechnologyFieldTypes.h"

#include <set>

namespace GGUI::SoundFeedback {
namespace {

using QN::CFieldInfo;

// Wraps the table lookup in a function without arguments, because IDFieldHandler takes a
// function's address as its template argument.
QN::IIDManager* UpgradeCategories() {
    return GGlue::GetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories);
}

// Lookup only: a sound file must not add names to the logic's tables.
const QN::CFieldTypeHandler& UpgradeCategoryHandler() {
    return QN::IDFieldHandler<&UpgradeCategories>;
}

const QN::CFieldTypeHandler& AbilityHandler() {
    return QN::IDFieldHandler<&GGL::GetAbilityIDManager>;
}

// An event is addressed by word 0 to 3; Check uses this bound so that GetSoundID never passes
// another index to SFeedbackEvent::Word.
bool IsWordIndex(int32_t index) {
    return index >= 0 && index <= 3;
}

// Logs a rule that will not apply.
void LogInapplicable(const char* path, const char* className, const char* reason) {
    QN::Log("Feedback sound data \"%s\": a %s %s; the rule never applies.\n", path, className, reason);
}

// The objects a rule holds, in field order.
std::vector<QN::IObject*> ChildrenOf(QN::IObject* object) {
    // This and DetachChildren must cover the same pointers that the destructors delete. A new
    // class that owns objects needs a branch in both, or DeleteGraph would miss its children or
    // delete them twice. Entries may be null; Collect skips those.
    if (auto* single = QN::CastByClassId<CParamValueSound>(object))
        return {single->Data};
    if (auto* ex = QN::CastByClassId<CParamValueExSound>(object))
        return {ex->ParameterValue, ex->Data};
    if (auto* data = QN::CastByClassId<CData>(object))
        return data->ValueSound;
    return {};
}

// Empties the owning pointers without deleting anything, so that the destructor which runs later
// has nothing left to delete.
void DetachChildren(QN::IObject* object) {
    if (auto* single = QN::CastByClassId<CParamValueSound>(object)) {
        single->Data = nullptr;
    } else if (auto* ex = QN::CastByClassId<CParamValueExSound>(object)) {
        ex->ParameterValue = nullptr;
        ex->Data = nullptr;
    } else if (auto* data = QN::CastByClassId<CData>(object)) {
        data->ValueSound.clear();
    }
}

// Every object reached from the roots, each once, in the order met; `shared`
// is set when one is reached twice (a shared object or a cycle).
void Collect(QN::IObject* object, std::set<QN::IObject*>& seen, std::vector<QN::IObject*>& order, bool& shared) {
    if (!object)
        return;
    // Stopping at an object already seen is also what ends the recursion on a cycle. For A holding
    // B and B holding A, the second visit to A sets `shared` and returns, leaving A and B once
    // each in `order`.
    if (!seen.insert(object).second) {
        shared = true;
        return;
    }
    // `shared` is only ever set here, so one flag can gather the result over several roots; the
    // caller starts it at false.
    order.push_back(object);
    for (QN::IObject* child : ChildrenOf(object))
        Collect(child, seen, order, shared);
}

// Deletes every object once, whatever the pointers between them.
void DeleteGraph(std::vector<QN::IObject*>& roots) {
    // Ordinary deletion would free an object twice if two rules held it. Collecting the distinct
    // objects first and detaching them all reduces each destructor to its own object.
    std::set<QN::IObject*> seen;
    std::vector<QN::IObject*> order;
    bool shared = false;
    for (QN::IObject* root : roots)
        Collect(root, seen, order, shared);
    for (QN::IObject* object : order)
        DetachChildren(object);
    for (QN::IObject* object : order)
        delete object;
    // The roots are dangling by now; clearing them keeps the list's destructor from deleting them
    // again.
    roots.clear();
}

// Checks a held rule; null is allowed where the rule may be absent.
bool CheckHeldRule(QN::IObject* object, const char* path) {
    if (!object)
        return true;
    // Check recurses through held rules, so a damaged object at any depth fails the whole list.
    AData* rule = AsData(object);
    return rule && rule->Check(path);
}

// The rule's answer when its word matches `value`.
int32_t MatchedAnswer(const SFeedbackEvent& event, int32_t index, int32_t value, const QN::IObject* data,
                      bool canBeIgnored) {
    // An inner answer of -1 is passed on unchanged. A differing word, absent data or an inner 0
    // falls back to canBeIgnored: true gives -1, which skips only this rule, and false gives 0,
    // which silences the event. With value 7 and inner sound 12, word 7 answers 12 and word 8
    // answers -1 or 0.
    if (event.Word(index) == value && data) {
        const int32_t sound = static_cast<const AData*>(data)->GetSoundID(event);
        if (sound != 0)
            return sound;
    }
    return canBeIgnored ? -1 : 0;
}

}  // namespace

// Returns null for null and for any class not listed, which Check and Read treat as damaged data.
// A new rule class must be added to the switch before a list may contain it.
AData* AsData(QN::IObject* object) {
    if (!object)
        return nullptr;
    switch (object->GetClassIdentifier()) {
    case CSingleSound::ClassId:
    case CParamValueSound::ClassId:
    case CParamValueExSound::ClassId:
    case CData::ClassId:
        return static_cast<AData*>(object);
    default:
        return nullptr;
    }
}

// The counterpart of AsData for the objects that pair a value with a sound; a rule class yields
// null here, just as a value class does there.
AValueSound* AsValueSound(QN::IObject* object) {
    if (!object)
        return nullptr;
    switch (object->GetClassIdentifier()) {
    case CNormalValue::ClassId:
    case CEntityType::ClassId:
    case CGoodType::ClassId:
    case CTechnologyType::ClassId:
    case CUpgradeCategory::ClassId:
    case CAbilityType::ClassId:
        return static_cast<AValueSound*>(object);
    default:
        return nullptr;
    }
}

// The table is a function-local static because the pointer handed out has to outlive the call. The
// size given for each member must match its type: 1 for the bools here, 4 for ids and integers
// elsewhere.
const CFieldInfo* AData::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Warn", QN_FIELD_OFFSET(AData, Warn), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("StopOnValid", QN_FIELD_OFFSET(AData, StopOnValid), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* AValueSound::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("SoundID", QN_FIELD_OFFSET(AValueSound, SoundID), 4, &ESnd::GetSoundIDFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

// CSingleSound

int32_t CSingleSound::GetSoundID(const SFeedbackEvent&) const {
    // Answers regardless of the event. A SoundID of 0 therefore acts like any other 0 answer and
    // silences the whole event.
    return static_cast<int32_t>(SoundID);
}

bool CSingleSound::Check(const char*) {
    return true;
}

const CFieldInfo* CSingleSound::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(AData), AData::GetFieldTable()),
        CFieldInfo::Member("SoundID", QN_FIELD_OFFSET(CSingleSound, SoundID), 4, &ESnd::GetSoundIDFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

// CParamValueSound

CParamValueSound::~CParamValueSound() {
    delete Data;
}

// A disabled rule answers -1 rather than 0, so the other rules of the list can still play.
int32_t CParamValueSound::GetSoundID(const SFeedbackEvent& event) const {
    if (m_broken)
        return -1;
    return MatchedAnswer(event, ParameterIndex, ParameterValue, Data, CanBeIgnored);
}

// Two grades of failure: a held object that is no rule returns false and rejects the file, while a
// bad index only disables this rule. ParameterIndex 4 is logged once, sets m_broken and still
// returns true. The held rule is checked first, so damage inside it is found even when this rule
// is disabled.
bool CParamValueSound::Check(const char* path) {
    if (!CheckHeldRule(Data, path))
        return false;
    if (!IsWordIndex(ParameterIndex)) {
        LogInapplicable(path, "CParamValueSound", "has a ParameterIndex outside 0-3");
        m_broken = true;
    }
    return true;
}

const CFieldInfo* CParamValueSound::GetFieldTable() {
    using S = CParamValueSound;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(AData), AData::GetFieldTable()),
        CFieldInfo::Member("ParameterIndex", QN_FIELD_OFFSET(S, ParameterIndex), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ParameterValue", QN_FIELD_OFFSET(S, ParameterValue), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("CanBeIgnored", QN_FIELD_OFFSET(S, CanBeIgnored), 1, &QN::BoolFieldHandler),
        CFieldInfo::Pointer("Data", QN_FIELD_OFFSET(S, Data)),
        CFieldInfo::End(),
    };
    return table;
}

// CParamValueExSound

CParamValueExSound::~CParamValueExSound() {
    delete ParameterValue;
    delete Data;
}

int32_t CParamValueExSound::GetSoundID(const SFeedbackEvent& event) const {
    if (m_broken)
        return -1;
    // Neither null nor the class is tested here: Check has disabled the rule if ParameterValue is
    // absent and rejected the file if it is no value sound.
    const int32_t value = static_cast<const AValueSound*>(ParameterValue)->GetValue();
    return MatchedAnswer(event, ParameterIndex, value, Data, CanBeIgnored);
}

// Like CParamValueSound::Check, but the value to compare is an object too. One of the wrong class
// rejects the file; a missing one merely disables the rule.
bool CParamValueExSound::Check(const char* path) {
    if (!CheckHeldRule(Data, path) || (ParameterValue && !AsValueSound(ParameterValue)))
        return false;
    if (!IsWordIndex(ParameterIndex)) {
        LogInapplicable(path, "CParamValueExSound", "has a ParameterIndex outside 0-3");
        m_broken = true;
    } else if (!ParameterValue) {
        LogInapplicable(path, "CParamValueExSound", "has no ParameterValue");
        m_broken = true;
    }
    return true;
}

// Both pointers are plain QN::IObject fields, so the table does not restrict which class is read
// into them; Check does that afterwards.
const CFieldInfo* CParamValueExSound::GetFieldTable() {
    using S = CParamValueExSound;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(AData), AData::GetFieldTable()),
        CFieldInfo::Member("ParameterIndex", QN_FIELD_OFFSET(S, ParameterIndex), 4, &QN::IntFieldHandler),
        CFieldInfo::Pointer("ParameterValue", QN_FIELD_OFFSET(S, ParameterValue)),
        CFieldInfo::Member("CanBeIgnored", QN_FIELD_OFFSET(S, CanBeIgnored), 1, &QN::BoolFieldHandler),
        CFieldInfo::Pointer("Data", QN_FIELD_OFFSET(S, Data)),
        CFieldInfo::End(),
    };
    return table;
}

// CData

CData::~CData() {
    for (QN::IObject* value : ValueSound)
        delete value;
}

// The first entry whose value equals the word wins, so a later duplicate is never reached. With
// entries 3 to sound 20 and 5 to sound 21, word 5 answers 21. Word 4 answers 0, which silences the
// event unless an enclosing rule with CanBeIgnored turns it into -1.
int32_t CData::GetSoundID(const SFeedbackEvent& event) const {
    if (m_broken)
        return -1;
    const int32_t word = event.Word(ParameterIndex);
    for (const QN::IObject* object : ValueSound) {
        const auto* value = static_cast<const AValueSound*>(object);
        if (value->GetValue() == word)
            return static_cast<int32_t>(value->SoundID);
    }
    return 0;
}

// A null entry also rejects the file, since AsValueSound returns null for it; GetSoundID relies on
// this when it dereferences every entry.
bool CData::Check(const char* path) {
    for (QN::IObject* value : ValueSound) {
        if (!AsValueSound(value))
            return false;
    }
    if (!IsWordIndex(ParameterIndex)) {
        LogInapplicable(path, "CData", "has a ParameterIndex outside 0-3");
        m_broken = true;
    }
    return true;
}

const CFieldInfo* CData::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(AData), AData::GetFieldTable()),
        CFieldInfo::Pointer("ValueSound", QN_FIELD_OFFSET(CData, ValueSound), QN::GetVectorListHandler<QN::IObject*>()),
        CFieldInfo::Member("ParameterIndex", QN_FIELD_OFFSET(CData, ParameterIndex), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The value sounds

#define QN_VALUE_SOUND_TABLE(Class, Field, Handler)                                                   \
    const CFieldInfo* Class::GetFieldTable() {                                                        \
        static const CFieldInfo table[] = {                                                           \
            CFieldInfo::BaseClass(sizeof(AValueSound), AValueSound::GetFieldTable()),                 \
            CFieldInfo::Member(#Field, QN_FIELD_OFFSET(Class, Field), 4, Handler),                    \
            CFieldInfo::End(),                                                                        \
        };                                                                                            \
        return table;                                                                                 \
    }

// Each value class adds one 4-byte field to the inherited SoundID. They differ only in the handler
// that reads the field: a plain integer for CNormalValue, an identifier type for the others.
QN_VALUE_SOUND_TABLE(CNormalValue, Value, &QN::IntFieldHandler)
QN_VALUE_SOUND_TABLE(CEntityType, EntityType, &EGL::EntityTypeFieldHandler)
QN_VALUE_SOUND_TABLE(CGoodType, GoodType, &GGL::GetGoodIdFieldHandler())
QN_VALUE_SOUND_TABLE(CTechnologyType, TechnologyType, &GGL::GetTechnologyIdFieldHandler())
QN_VALUE_SOUND_TABLE(CUpgradeCategory, UpgradeCategory, &UpgradeCategoryHandler())
QN_VALUE_SOUND_TABLE(CAbilityType, AbilityType, &AbilityHandler())

#undef QN_VALUE_SOUND_TABLE

// CSoundList

CSoundList::~CSoundList() {
    for (QN::IObject* rule : Sound)
        delete rule;
}

const CFieldInfo* CSoundList::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("Sound", QN_FIELD_OFFSET(CSoundList, Sound), QN::GetVectorListHandler<QN::IObject*>()),
        CFieldInfo::End(),
    };
    return table;
}

void CSoundList::Read(QN::IStream& stream, const char* path) {
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    bool read = false;
    try {
        // Deserializing may throw with part of the graph already built and ownership not yet
        // verified, so the cleanup goes through DeleteGraph before the exception continues.
        read = serializer->DeserializeStruct(&stream, this, GetFieldTable());
    } catch (...) {
        DeleteGraph(Sound);
        throw;
    }
    // Rules own what they hold: the objects must form a tree before any rule is kept.
    std::set<QN::IObject*> seen;
    std::vector<QN::IObject*> order;
    bool shared = false;
    for (QN::IObject* rule : Sound)
        Collect(rule, seen, order, shared);
    // The sharing test has to precede Check, which follows held rules recursively and would not
    // end on a cycle.
    bool wellFormed = read && !shared;
    for (QN::IObject* rule : Sound) {
        if (!wellFormed)
            break;
        // A null rule fails here, because Collect passes over null but AsData returns null for it.
        AData* data = AsData(rule);
        wellFormed = data && data->Check(path);
    }
    // On damage the list is emptied before the throw, so the caller's CSoundList holds no rules
    // afterwards.
    if (!wellFormed) {
        DeleteGraph(Sound);
        QN::Log("The feedback sound data \"%s\" is damaged.\n", path);
        throw QN::CFileException(QN::CFileException::KindInvalid, path);
    }
}

// Takes ownership; a null rule is ignored. Check is not run here.
void CSoundList::Add(std::unique_ptr<AData> rule) {
    if (rule)
        Sound.push_back(rule.release());
}

// Returns false when the type has no list or a rule answers 0. True means that no rule objected,
// even if all were skipped or `sound` is null and nothing was queued.
bool PlayEventSounds(const CSoundData& soundData, const SFeedbackEvent& event, IFeedbackSound* sound) {
    const auto list = soundData.find(event.EventType);
    if (list == soundData.end() || !list->second)
        return false;
    // Sounds are gathered first and queued only after the loop, so a later 0 can still cancel
    // earlier ones. Answers 5, -1, 7 queue 5 and 7; answers 5, 0 queue nothing.
    std::vector<int32_t> sounds;
    for (QN::IObject* object : list->second->GetRules()) {
        const AData* rule = static_cast<const AData*>(object);
        // This local hides the parameter of the same name inside the loop; the queue pointer is
        // used again only after it.
        const int32_t sound = rule->GetSoundID(event);
        if (sound == 0)
            return false;
        if (sound == -1)
            continue;
        sounds.push_back(sound);
        // Ends the search after a real sound, so rules further down can neither add to it nor
        // cancel it.
        if (rule->StopOnValid)
            break;
    }
    if (sound) {
        for (int32_t id : sounds)
            sound->QueueFeedbackSound(id);
    }
    return true;
}

}  // namespace GGUI::SoundFeedback

// The first four classes are the rules AsData accepts, the remaining six the value sounds
// AsValueSound accepts. CSoundList is not among them, since Read fills an existing list through
// its field table.
QN_REGISTER_CLASS(GGUI::SoundFeedback::CSingleSound);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CParamValueSound);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CParamValueExSound);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CData);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CNormalValue);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CEntityType);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CGoodType);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CTechnologyType);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CUpgradeCategory);
QN_REGISTER_CLASS(GGUI::SoundFeedback::CAbilityType);
