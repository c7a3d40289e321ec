/*
 * Hands out affine matrices from a free list and does the arithmetic on them. The free list, the
 * multiply routine and the tolerances live in a block of the engine instance, filled by the open
 * callback and emptied by the close callback. Rotations and general transforms go through Combine
 * to RwMatrixMultiply, which tries the identity short cut before it calls the replaceable routine,
 * while scaling and translation edit the rows directly. RwMatrixMultiply and RwMatrixInvert choose
 * their path from the flags alone, so flags must not promise more than the numbers hold.
 */
#include "render/core/RwMatrix.h"

#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr uint32_t MatricesPerBlock = 256;
constexpr uint32_t MatrixListHint = RwHintLifetimeEngine | 0xd;
constexpr uint32_t MatrixHint = RwHintLifetimeObject | 0xd;
constexpr float DefaultTolerance = 0.01f;
constexpr float DegreesToRadians = 0.0174533f;

struct MatrixGlobals {
    RwFreeList* freeList;
    uint32_t identityMask;
    RwMatrixMultiplyFunc multiply;
    RwMatrixTolerance tolerance;
};

// Stays -1 until RwMatrixPluginAttach stores the offset of the module's block; MatrixState is
// meaningful only after that.
int32_t g_matrixOffset = -1;

MatrixGlobals* MatrixState() {
    return static_cast<MatrixGlobals*>(RwEnginePluginBlock(g_matrixOffset));
}

// Fills the module's block inside the instance. A null answer reports failure, and the other
// fields are then left unset.
void* MatrixOpen(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<MatrixGlobals*>(static_cast<char*>(instance) + offset);
    globals->freeList = RwFreeListCreate(sizeof(RwMatrix), MatricesPerBlock, 16, MatrixListHint);
    if (!globals->freeList) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "matrix free list");
        return nullptr;
    }
    globals->identityMask = RwMatrixFlagIdentity;
    globals->multiply = RwMatrixDefaultMultiply;
    globals->tolerance = {DefaultTolerance, DefaultTolerance, DefaultTolerance};
    return instance;
}

void* MatrixClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<MatrixGlobals*>(static_cast<char*>(instance) + offset);
    if (globals->freeList)
        RwFreeListDestroy(globals->freeList);
    // Cleared so that a second close finds no list to destroy.
    globals->freeList = nullptr;
    return instance;
}

// Runs before the callers write anything, which is what leaves the matrix untouched on a bad
// value.
bool ValidCombine(int32_t combine) {
    if (combine >= RwCombineReplace && combine <= RwCombinePostConcat)
        return true;
    RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "Invalid combination type");
    return false;
}

float Dot(const RwV3d& a, const RwV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

RwV3d Cross(const RwV3d& a, const RwV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

RwV3d Scaled(const RwV3d& v, float factor) {
    return {v.x * factor, v.y * factor, v.z * factor};
}

RwV3d Add(const RwV3d& a, const RwV3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// row x b without b's translation.
RwV3d RowTimes(const RwV3d& row, const RwMatrix* b) {
    return {row.x * b->right.x + row.y * b->up.x + row.z * b->at.x,
            row.x * b->right.y + row.y * b->up.y + row.z * b->at.y,
            row.x * b->right.z + row.y * b->up.z + row.z * b->at.z};
}

float Square(float value) {
    return value * value;
}

// Applies `transform` to `matrix` by the combine rule through RwMatrixMultiply.
RwMatrix* Combine(RwMatrix* matrix, const RwMatrix* transform, int32_t combine) {
    // Both operands are copied first, because `transform` may be `matrix` itself and the multiply
    // must not write into its own inputs.
    const RwMatrix t = *transform;
    if (combine == RwCombineReplace) {
        *matrix = t;
        return matrix;
    }
    const RwMatrix current = *matrix;
    // With row vectors the left factor acts first, so pre-combining puts the transform on the
    // left.
    if (combine == RwCombinePreConcat)
        return RwMatrixMultiply(matrix, &t, &current);
    return RwMatrixMultiply(matrix, &current, &t);
}

// Scales `row` to unit length with the table; a zero row stays zero.
RwV3d UnitRow(const RwV3d& row) {
    return Scaled(row, RwTableInvSqrt(Dot(row, row)));
}

bool IsZero(const RwV3d& row) {
    return row.x == 0.0f && row.y == 0.0f && row.z == 0.0f;
}

}  // namespace

RwMatrix* RwMatrixCreate() {
    auto* matrix =
        static_cast<RwMatrix*>(g_rwEngineInstance->freeListAlloc(MatrixState()->freeList, MatrixHint));
    if (!matrix) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "matrix");
        return nullptr;
    }
    // Writes every field, padding included, so nothing of the free list's block shows through.
    return RwMatrixSetIdentity(matrix);
}

RwBool RwMatrixDestroy(RwMatrix* matrix) {
    g_rwEngineInstance->freeListFree(MatrixState()->freeList, matrix);
    return 1;
}

RwMatrix* RwMatrixSetIdentity(RwMatrix* matrix) {
    *matrix = RwMatrix{{1.0f, 0.0f, 0.0f}, RwMatrixFlagsIdentity, {0.0f, 1.0f, 0.0f}, 0,
                       {0.0f, 0.0f, 1.0f}, 0,                     {0.0f, 0.0f, 0.0f}, 0};
    return matrix;
}

void RwMatrixUpdate(RwMatrix* matrix) {
    matrix->flags &= ~RwMatrixFlagsIdentity;
}

// The triple product right . (up x at): 1 for a pure rotation, negative when the axes are
// mirrored, 0 when they are flat.
float RwMatrixDeterminant(const RwMatrix* m) {
    return Dot(m->right, Cross(m->up, m->at));
}

float RwMatrixNormalError(const RwMatrix* m) {
    return Square(Dot(m->right, m->right) - 1.0f) + Square(Dot(m->up, m->up) - 1.0f) +
           Square(Dot(m->at, m->at) - 1.0f);
}

// The rows are not normalised first, so the measure depends on their lengths as well as their
// angles: short rows look more orthogonal than long ones at the same angle.
float RwMatrixOrthogonalError(const RwMatrix* m) {
    return Square(Dot(m->up, m->at)) + Square(Dot(m->at, m->right)) + Square(Dot(m->up, m->right));
}

float RwMatrixIdentityError(const RwMatrix* m) {
    return Square(m->right.x - 1.0f) + Square(m->right.y) + Square(m->right.z) + Square(m->up.x) +
           Square(m->up.y - 1.0f) + Square(m->up.z) + Square(m->at.x) + Square(m->at.y) +
           Square(m->at.z - 1.0f) + Square(m->pos.x) + Square(m->pos.y) + Square(m->pos.z);
}

RwMatrix* RwMatrixOptimize(RwMatrix* matrix, const RwMatrixTolerance* tolerance) {
    const RwMatrixTolerance& limits = tolerance ? *tolerance : MatrixState()->tolerance;
    // Written as "<=" so that a NaN error fails.
    const bool normal = RwMatrixNormalError(matrix) <= limits.normal;
    const bool orthogonal = RwMatrixOrthogonalError(matrix) <= limits.orthogonal;
    // Drops all three claims and earns them again from the numbers; other bits pass through.
    uint32_t flags = matrix->flags & ~RwMatrixFlagsIdentity;
    if (normal)
        flags |= RwMatrixFlagNormal;
    if (orthogonal)
        flags |= RwMatrixFlagOrthogonal;
    if (normal && orthogonal && RwMatrixIdentityError(matrix) <= limits.identity)
        flags |= RwMatrixFlagIdentity;
    matrix->flags = flags;
    return matrix;
}

// Each row of `out` is written while `b` is still being read, so `out` must be a separate matrix.
// Only the position row picks up b's translation, because the axis rows are directions. The flags
// are left to RwMatrixMultiply, and a replacement routine can do the same.
void RwMatrixDefaultMultiply(RwMatrix* out, const RwMatrix* a, const RwMatrix* b) {
    out->right = RowTimes(a->right, b);
    out->up = RowTimes(a->up, b);
    out->at = RowTimes(a->at, b);
    out->pos = Add(RowTimes(a->pos, b), b->pos);
}

RwMatrix* RwMatrixMultiply(RwMatrix* out, const RwMatrix* a, const RwMatrix* b) {
    MatrixGlobals* globals = MatrixState();
    // The short cuts copy the other operand whole, flags included, so multiplying by an identity
    // loses no claim.
    if (a->flags & globals->identityMask) {
        *out = *b;
    } else if (b->flags & globals->identityMask) {
        *out = *a;
    } else {
        globals->multiply(out, a, b);
        // A claim survives only when both factors make it: rotation times rotation stays a
        // rotation. The identity bit cannot appear here, since both factors were just found to
        // lack it.
        out->flags = a->flags & b->flags;
    }
    return out;
}

RwMatrix* RwMatrixInvert(RwMatrix* out, const RwMatrix* in) {
    // Copied so that `out` may be the same matrix as `in`.
    const RwMatrix s = *in;
    if (s.flags & RwMatrixFlagIdentity) {
        *out = s;
        return out;
    }
    // Needs both bits: only unit, mutually orthogonal rows make the transpose the inverse. For
    // right (0,1,0), up (-1,0,0), at (0,0,1) and pos (5,0,0) the result has right (0,-1,0) and pos
    // (0,5,0), which takes the point (5,0,0) back to the origin.
    if ((s.flags & RwMatrixFlagRotation) == RwMatrixFlagRotation) {
        out->right = {s.right.x, s.up.x, s.at.x};
        out->up = {s.right.y, s.up.y, s.at.y};
        out->at = {s.right.z, s.up.z, s.at.z};
        out->pos = {-Dot(s.pos, s.right), -Dot(s.pos, s.up), -Dot(s.pos, s.at)};
        out->flags = RwMatrixFlagRotation;
        return out;
    }
    // The transposed cofactors: each column of the inverse is a cross product of two rows.
    const RwV3d c0 = Cross(s.up, s.at);
    const RwV3d c1 = Cross(s.at, s.right);
    const RwV3d c2 = Cross(s.right, s.up);
    const float determinant = Dot(s.right, c0);
    // A singular matrix has no inverse; the factor 1 avoids dividing by zero and leaves the
    // unscaled cofactors in `out`.
    const float factor = determinant != 0.0f ? 1.0f / determinant : 1.0f;
    out->right = Scaled({c0.x, c1.x, c2.x}, factor);
    out->up = Scaled({c0.y, c1.y, c2.y}, factor);
    out->at = Scaled({c0.z, c1.z, c2.z}, factor);
    // Must follow the three row writes, because it sends the old position through the new axes.
    // RowTimes ignores out's translation, which is not set yet.
    const RwV3d moved = RowTimes(s.pos, out);
    out->pos = {-moved.x, -moved.y, -moved.z};
    // Nothing is claimed about the general result; RwMatrixOptimize can find the flags again.
    out->flags = 0;
    return out;
}

// Normalises the rows, keeps the two that are closest to perpendicular and rebuilds the third from
// them. All of `in` that matters is read before `out` is written, so the two may be the same
// matrix.
RwMatrix* RwMatrixOrthoNormalize(RwMatrix* out, const RwMatrix* in) {
    const RwV3d right = UnitRow(in->right);
    const RwV3d up = UnitRow(in->up);
    const RwV3d at = UnitRow(in->at);
    const RwV3d pos = in->pos;
    // Indices of the kept pair (x, y) among the rows; the third is rebuilt.
    RwV3d rows[3] = {right, up, at};
    // The pairs are (0,1), (1,2) or (2,0), in cyclic order, so that x cross y gives the third row
    // with the right sign. This default also serves when only `at` is zero.
    int kept[2] = {0, 1};
    if (IsZero(right)) {
        kept[0] = 1, kept[1] = 2;
    } else if (IsZero(up)) {
        kept[0] = 2, kept[1] = 0;
    } else if (!IsZero(at)) {
        const float atUp = std::fabs(Dot(at, up));
        const float atRight = std::fabs(Dot(at, right));
        const float upRight = std::fabs(Dot(up, right));
        // The smallest absolute dot product marks the best pair. With atRight 0.1, atUp 0.3 and
        // upRight 0.5 the pair is (2,0), and `up` is rebuilt. When upRight ties for the smallest,
        // right and up are kept.
        if (atRight <= atUp && atRight < upRight)
            kept[0] = 2, kept[1] = 0;
        else if (atRight > atUp && atUp < upRight)
            kept[0] = 1, kept[1] = 2;
    }
    const int rebuilt = 3 - kept[0] - kept[1];
    // References into `rows`, so the results land in their own slots whichever pair was chosen.
    const RwV3d& x = rows[kept[0]];
    RwV3d& y = rows[kept[1]];
    RwV3d& z = rows[rebuilt];
    z = UnitRow(Cross(x, y));
    // The first kept row keeps its direction; only the second is turned to be square to it. As z
    // comes from a cross product, a mirrored input ends up right-handed.
    y = UnitRow(Cross(z, x));
    out->right = rows[0];
    out->up = rows[1];
    out->at = rows[2];
    out->pos = pos;
    // The identity bit goes even if the rows are exact unit axes, since `pos` may hold a
    // translation.
    out->flags = (out->flags & ~RwMatrixFlagIdentity) | RwMatrixFlagRotation;
    return out;
}

// Builds the rotation in a temporary and combines it. A diagonal term 1 - (1 - x*x) * c1 equals
// cos + x*x * (1 - cos). For axis (0,0,1) at 90 degrees, c1 = 1 and s = 1 give right (0,1,0) and
// up (-1,0,0), so +x turns to +y.
RwMatrix* RwMatrixRotateByCosineSine(RwMatrix* matrix, const RwV3d* axis, float c1, float s, int32_t combine) {
    if (!ValidCombine(combine))
        return nullptr;
    const float x = axis->x, y = axis->y, z = axis->z;
    RwMatrix r;
    r.right = {1.0f - (1.0f - x * x) * c1, x * y * c1 + z * s, z * x * c1 - y * s};
    r.up = {x * y * c1 - z * s, 1.0f - (1.0f - y * y) * c1, y * z * c1 + x * s};
    r.at = {z * x * c1 + y * s, y * z * c1 - x * s, 1.0f - (1.0f - z * z) * c1};
    r.pos = {0.0f, 0.0f, 0.0f};
    // True only for a unit axis, which is why RwMatrixRotate normalises its axis before coming
    // here.
    r.flags = RwMatrixFlagRotation;
    r.pad1 = r.pad2 = r.pad3 = 0;
    return Combine(matrix, &r, combine);
}

RwMatrix* RwMatrixRotate(RwMatrix* matrix, const RwV3d* axis, float degrees, int32_t combine) {
    const float radians = degrees * DegreesToRadians;
    const RwV3d unit = UnitRow(*axis);
    const float sine = float(std::sin(double(radians)));
    const float cosine = float(std::cos(double(radians)));
    return RwMatrixRotateByCosineSine(matrix, &unit, 1.0f - cosine, sine, combine);
}

RwMatrix* RwMatrixScale(RwMatrix* m, const RwV3d* s, int32_t combine) {
    if (!ValidCombine(combine))
        return nullptr;
    if (combine == RwCombineReplace) {
        m->right = {s->x, 0.0f, 0.0f};
        m->up = {0.0f, s->y, 0.0f};
        m->at = {0.0f, 0.0f, s->z};
        m->pos = {0.0f, 0.0f, 0.0f};
    } else if (combine == RwCombinePreConcat) {
        // Scaling first only stretches the axis rows; the position stays.
        m->right = Scaled(m->right, s->x);
        m->up = Scaled(m->up, s->y);
        m->at = Scaled(m->at, s->z);
    } else {
        // Scaling last acts on each column, position included: pos (1,2,3) scaled by 2 becomes
        // (2,4,6).
        for (RwV3d* row : {&m->right, &m->up, &m->at, &m->pos})
            *row = {row->x * s->x, row->y * s->y, row->z * s->z};
    }
    // Scaled rows need not have unit length or stay square to each other, so all claims go, even
    // for a factor of 1.
    m->flags &= ~RwMatrixFlagsIdentity;
    return m;
}

RwMatrix* RwMatrixTranslate(RwMatrix* m, const RwV3d* t, int32_t combine) {
    if (!ValidCombine(combine))
        return nullptr;
    if (combine == RwCombineReplace) {
        // Saved because RwMatrixSetIdentity overwrites the word; the old extra bits are put back
        // below.
        const uint32_t flags = m->flags;
        RwMatrixSetIdentity(m);
        m->pos = *t;
        m->flags = (flags | RwMatrixFlagRotation) & ~RwMatrixFlagIdentity;
        return m;
    }
    // Translating first sends the offset through the axes. With right (0,1,0) and offset (1,0,0),
    // pre-combining moves pos by (0,1,0), post-combining by (1,0,0).
    if (combine == RwCombinePreConcat)
        m->pos = Add(m->pos, Add(Add(Scaled(m->right, t->x), Scaled(m->up, t->y)), Scaled(m->at, t->z)));
    else
        m->pos = Add(m->pos, *t);
    // The axis rows did not change, so their two flags still hold.
    m->flags &= ~RwMatrixFlagIdentity;
    return m;
}

RwMatrix* RwMatrixTransform(RwMatrix* matrix, const RwMatrix* transform, int32_t combine) {
    if (!ValidCombine(combine))
        return nullptr;
    return Combine(matrix, transform, combine);
}

RwBool RwMatrixSetMultiplyRoutine(RwMatrixMultiplyFunc routine) {
    // The routine is called only for products without an identity factor.
    MatrixState()->multiply = routine ? routine : RwMatrixDefaultMultiply;
    return 1;
}

RwMatrixMultiplyFunc RwMatrixGetMultiplyRoutine() {
    return MatrixState()->multiply;
}

bool RwMatrixPluginAttach() {
    g_matrixOffset = RwEngineRegisterPlugin(sizeof(MatrixGlobals), RwPluginIdMatrices, MatrixOpen, MatrixClose);
    return g_matrixOffset >= 0;
}
