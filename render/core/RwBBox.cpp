/*
 * Builds an axis-aligned box by starting it at one point and widening it by each further one.
 */
#include "render/core/RwBBox.h"

RwBBox* RwBBoxCalculate(RwBBox* box, const RwV3d* points, int32_t count) {
    if (count < 1)
        return box;
    // Starting from a real point keeps the origin out: x values 2 and 5 give 2 to 5, not 0 to 5.
    RwBBoxInitialize(box, &points[0]);
    for (int32_t i = 1; i < count; ++i)
        RwBBoxAddPoint(box, &points[i]);
    return box;
}

void RwBBoxInitialize(RwBBox* box, const RwV3d* point) {
    box->sup = *point;
    box->inf = *point;
}

RwBBox* RwBBoxAddPoint(RwBBox* box, const RwV3d* point) {
    if (point->x < box->inf.x)
        box->inf.x = point->x;
    if (point->x > box->sup.x)
        box->sup.x = point->x;
    if (point->y < box->inf.y)
        box->inf.y = point->y;
    if (point->y > box->sup.y)
        box->sup.y = point->y;
    if (point->z < box->inf.z)
        box->inf.z = point->z;
    if (point->z > box->sup.z)
        box->sup.z = point->z;
    return box;
}
