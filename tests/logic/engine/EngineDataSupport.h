#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace EngineTest {

// The engine's data from tests/data/logic/engine: the data folder mounted in
// a file-system manager, the id tables (task lists from "TLList.xml", entity
// types from "Entities.xml", categories, models, animations and an empty sound
// table) published for the field types, and the entity type props read from
// "Data\Config\Entities\<name>.xml". Everything is unpublished at the end.
class CEngineTestData {
public:
    CEngineTestData();
    ~CEngineTestData();
    CEngineTestData(const CEngineTestData&) = delete;
    CEngineTestData& operator=(const CEngineTestData&) = delete;

    // World parameters with the entity type props.
    EGL::CGLEGameLogicParams Params();

    QN::IIDManager& TaskLists() { return *m_taskLists; }
    QN::IIDManager& EntityTypes() { return *m_entityTypes; }
    QN::IIDManager& Categories() { return *m_categories; }
    QN::IIDManager& EffectTypes() { return *m_effectTypes; }
    EGL::CGLEEntitiesProps& Props() { return *m_props; }

private:
    using IDTable = QN::TReleasePtr<QN::CIDManagerEx>;

    IDTable m_taskLists;
    IDTable m_entityTypes;
    IDTable m_categories;
    IDTable m_effectTypes;
    IDTable m_models;
    IDTable m_animations;
    IDTable m_sounds;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
};

// Reads an object of the XML object format from a text; false when the read fails.
bool ReadXml(const std::string& xml, QN::IObject& object);
// The object written in the XML object format.
std::string WriteXml(QN::IObject& object);

// The log written while it lives, into a temporary folder.
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    // Closes the log and answers what was written.
    std::string Text();

private:
    QNTest::TempDir m_dir;
    bool m_closed = false;
};

}  // namespace EngineTest
