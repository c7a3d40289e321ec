/*
 * Sets up the data an engine test needs without a game installation, and provides helpers for XML
 * and log text. The constructor mounts the test data folder, fills the id tables, publishes them
 * globally and then reads the props of each entity type, in that order because each step uses the
 * one before. The destructor withdraws what was published, so one test's data does not reach the
 * next. The XML helpers pass objects through a memory stream, and the log capture reads back a
 * file it has closed.
 */
#include "EngineDataSupport.h"

#include "core/FileSystemMgr.h"
#include "core/IDListReader.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/StreamOpenMode.h"
#include "core/XmlSerializer.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace EngineTest {

namespace {

QN::TReleasePtr<QN::CIDManagerEx> MakeTable(std::initializer_list<const char*> names) {
    QN::TReleasePtr<QN::CIDManagerEx> table(QN::CIDManagerEx::Create());
    for (const char* name : names)
        table->AddID(name, 0);
    return table;
}

}  // namespace

CEngineTestData::CEngineTestData()
    : m_taskLists(QN::CIDManagerEx::Create()),
      m_entityTypes(QN::CIDManagerEx::Create()),
      m_categories(MakeTable({"Military", "Serf", "Hero", "Worker", "Thief"})),
      m_effectTypes(MakeTable({"FX_Smoke", "FX_Fire"})),
      m_models(MakeTable({"PU_Serf", "PB_Tower1", "PB_Tower1_Damaged", "XS_Ambient"})),
      m_animations(MakeTable({"PU_Worker_Walk", "PU_Worker_Work"})),
      m_sounds(QN::CIDManagerEx::Create()) {
    // The manager must exist and the folder must be mounted before the "Data\..." paths below can
    // be opened.
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->AddDirectory((QNTest::TestDataDir() / "logic" / "engine").string().c_str(), false, {});
    EXPECT_TRUE(QN::LoadIDsFromXmlFile(m_taskLists.get(), "Data\\Config\\TLList.xml", "TaskList"));
    EXPECT_TRUE(QN::LoadIDsFromXmlFile(m_entityTypes.get(), "Data\\Config\\Entities.xml", "Entity"));
    // The tables are published as plain pointers and stay owned by the members. This comes before
    // the props are read, because fields that hold names look up their ids in these tables.
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists.get());
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_entityTypes.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, m_effectTypes.get());
    EGL::SetIDTable(EGL::EIDTable::Models, m_models.get());
    EGL::SetIDTable(EGL::EIDTable::Animations, m_animations.get());
    EGL::SetIDTable(EGL::EIDTable::Sounds, m_sounds.get());

    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_entityTypes.get(), m_categories.get());
    // Id 0 stands for no type, so the loop starts at 1. The type's name picks its file, so each
    // entry of the entity list needs a file of the same name.
    for (uint32_t type = 1; type < m_entityTypes->GetCount(); ++type) {
        const std::string path = std::string("Data\\Config\\Entities\\") + m_entityTypes->GetNameByID(type) + ".xml";
        std::unique_ptr<QN::IStream> stream = files->OpenFile(path.c_str(), QN::OpenMode::ReadExisting);
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
        // A failed read is reported with its path and the loop goes on, so one run names every bad
        // file.
        EXPECT_TRUE(serializer->Deserialize(stream.get(), props.get())) << path;
        m_props->SetProps(type, std::move(props));
    }
    // Comes after the loop so that the props of every type are in place.
    m_props->ComputeBoundingBoxes();
}

CEngineTestData::~CEngineTestData() {
    // Runs before the members are destroyed, so no global entry is left pointing at a freed table.
    for (int table = 0; table < static_cast<int>(EGL::EIDTable::Count); ++table)
        EGL::SetIDTable(static_cast<EGL::EIDTable>(table), nullptr);
    QN::CFileSystemMgr::DestroyInstance();
}

EGL::CGLEGameLogicParams CEngineTestData::Params() {
    EGL::CGLEGameLogicParams params;
    // Only a plain pointer is passed on; this object keeps the props and must outlive a world made
    // from these parameters.
    params.entitiesProps = m_props.get();
    return params;
}

bool ReadXml(const std::string& xml, QN::IObject& object) {
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // Writing leaves the position at the end of the text, so without this the reader would find
    // nothing.
    stream.SetPosition(0);
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    return serializer->Deserialize(&stream, &object);
}

std::string WriteXml(QN::IObject& object) {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    serializer->Serialize(&stream, &object);
    // The length comes from the stream, since the buffer is not known to end in a zero.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

CLogCapture::CLogCapture() {
    QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
}

CLogCapture::~CLogCapture() {
    // Text may have closed the log already, and it must not be closed twice.
    if (!m_closed)
        QN::CloseLogFile();
}

std::string CLogCapture::Text() {
    // Closing writes out what is still buffered, so the file is complete when it is read. Nothing
    // is captured after the first call; later calls read the same file again.
    if (!m_closed) {
        QN::CloseLogFile();
        m_closed = true;
    }
    std::ifstream file(m_dir.Path() / "test.log", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace EngineTest
