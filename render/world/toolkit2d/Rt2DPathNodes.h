#pragma once

#include "render/world/toolkit2d/Rt2DPath.h"

// The node steps that editing and flattening share; for the toolkit's own files.

// The handle's last sub-path while it is editable, or null.
Rt2DPath* Rt2DPathEditableLast(Rt2DPath* path);
// A node at (x, y) after `previous`: the unit normal of the segment turned to
// its right, and the distance along it.
void Rt2DPathSetPoint(Rt2DPathNode* node, const Rt2DPathNode& previous, uint32_t kind, float x, float y);
// The join at `joint` when `added` follows it: mitred, or (at a sub-path's
// first node) the added segment's normal.
void Rt2DPathJoin(Rt2DPathNode* joint, const Rt2DPathNode& added, bool mitre);
// Appends a point with the join at the node before; null when the editable
// sub-path has no node or cannot grow.
Rt2DPathNode* Rt2DPathAppendPoint(Rt2DPath* sub, uint32_t kind, float x, float y);
// Closes an editable sub-path that has nodes; false when it cannot grow.
bool Rt2DPathCloseSub(Rt2DPath* sub);
