// The camera set-up links the default camera behaviour to the handler and
// gives it the terrain transformer.
#include "Main/Services/AppCamera.h"
#include "NullServices.h"
#include "Main/Services/RenderTools.h"
#include "core/ClassFactory.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/DefCameraBehaviour.h"
#include "render/ext/tools/RwCameraHandler.h"

#include <gtest/gtest.h>

namespace {

TEST(AppCamera, SetupLinksTheDefaultBehaviourToTheHandlerThroughTheTerrain) {
    // The null services stand in for the program, so the set-up runs with their display and no
    // landscape callback.
    Framework::CNullServices nulls;
    GK3VTools::CAppCameraCallbacks callbacks(nulls.Services().display, nullptr);
    ASSERT_NE(GK3VTools::SetupCameraTools(callbacks), nullptr);
    // Creating by class id after the set-up reaches the instance the set-up configured, so the
    // checks below see its links.
    auto* behaviour = QN::CastByClassId<ERwTools::CDefCameraBehaviour>(
        QN::GetClassFactory()->CreateObject(ERwTools::CDefCameraBehaviour::ClassId));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetToolLink().GetBound(), ERwTools::GetCameraHandlerObject());
    EXPECT_NE(dynamic_cast<GK3VTools::CTerrainCoordTransformer*>(behaviour->GetCoordTransformer()), nullptr);
    // A second set-up replaces the transformer it owns.
    ASSERT_NE(GK3VTools::SetupCameraTools(callbacks), nullptr);
    // The same behaviour pointer is read again: the second set-up must leave a live terrain
    // transformer on the existing object.
    EXPECT_NE(dynamic_cast<GK3VTools::CTerrainCoordTransformer*>(behaviour->GetCoordTransformer()), nullptr);

    Framework::CRenderTools renderTools;
    renderTools.PrepareDefaultCameraBehaviour();
    EXPECT_FALSE(behaviour->IsDragging());
    // Shut down while the local callbacks object, which the set-up was given, still exists.
    GK3VTools::ShutdownCameraTools();
}

}  // namespace
