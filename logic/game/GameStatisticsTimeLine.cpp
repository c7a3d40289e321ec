#include "logic/game/GameStatisticsTimeLine.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"

#include <cmath>

namespace GGL {

uint32_t ToSample(float value) {
    if (!(value > 0.0f))  // negative, zero and NaN
        return 0;
    if (value >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

const QN::CFieldInfo* STimeLine::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Amounts", QN_FIELD_OFFSET(STimeLine, amounts), 4, &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(STimeLine, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("LastGatherTurn", QN_FIELD_OFFSET(STimeLine, lastGatherTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
