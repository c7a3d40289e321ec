#include "gui/engine/ProjectReader.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "gui/engine/ProjectWidget.h"

#include <new>

namespace EGUIX {

namespace {

// Fills the project from the file; false (logged) when it cannot be read whole.
bool Fill(CProjectWidget& project, QN::IStream& file, const char* path) {
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    try {
        if (reader->Deserialize(&file, &project))
            return true;
        // The XML reader has logged the file and the line.
        QN::Log("The screen project \"%s\" is malformed.\n", path);
    } catch (const QN::CException&) {
        QN::Log("The screen project \"%s\" could not be read.\n", path);
    } catch (const std::bad_alloc&) {
        QN::Log("The screen project \"%s\" is too large.\n", path);
    }
    return false;
}

// Every root covers the project, which covers the screen; the file's order stays.
void FitRoots(CProjectWidget& project) {
    project.SetRectangle(CProjectWidget::FullScreen);
    for (CBaseWidget* root : project.GetChildren())
        root->SetRectangle(project.GetRectangle());
}

// The opened file; false (logged) when there is none.
bool Open(QN::CFileStreamEx& file, const char* path) {
    try {
        if (file.Open(path, QN::OpenMode::ReadExistingSilent))
            return true;
        QN::Log("The screen project \"%s\" is missing.\n", path);
    } catch (const QN::CFileException&) {
        QN::Log("The screen project \"%s\" cannot be opened.\n", path);
    }
    return false;
}

}  // namespace

std::unique_ptr<CProjectWidget> ReadProject(const char* path) {
    QN::CFileStreamEx file;
    if (!path || !Open(file, path))
        return nullptr;
    return ReadProject(file, path);
}

std::unique_ptr<CProjectWidget> ReadProject(QN::IStream& file, const char* name) {
    auto project = std::make_unique<CProjectWidget>();
    if (!Fill(*project, file, name ? name : ""))
        return nullptr;
    project->AdoptChildren();
    FitRoots(*project);
    project->RegisterInManager();
    const uint32_t named = project->GetCurrentRootWidgetID();
    if (!(named && project->SetCurrentRootWidget(named)) && !project->GetChildren().empty())
        project->SetCurrentRootWidget(project->GetChildren().front()->GetID());
    return project;
}

}  // namespace EGUIX
