/*
 * Maps the fields of the snow and rain effects onto their members, and registers both classes with
 * the class factory. Each table takes the rows of CEffectProps first and then lists its own
 * numbers; rain also embeds a small colour table twice, for the two ends of a line. The two
 * effects use similar names with different types and sign conventions, so rows can't be copied
 * from one to the other unchecked.
 */
#include "display/props/WeatherEffectProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

QN_REGISTER_CLASS(GD::CEffectSnowProps);
QN_REGISTER_CLASS(GD::CDisplayEffectRainProps);

namespace GD {

namespace {

// Describes a colour as a plain struct without a class of its own. Its offsets count from the
// start of SRainColor, so the same table serves both the head and the tail colour: "Blue" is byte
// 2 of whichever colour the embedding row points at.
const QN::CFieldInfo* RainColorTable() {
    using QN::CFieldInfo;
    // The channels are single bytes, hence size 1 and the unsigned char handler; a four-byte write
    // to one channel would spill over its neighbours.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Red", QN_FIELD_OFFSET(SRainColor, red), 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("Green", QN_FIELD_OFFSET(SRainColor, green), 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("Blue", QN_FIELD_OFFSET(SRainColor, blue), 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("Alpha", QN_FIELD_OFFSET(SRainColor, alpha), 1, &QN::UCharFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

const QN::CFieldInfo* CEffectSnowProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CEffectSnowProps;
    // The first three rows are whole numbers and the rest floats. The z speeds are signed, so with
    // the defaults the "Min" of -200 is the slower fall and numerically the larger value. From the
    // default top of 250 to the bottom of -2000 a flake falls 2250 units, which takes 11.25
    // seconds at -200 and 7.5 seconds at -300.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(ED::CEffectProps), ED::CEffectProps::GetFieldTable()),
        CFieldInfo::Member("MaxParticlesNum", QN_FIELD_OFFSET(P, maxParticles), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("NewParticlesPerSecond", QN_FIELD_OFFSET(P, newParticlesPerSecond), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("DeletedParticlesPerSecond", QN_FIELD_OFFSET(P, deletedParticlesPerSecond), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("ParticleSize", QN_FIELD_OFFSET(P, particleSize), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ParticleZSpeedMin", QN_FIELD_OFFSET(P, zSpeedMin), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ParticleZSpeedMax", QN_FIELD_OFFSET(P, zSpeedMax), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CylinderRadius", QN_FIELD_OFFSET(P, cylinderRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CylinderZMin", QN_FIELD_OFFSET(P, cylinderZMin), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CylinderZMax", QN_FIELD_OFFSET(P, cylinderZMax), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("FlowSimulationDeltaTime", QN_FIELD_OFFSET(P, flowDeltaTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("FlowSimulationTimeScale", QN_FIELD_OFFSET(P, flowTimeScale), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WindSpeedScale", QN_FIELD_OFFSET(P, windSpeedScale), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WindViscosity", QN_FIELD_OFFSET(P, windViscosity), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("AppliedForceMin", QN_FIELD_OFFSET(P, forceMin), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("AppliedForceMax", QN_FIELD_OFFSET(P, forceMax), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ForceTimeMin", QN_FIELD_OFFSET(P, forceTimeMin), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ForceTimeMax", QN_FIELD_OFFSET(P, forceTimeMax), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CDisplayEffectRainProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CDisplayEffectRainProps;
    // Unlike the snow's row of the same name, "NewParticlesPerSecond" is a float here, and the
    // limit is spelled "MaxParticlesNumber". "CylinderHeightDown" is a positive distance below the
    // centre, where the snow uses a signed z. With the defaults a line crosses 30 + 570 = 600
    // units at 4000 per second, or 0.15 seconds, so 200 new lines a second keep about 30 in the
    // air, far below the limit of 3000.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(ED::CEffectProps), ED::CEffectProps::GetFieldTable()),
        CFieldInfo::Member("MaxParticlesNumber", QN_FIELD_OFFSET(P, maxParticles), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("NewParticlesPerSecond", QN_FIELD_OFFSET(P, newParticlesPerSecond), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("MinLength", QN_FIELD_OFFSET(P, minLength), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MaxLength", QN_FIELD_OFFSET(P, maxLength), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("HeadColor", QN_FIELD_OFFSET(P, headColor), sizeof(SRainColor), RainColorTable()),
        CFieldInfo::Embedded("TailColor", QN_FIELD_OFFSET(P, tailColor), sizeof(SRainColor), RainColorTable()),
        CFieldInfo::Member("CylinderRadius", QN_FIELD_OFFSET(P, cylinderRadius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CylinderHeightUp", QN_FIELD_OFFSET(P, cylinderHeightUp), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CylinderHeightDown", QN_FIELD_OFFSET(P, cylinderHeightDown), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("FallSpeed", QN_FIELD_OFFSET(P, fallSpeed), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DirectionRandomRatio", QN_FIELD_OFFSET(P, directionRandomRatio), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GD
