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
bool Fill(CProjectWidget& project, const char* path) {
    QN::CFileStreamEx file;
    try {
        if (!file.Open(path, QN::OpenMode::ReadExistingSilent)) {
            QN::Log("The screen project \"%s\" is missing.\n", path);
            return false;
        }
    } catch (const QN::CFileException&) {
        QN::Log("The screen project \"%s\" cannot be opened.\n", path);
        return false;
    }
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

}  // namespace

std::unique_ptr<CProjectWidget> ReadProject(const char* path) {
    auto project = std::make_unique<CProjectWidget>();
    if (!path || !Fill(*project, path))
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
