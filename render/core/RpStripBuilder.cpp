/*
 * Turns triangles into strips and joins strips into one. StripGraph links triangles that share an
 * edge in opposite directions and keeps the unused ones in buckets by their number of free
 * neighbours. Build repeatedly starts at a triangle from the lowest filled bucket, StripFrom grows
 * a strip from it forwards and then backwards through Extend, and MarkUsed updates the buckets
 * after each triangle taken. RpStripJoin then chains the strips with repeated vertices, whose
 * zero-area triangles draw nothing.
 */
#include "render/core/RpStripBuilder.h"

#include <cstddef>
#include <unordered_map>

namespace {

// The vertices stand in the direction of the first triangle, and a second one must run the
// opposite way. A third triangle on the same vertices gets an edge of its own.
struct Edge {
    uint16_t first;
    uint16_t second;
    int32_t triangles[2];  // -1: none
};

struct Triangle {
    uint16_t v[3];
    int32_t edges[3];  // edge k joins vertex k and vertex k + 1
    int32_t prev = -1;
    int32_t next = -1;
    // Counts edges with an unused triangle across, not distinct triangles; it is also the bucket
    // number, so it lies between 0 and 3.
    uint8_t neighbours = 0;
    bool used = false;
};

class StripGraph {
public:
    explicit StripGraph(const std::vector<RpStripTriangle>& input) {
        triangles_.resize(input.size());
        for (size_t t = 0; t < input.size(); ++t) {
            Triangle& triangle = triangles_[t];
            for (int k = 0; k < 3; ++k)
                triangle.v[k] = input[t].vertices[k];
            for (int k = 0; k < 3; ++k)
                triangle.edges[k] = FindOrAddEdge(triangle.v[k], triangle.v[(k + 1) % 3], int32_t(t));
        }
        // Needs a loop of its own, since a neighbour count is final only after all edges are
        // paired. Pushing to the front leaves the highest triangle index first in each bucket.
        for (size_t t = 0; t < triangles_.size(); ++t)
            PushFront(int32_t(t));
    }

    std::vector<RpStrip> Build() {
        std::vector<RpStrip> strips;
        for (;;) {
            int32_t start = -1;
            // Fewest free neighbours first, so triangles that are nearly cut off are used before
            // they become isolated.
            for (int b = 0; b < 4 && start < 0; ++b)
                start = buckets_[b];
            if (start < 0)
                break;
            if (triangles_[start].neighbours == 0) {
                const Triangle& lone = triangles_[start];
                strips.push_back({lone.v[0], lone.v[1], lone.v[2]});
                MarkUsed(start);
                continue;
            }
            strips.push_back(StripFrom(start));
        }
        // The strips come back in reverse order of building, so RpStripJoin begins with the one
        // built last.
        return {strips.rbegin(), strips.rend()};
    }

private:
    static uint32_t Key(uint16_t a, uint16_t b) { return uint32_t(a) << 16 | b; }

    // Two triangles with the same winding cross a shared edge in opposite directions, hence the
    // lookup with swapped vertices. For (0,1,2) and (2,1,3), the second one's edge 2-1 finds the
    // first one's 1-2 and both gain a neighbour.
    int32_t FindOrAddEdge(uint16_t a, uint16_t b, int32_t triangle) {
        auto found = unpaired_.find(Key(b, a));
        if (found != unpaired_.end()) {
            std::vector<int32_t>& candidates = found->second;
            // Newest first, as a search from the front of the edge list; never the triangle itself.
            for (size_t i = candidates.size(); i-- > 0;) {
                Edge& edge = edges_[candidates[i]];
                if (edge.triangles[0] == triangle)
                    continue;
                const int32_t index = candidates[i];
                candidates.erase(candidates.begin() + int64_t(i));
                edge.triangles[1] = triangle;
                ++triangles_[edge.triangles[0]].neighbours;
                ++triangles_[triangle].neighbours;
                return index;
            }
        }
        edges_.push_back({a, b, {triangle, -1}});
        unpaired_[Key(a, b)].push_back(int32_t(edges_.size() - 1));
        return int32_t(edges_.size() - 1);
    }

    // Gives -1 for an edge with one triangle, which Free then rejects.
    int32_t Other(int32_t triangle, int32_t edge) const {
        const Edge& e = edges_[edge];
        return e.triangles[0] == triangle ? e.triangles[1] : e.triangles[0];
    }

    bool Free(int32_t triangle) const { return triangle >= 0 && !triangles_[triangle].used; }
    bool Open(int32_t triangle, int32_t edge) const { return Free(Other(triangle, edge)); }

    void PushFront(int32_t t) {
        Triangle& triangle = triangles_[t];
        int32_t& head = buckets_[triangle.neighbours];
        triangle.prev = -1;
        triangle.next = head;
        if (head >= 0)
            triangles_[head].prev = t;
        head = t;
    }

    // The neighbour count must still be the one the triangle was filed under; otherwise the wrong
    // bucket head is changed.
    void Unlink(int32_t t) {
        Triangle& triangle = triangles_[t];
        if (triangle.prev >= 0)
            triangles_[triangle.prev].next = triangle.next;
        else
            buckets_[triangle.neighbours] = triangle.next;
        if (triangle.next >= 0)
            triangles_[triangle.next].prev = triangle.prev;
        triangle.prev = triangle.next = -1;
    }

    void MarkUsed(int32_t t) {
        triangles_[t].used = true;
        Unlink(t);
        for (int32_t edge : triangles_[t].edges) {
            const int32_t other = Other(t, edge);
            if (!Free(other))
                continue;
            // Unlinking comes before the decrement because the count names the bucket. A neighbour
            // across two edges passes through here twice and drops by two.
            Unlink(other);
            --triangles_[other].neighbours;
            PushFront(other);
        }
    }

    static bool Joins(const Edge& edge, uint16_t a, uint16_t b) {
        return (edge.first == a && edge.second == b) || (edge.first == b && edge.second == a);
    }

    // Grows the strip across `edge`.
    void Extend(RpStrip& strip, int32_t edge) {
        // The strip's last two vertices are the ends of `edge` on every pass, which lets one more
        // vertex complete the next triangle.
        for (;;) {
            const Edge& across = edges_[edge];
            const int32_t t = Free(across.triangles[0]) ? across.triangles[0]
                              : Free(across.triangles[1]) ? across.triangles[1]
                                                          : -1;
            if (t < 0)
                return;
            MarkUsed(t);
            const Triangle& triangle = triangles_[t];
            int k = 0;
            while (k < 2 && triangle.edges[k] != edge)
                ++k;
            // Edge k joins vertices k and k + 1, so this is the corner opposite the edge just
            // crossed.
            const uint16_t w = triangle.v[(k + 2) % 3];
            const uint16_t last = strip.back();
            // f joins the strip's last vertex with w. Crossing it next needs only w, as the strip
            // then ends in exactly those two vertices.
            int32_t f = -1;
            for (int j = 1; j <= 2 && f < 0; ++j)
                if (Joins(edges_[triangle.edges[(k + j) % 3]], last, w))
                    f = triangle.edges[(k + j) % 3];
            if (f >= 0 && Open(t, f)) {
                strip.push_back(w);
                edge = f;
                continue;
            }
            // g is the remaining edge, from the last vertex but one to w.
            int32_t g = -1;
            for (int j = 0; j < 3 && g < 0; ++j)
                if (triangle.edges[j] != edge && triangle.edges[j] != f)
                    g = triangle.edges[j];
            // Turning across g repeats the last vertex but one. With 0 1 2 3 and w = 4, the strip
            // becomes 0 1 2 3 2 4: 2 3 2 is degenerate, 3 2 4 is the triangle, and 2-4 is the edge
            // to cross next. At an odd length the strip ends with w instead.
            if (g >= 0 && Open(t, g) && strip.size() % 2 == 0) {
                strip.push_back(strip[strip.size() - 2]);
                strip.push_back(w);
                edge = g;
                continue;
            }
            strip.push_back(w);
            return;
        }
    }

    // Expects at least one free neighbour; Build handles lone triangles itself.
    RpStrip StripFrom(int32_t start) {
        const Triangle& triangle = triangles_[start];
        const bool o0 = Open(start, triangle.edges[0]);
        const bool o1 = Open(start, triangle.edges[1]);
        const bool o2 = Open(start, triangle.edges[2]);
        int r;
        // Picks a rotation, which leaves the winding alone. The strip leaves by edge r + 1 and
        // grows backwards over edge r, so with two open edges both ends can grow, and with one
        // open edge it is the forward one.
        if (o2 && o1)
            r = 1;
        else if (o0 && o2)
            r = 2;
        else if (o1 && o0)
            r = 0;
        else if (o0)
            r = 2;
        else if (o1)
            r = 0;
        else
            r = 1;
        const uint16_t v0 = triangle.v[r], v1 = triangle.v[(r + 1) % 3], v2 = triangle.v[(r + 2) % 3];
        const int32_t backEdge = triangle.edges[r];
        RpStrip forward = {v0, v1, v2};
        MarkUsed(start);
        Extend(forward, triangle.edges[(r + 1) % 3]);
        // Asked again because the forward run may have used up the triangle behind this edge.
        if (!Open(start, backEdge))
            return forward;
        RpStrip backward = {v1, v0};
        Extend(backward, backEdge);
        // An even number of vertices in front keeps the start triangle's winding. For start 0 1 2
        // with vertex 3 behind it, 1 0 3 is padded to 1 0 3 0 and the result is 0 3 0 1 2, with 0
        // 1 2 at position 2.
        if (backward.size() % 2 == 1)
            backward.push_back(backward[backward.size() - 2]);
        // The last two reversed vertices are v0 and v1, which `forward` already begins with.
        RpStrip strip(backward.rbegin(), backward.rend() - 2);
        strip.insert(strip.end(), forward.begin(), forward.end());
        return strip;
    }

    // Neither this vector nor edges_ changes size after construction, so references into them stay
    // valid while strips grow.
    std::vector<Triangle> triangles_;
    std::vector<Edge> edges_;
    // Edges without a second triangle, by (first, second) vertex; oldest first.
    std::unordered_map<uint32_t, std::vector<int32_t>> unpaired_;
    // Heads of doubly linked lists threaded through prev and next; a used triangle is in none of
    // them.
    int32_t buckets_[4] = {-1, -1, -1, -1};
};

}  // namespace

// Neighbours are found by vertex index alone: corners with equal positions but different indices
// do not connect.
std::vector<RpStrip> RpStripBuildGroup(const std::vector<RpStripTriangle>& triangles) {
    return StripGraph(triangles).Build();
}

// Starts with the first strip and appends the others greedily, choosing the one that needs the
// fewest joining vertices. With keepWinding each strip starts at an even position, since triangles
// at odd positions are drawn with reversed order.
RpStrip RpStripJoin(const std::vector<RpStrip>& strips, bool keepWinding) {
    if (strips.empty())
        return {};
    size_t capacity = 0;
    // A join adds at most three vertices, so this is more than enough room.
    for (const RpStrip& strip : strips)
        capacity += strip.size() + 6;
    RpStrip result;
    result.reserve(capacity);
    result = strips[0];
    std::vector<bool> taken(strips.size(), false);
    taken[0] = true;
    for (size_t left = strips.size() - 1; left > 0; --left) {
        const size_t n = result.size();
        const uint16_t last = result[n - 1];
        // Relies on strips having at least two vertices; those from RpStripBuildGroup have three
        // or more.
        const uint16_t beforeLast = result[n - 2];
        // The strip count stands for "none yet" and ends each search at the first match. The third
        // search takes any strip left, so one is always found.
        size_t pick = strips.size();
        int rule = 3;
        for (size_t s = 1; s < strips.size() && pick == strips.size(); ++s)
            if (!taken[s] && strips[s].front() == last)
                pick = s, rule = 1;
        for (size_t s = 1; s < strips.size() && pick == strips.size(); ++s)
            if (!taken[s] && strips[s].front() == beforeLast)
                pick = s, rule = 2;
        for (size_t s = 1; s < strips.size() && pick == strips.size(); ++s)
            if (!taken[s])
                pick = s;
        taken[pick] = true;
        const RpStrip& strip = strips[pick];
        // Parity of the length before joining. Rule 3 on 0 1 2 and 5 6 7 gives 0 1 2 2 5 5 6 7,
        // where 5 6 7 starts at position 5 and is flipped; keepWinding adds another 5 and moves it
        // to position 6.
        const bool even = n % 2 == 0;
        if (rule == 1) {
            if (!even && keepWinding)
                result.push_back(strip.front());
        } else if (rule == 2) {
            result.push_back(strip.front());
            if (even && keepWinding)
                result.push_back(strip.front());
        } else {
            result.push_back(last);
            result.push_back(strip.front());
            if (!even && keepWinding)
                result.push_back(strip.front());
        }
        result.insert(result.end(), strip.begin(), strip.end());
    }
    return result;
}
