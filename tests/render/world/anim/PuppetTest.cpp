/*
 * Plays the puppet's wave through the animation engine and compares each bone matrix with one
 * computed separately in double precision. The reference keys come from the source nodes or, for
 * the compressed form, from the animation's own packed keys. Reference finds each bone's local
 * matrix with Local and joins it to its parent's with Multiply, using the parent numbers of the
 * bone table, whereas the engine's hierarchy is built from flags and ids. A last test writes a
 * clump with the hierarchy to a stream and checks what is read back.
 */
#include "AnimEngine.h"
#include "Puppet.h"

#include "../ModelBytes.h"

#include "render/core/RwFrame.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"
#include "render/world/objects/RpClump.h"

#include <cmath>
#include <vector>

namespace {

// A plain reference: every bone's world matrix at time t from its own keys,
// computed in double from the keys as the animation holds them.
struct Pose {
    double m[12][4][3];  // right, up, at, pos
};

// One key in the reference's own layout, so that standard and compressed keys go through the same
// arithmetic.
struct RefKey {
    float time;
    double q[4];  // x, y, z, w
    double t[3];
};

// Expects a unit quaternion and writes the matrix for row vectors, the transpose of the column
// form. A quarter turn about z, q = (0, 0, 0.7071, 0.7071), gives the right row (0, 1, 0).
void QuatToRows(const double q[4], const double t[3], double out[4][3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double rows[4][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                               {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                               {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)},
                               {t[0], t[1], t[2]}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = rows[r][c];
}

// out = local x parent (row vectors).
void Multiply(const double local[4][3], const double parent[4][3], double out[4][3]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = local[r][0] * parent[0][c] + local[r][1] * parent[1][c] + local[r][2] * parent[2][c] +
                        (r == 3 ? parent[3][c] : 0.0);
}

// Needs at least two keys. The search stops at the last pair, so b exists even at the end of the
// animation, where u becomes 1. With keys at 0, 0.5, 1, 1.5 and 2, time 0.75 gives k = 1 and u =
// 0.5.
void Local(const std::vector<RefKey>& keys, float time, double out[4][3]) {
    size_t k = 0;
    while (k + 2 < keys.size() && keys[k + 1].time <= time)
        ++k;
    const RefKey& a = keys[k];
    const RefKey& b = keys[k + 1];
    const double u = (double(time) - a.time) / (double(b.time) - a.time);
    double q2[4] = {b.q[0], b.q[1], b.q[2], b.q[3]};
    double c = a.q[0] * q2[0] + a.q[1] * q2[1] + a.q[2] * q2[2] + a.q[3] * q2[3];
    // q and -q are the same rotation; turning the sign takes the shorter way round.
    if (c < 0) {
        c = -c;
        for (double& v : q2)
            v = -v;
    }
    double w1 = 1 - u, w2 = u;
    // Equal keys have c = 1 and theta = 0, which would divide zero by zero, so near-equal ones
    // keep the linear weights. From no turn to 120 degrees c is 0.5 and theta 60 degrees; halfway
    // both weights are sin 30 / sin 60 = 0.577.
    if (c < 0.999) {
        const double theta = std::acos(c);
        w1 = std::sin((1 - u) * theta) / std::sin(theta);
        w2 = std::sin(u * theta) / std::sin(theta);
    }
    double q[4], t[3];
    for (int i = 0; i < 4; ++i)
        q[i] = w1 * a.q[i] + w2 * q2[i];
    for (int i = 0; i < 3; ++i)
        t[i] = a.t[i] + (b.t[i] - a.t[i]) * u;
    QuatToRows(q, t, out);
}

// Runs in bone order, so the parent's matrix is finished before a child multiplies by it. The
// root's local matrix is already its final one.
Pose Reference(const std::vector<std::vector<RefKey>>& keys, float time) {
    Pose pose{};
    for (int i = 0; i < Puppet::NumBones; ++i) {
        double local[4][3];
        Local(keys[size_t(i)], time, local);
        const int parent = Puppet::Bones()[i].parent;
        if (parent < 0)
            std::copy(&local[0][0], &local[0][0] + 12, &pose.m[i][0][0]);
        else
            Multiply(local, pose.m[parent], pose.m[i]);
    }
    return pose;
}

// Reorders each quaternion to x, y, z and then the real part, as QuatToRows and Local expect.
std::vector<std::vector<RefKey>> StdReferenceKeys(const RpHAnimSourceNodes& nodes) {
    std::vector<std::vector<RefKey>> keys(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n)
        for (const RpHAnimSourceKey& k : nodes[n])
            keys[n].push_back({k.time, {k.q.imag.x, k.q.imag.y, k.q.imag.z, k.q.real}, {k.t.x, k.t.y, k.t.z}});
    return keys;
}

// The compressed keys as the animation holds them, unpacked, scaled and offset.
std::vector<std::vector<RefKey>> CompressedReferenceKeys(const RtAnimAnimation* animation) {
    const auto* custom = static_cast<const RtCompressedKeyFrameCustomData*>(animation->customData);
    std::vector<std::vector<RefKey>> keys(Puppet::NumBones);
    const auto* frames = static_cast<const RtCompressedKeyFrame*>(animation->pFrames);
    // Keys of a node follow each other in time; collect by node through the
    // layout: first and second keys by position, later keys by their previous key.
    std::vector<const RtCompressedKeyFrame*> last(Puppet::NumBones);
    for (int i = 0; i < animation->numFrames; ++i) {
        // The first 24 entries are a first and then a second key for each of the 12 bones, so
        // entry 13 is bone 1's second key. A later entry belongs to the node whose latest key it
        // names as its previous one.
        int node = i < 2 * Puppet::NumBones ? i % Puppet::NumBones : -1;
        for (int n = 0; node < 0 && n < Puppet::NumBones; ++n)
            if (frames[i].prevFrame == last[size_t(n)])
                node = n;
        // Must be updated for each key, or the node's next key would find no match.
        last[size_t(node)] = &frames[i];
        const RtCompressedKeyFrame& k = frames[i];
        auto u = RtCompressedKeyUnpackFloat;
        // Only the translation is scaled and offset; the quaternion parts are used as unpacked.
        keys[size_t(node)].push_back({k.time,
                                      {u(k.qx), u(k.qy), u(k.qz), u(k.qw)},
                                      {double(u(k.tx)) * custom->scalar.x + custom->offset.x,
                                       double(u(k.ty)) * custom->scalar.y + custom->offset.y,
                                       double(u(k.tz)) * custom->scalar.z + custom->offset.z}});
    }
    return keys;
}

class PuppetPlay : public AnimTest::AnimEngine {
protected:
    // Plays two cycles in steps of 1/30 s and compares every bone's matrix.
    void PlayAndCompare(RtAnimAnimation* animation, const std::vector<std::vector<RefKey>>& reference) {
        std::vector<RwFrame*> frames = Puppet::MakeFrames();
        RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(frames[0]);
        ASSERT_NE(hierarchy, nullptr);
        // Links the hierarchy's nodes to the frames by id, which the update needs to hand the
        // local matrices to them.
        RpHAnimHierarchyAttach(hierarchy);
        ASSERT_EQ(RtAnimAnimationGetNumNodes(animation), Puppet::NumBones);
        ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(hierarchy->currentAnim, animation));
        int ends = 0;
        // Returning the interpolator keeps the callback installed, so a second wrap would be
        // counted too.
        hierarchy->currentAnim->pAnimLoopCallBack = [](RtAnimInterpolator* i, void* data) {
            ++*static_cast<int*>(data);
            return i;
        };
        hierarchy->currentAnim->pAnimLoopCallBackData = &ends;
        // Step 0 compares the starting pose before any time has passed; 120 steps of 1/30 s then
        // make 4 s.
        for (int step = 0; step <= 120; ++step) {
            if (step > 0)
                RtAnimInterpolatorAddAnimTime(hierarchy->currentAnim, 1.0f / 30.0f);
            ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(hierarchy));
            // Takes the time from the interpolator rather than from the step number, so rounding
            // in the summed steps and the wrap affect both sides alike.
            const Pose pose = Reference(reference, hierarchy->currentAnim->currentTime);
            for (int b = 0; b < Puppet::NumBones; ++b) {
                const RwMatrix& m = hierarchy->pMatrixArray[b];
                const RwV3d* rows[4] = {&m.right, &m.up, &m.at, &m.pos};
                for (int r = 0; r < 4; ++r) {
                    ASSERT_NEAR(rows[r]->x, pose.m[b][r][0], 1e-5) << "step " << step << " bone " << b;
                    ASSERT_NEAR(rows[r]->y, pose.m[b][r][1], 1e-5) << "step " << step << " bone " << b;
                    ASSERT_NEAR(rows[r]->z, pose.m[b][r][2], 1e-5) << "step " << step << " bone " << b;
                }
            }
        }
        // The second cycle finishes with the last step without going beyond the duration, so only
        // the first end has been passed.
        EXPECT_EQ(ends, 1);
        // The frames got the local matrices: the hand's world matrix follows the hierarchy's.
        RwFrameSyncDirty();
        EXPECT_NEAR(RwFrameGetWorldMatrix(frames[7])->pos.x, hierarchy->pMatrixArray[7].pos.x, 1e-5);
        RwFrameDestroyHierarchy(frames[0]);
    }
};

TEST_F(PuppetPlay, TheWaveMatchesThePlainReferenceThroughACycle) {
    RtAnimAnimation* animation = RpHAnimBuildStdAnimation(Puppet::WaveKeys(), Puppet::WaveDuration);
    ASSERT_NE(animation, nullptr);
    PlayAndCompare(animation, StdReferenceKeys(Puppet::WaveKeys()));
    RtAnimAnimationDestroy(animation);
}

TEST_F(PuppetPlay, TheCompressedWaveMatchesItsOwnKeys) {
    RtAnimAnimation* animation = RpHAnimBuildCompressedAnimation(Puppet::WaveKeys(), Puppet::WaveDuration);
    ASSERT_NE(animation, nullptr);
    PlayAndCompare(animation, CompressedReferenceKeys(animation));
    RtAnimAnimationDestroy(animation);
}

TEST_F(PuppetPlay, TheHierarchyTravelsWithTheModel) {
    std::vector<RwFrame*> frames = Puppet::MakeFrames();
    RpClump* clump = RpClumpCreate();
    RpClumpSetFrame(clump, frames[0]);
    const std::string bytes =
        WorldTest::Written([clump](RwStream* stream) { return RpClumpStreamWrite(clump, stream) != nullptr; });
    // The first model is gone before the bytes are read, so what follows can rest only on what the
    // stream held.
    RpClumpDestroy(clump);
    RpClump* back = WorldTest::ReadClump(bytes);
    ASSERT_NE(back, nullptr);
    RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(RpClumpGetFrame(back));
    ASSERT_NE(hierarchy, nullptr);
    ASSERT_EQ(hierarchy->numNodes, Puppet::NumBones);
    // The frame pointers checked below are filled in by attaching, which matches node ids with the
    // ids read back on the frames.
    RpHAnimHierarchyAttach(hierarchy);
    for (int i = 0; i < Puppet::NumBones; ++i) {
        EXPECT_EQ(hierarchy->pNodeInfo[i].nodeID, Puppet::Bones()[i].id);
        EXPECT_EQ(hierarchy->pNodeInfo[i].flags, Puppet::Bones()[i].flags);
        ASSERT_NE(hierarchy->pNodeInfo[i].pFrame, nullptr);
        EXPECT_EQ(RpHAnimFrameGetID(hierarchy->pNodeInfo[i].pFrame), Puppet::Bones()[i].id);
    }
    EXPECT_EQ(hierarchy->flags, rpHANIMHIERARCHYUPDATEMODELLINGMATRICES);
    RpClumpDestroy(back);
}

}  // namespace
