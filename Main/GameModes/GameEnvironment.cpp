/*
 * Builds what a game logic needs around it and takes it down again. The constructor follows the
 * dependencies: the property manager fills the display's init data, and the animation props are
 * then built from the finished display. The display and the ambient sound table are reached
 * through global accessors, so one that is already there is used as it stands. The members hold
 * only what this object made itself, and only that is released.
 */
#include "Main/GameModes/GameEnvironment.h"

#include "Main/Services/DisplayService.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "display/GameDisplay.h"
#include "logic/game/GLGameLogic.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/DisplayServices.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "render/ext/Engine.h"
#include "render/ext/Metrics.h"

#include <vector>

namespace Framework {

namespace {

// Only a QN::CException becomes a null result with a log line; an exception of another type goes
// on to the caller.
GGL::IGLGameLogic* CreateGameLogic(const GGL::SGameLogicInitData& init) {
    try {
        return GGL::CGLGameLogic::Create(init);
    } catch (const QN::CException& e) {
        char message[512] = {};
        e.GetMessage(message, sizeof(message));
        QN::Log("The game logic could not be made: %s\n", message);
        return nullptr;
    }
}

EGL::IEngineLogic* CurrentEngineLogic() {
    return GGL::GetGameLogic();
}

}  // namespace

GGL::CGameLogicFactory GameLogicFactory() {
    GGL::CGameLogicFactory factory{&CreateGameLogic, &CurrentEngineLogic};
    factory.withTypeDatabases = true;
    return factory;
}

CGameEnvironment::CGameEnvironment(IDisplayService* displayService) {
    // The sound object publishes the ambient types it loaded; without one the
    // names are read here, in the same order, so the ids are the same.
    if (EGL::GetIDTable(EGL::EIDTable::AmbientSounds) == nullptr) {
        m_ambientSounds.reset(QN::CIDManagerEx::Create());
        // Published before the names are read, because the field handler enters them in the
        // published table.
        EGL::SetIDTable(EGL::EIDTable::AmbientSounds, m_ambientSounds.get());
    }
    try {
        if (m_ambientSounds)
            LoadAmbientSoundTypes();
        m_props = std::make_unique<GGlue::CGluePropsMgr>();
        m_props->CreateManagers();
        GD::SDisplayInitData display;
        m_props->FillDisplayInitData(display);
        display.engine = QNRw::GetEngine();
        void* camera = displayService ? displayService->GetMainRwCamera() : nullptr;
        // With a display already present, m_display stays null, and that display keeps its camera
        // and is not deleted here.
        if (!GD::GetDisplay()) {
            m_display.reset(GD::CreateDisplay(display));
            if (!m_display)
                QN::ThrowMessageException("The game display could not be made");
            QN::Log("The game display is made.\n");
            GD::GetDisplay()->SetDisplayCamera(static_cast<RwCamera*>(camera));
        }
        // Runs for a display found as well as for one just made, since this object's own property
        // manager needs the props.
        m_props->InitAnimProps(GD::GetDisplay());
        if (camera)
            m_metrics.reset(QNRw::CreateMetrics(static_cast<RwCamera*>(camera)));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the teardown is done here. The
        // members would go by themselves, but the global table pointer would then be left pointing
        // at a deleted table.
        m_metrics.reset();
        m_display.reset();
        m_props.reset();
        WithdrawAmbientSounds();
        throw;
    }
}

CGameEnvironment::~CGameEnvironment() {
    m_metrics.reset();
    // Only a display made here is detached; one that was found keeps its logic.
    if (m_display)
        m_display->AttachGameLogic(nullptr);
    m_display.reset();
    m_props.reset();
    // The table is deleted with the members after this body, so it has to be withdrawn while it
    // still exists.
    WithdrawAmbientSounds();
}

GD::CDDisplay* CGameEnvironment::GetDisplay() const {
    return GD::GetDisplay();
}

void CGameEnvironment::AttachGameLogic(GGL::IGLGameLogic* logic) {
    if (GD::CDDisplay* display = GD::GetDisplay())
        display->AttachGameLogic(logic);
}

void CGameEnvironment::WithdrawAmbientSounds() {
    // A table that someone else has published in the meantime stays in place.
    if (m_ambientSounds && EGL::GetIDTable(EGL::EIDTable::AmbientSounds) == m_ambientSounds.get())
        EGL::SetIDTable(EGL::EIDTable::AmbientSounds, nullptr);
}

void CGameEnvironment::FillGameLogicInitData(GGL::SGameLogicInitData& init) const {
    m_props->FillGameLogicInitData(init);
}

// The n-th "AmbientSound" element's "AmbientSoundType" is type n: the field
// enters each name in the published table as it is read.
void CGameEnvironment::LoadAmbientSoundTypes() {
    struct CAmbientSoundRecord {
        uint32_t type = 0;
    };
    static const QN::CFieldInfo record[] = {
        QN::CFieldInfo::Member("AmbientSoundType", QN_FIELD_OFFSET(CAmbientSoundRecord, type), 4,
                               &EGL::AmbientSoundTypeFieldHandler),
        QN::CFieldInfo::End(),
    };
    // Offset 0 is the vector itself, since the object handed to the reader is the vector; its
    // handler adds one record per element.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Embedded("AmbientSound", 0, sizeof(CAmbientSoundRecord), record,
                                 QN::GetVectorListHandler<CAmbientSoundRecord>()),
        QN::CFieldInfo::End(),
    };
    const char* path = "Data\\Config\\AmbientSounds.xml";
    QN::CFileStreamEx file;
    if (!file.Open(path, QN::OpenMode::ReadExistingSilent))
        return;
    // The records serve only the reading and are dropped at the end; the lasting result is the
    // names entered in the table. A read that breaks off is logged, and the names entered up to
    // then remain.
    std::vector<CAmbientSoundRecord> records;
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->DeserializeStruct(&file, &records, table))
        QN::Log("%s was not read whole\n", path);
}

}  // namespace Framework
