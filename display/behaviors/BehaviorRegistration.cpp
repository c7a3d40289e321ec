// The display behaviours, made by the class ids the types' "Display" parts name.
#include "core/ClassFactory.h"
#include "display/behaviors/AlphaBlendingBehavior.h"
#include "display/behaviors/BuildingBehavior.h"
#include "display/behaviors/CamouflageBehavior.h"
#include "display/behaviors/LimitedAttachmentBannerBehavior.h"
#include "display/behaviors/DisplayBehaviorAnimation.h"
#include "display/behaviors/DisplayBehaviorBuildingAnimation.h"
#include "display/behaviors/DisplayBehaviorMovement.h"
#include "display/behaviors/DisplayBehaviorWaterfallAnimation.h"
#include "display/behaviors/ParticleEffectAttachmentBehavior.h"
#include "display/behaviors/ParticleEffectSwitchBehavior.h"
#include "display/behaviors/UVAnimBehaviors.h"

QN_REGISTER_CLASS(ED::CDisplayBehaviorMovement);
// Registered beside the class derived from it: this one switches animations at once, while
// CDisplayBehaviorAnimation blends out of the previous one.
QN_REGISTER_CLASS(ED::CDisplayBehaviorAnimationNoBlending);
QN_REGISTER_CLASS(ED::CDisplayBehaviorAnimation);
QN_REGISTER_CLASS(ED::CDisplayBehaviorBuildingAnimation);
QN_REGISTER_CLASS(ED::CUVAnimBehavior);
QN_REGISTER_CLASS(ED::CPermanentUVAnimBehavior);
QN_REGISTER_CLASS(ED::CParticleEffectSwitchBehavior);
QN_REGISTER_CLASS(ED::CParticleEffectAttachmentBehavior);
QN_REGISTER_CLASS(ED::CDisplayBehaviorWaterfallAnimation);
// Like the camouflage and building behaviours, this class keeps its id in a static ClassId that
// GetClassIdentifier also returns, so the two cannot differ.
QN_REGISTER_CLASS(GD::CAlphaBlendingBehavior);
QN_REGISTER_CLASS(GD::CLimitedAttachmentBannerBehavior);
// Sets itself up in OnCreate, not Init, since it may replace the model id in the creation record.
QN_REGISTER_CLASS(GD::CCamouflageBehavior);
QN_REGISTER_CLASS(GD::CBuildingBehavior);
