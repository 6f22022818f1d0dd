#pragma once
// Greedy insertion over one rectangle of the grid: each triangle keeps the sample it covers that
// lies farthest from its plane (its candidate), found by scanning its samples row by row; a heap
// orders the triangles by that error; the worst candidate is inserted, and only the triangles the
// insertion made or changed are scanned again.
//
// Two rectangles may share a column (a seam), which is the outer boundary of both meshes and so
// never flipped: a seam sample one side inserts is handed to the other side (Outbox / Receive),
// so that once both sides have taken each other's seam samples the two meshes meet edge to edge.

#include "CandidateHeap.h"
#include "HalfEdgeTriangulation.h"
#include "MesherGrid.h"
#include "terrain/ElevationGrid.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kv::detail {

class TGreedyMesher {
public:
    // Columns x0..x1 of the grid, all rows; a seam on the west (x0) and/or the east (x1) side.
    TGreedyMesher(const TElevationGridView& grid, const TGridFacts& facts, int32_t x0, int32_t x1, bool westSeam,
                  bool eastSeam, size_t expectedTriangles);

    // The worst candidate's error (+infinity while triangles covering voids and data remain,
    // -1 when nothing is left to insert).
    double WorstError() const { return Heap_.Empty() ? -1.0 : double(Heap_.Top().Key); }
    // Inserts the worst candidate.
    void InsertWorst();
    int64_t KeptTriangles() const { return Kept_; }

    // Seam samples inserted since the last TakeOutbox, for the mesh on the other side.
    std::vector<TPoint> TakeOutbox() { return std::exchange(Outbox_, {}); }
    // Inserts the other side's seam samples that this mesh does not have yet.
    void Receive(const std::vector<TPoint>& points);

    // Calls f(p, q, r) with the point numbers of each kept triangle (positive in grid coordinates).
    template <class F> void ForEachKeptTriangle(F&& f) const
    {
        for (int32_t t = 0; t < int32_t(Mesh_.TriangleCount()); ++t)
            if (Heap_.State(t).Kept)
                f(Mesh_.Corner(3 * t), Mesh_.Corner(3 * t + 1), Mesh_.Corner(3 * t + 2));
    }
    int32_t EastColumn() const { return EastColumn_; }
    size_t PointCount() const { return Mesh_.PointCount(); }
    TPoint Point(int32_t p) const { return Mesh_.Point(p); }

private:
    void InsertAt(TPoint p, int32_t t);
    // The triangle holding p (inside or on an edge), walking from the last one changed.
    int32_t Locate(TPoint p) const;
    bool OnSeam(TPoint p) const { return p.X == WestSeam_ || p.X == EastSeam_; }
    void Scan(int32_t t);
    void Prefetch(int32_t t) const;
    void ScanData(int32_t t, TPoint a, TPoint b, TPoint c);
    void ScanMixed(int32_t t, TPoint a, TPoint b, TPoint c);
    void SetCandidate(int32_t t, double key, TPoint p, bool kept);

    const TElevationGridView& Grid_;
    TGridFacts Facts_;
    int32_t EastColumn_ = 0;
    int32_t WestSeam_ = -1; // seam columns, or -1
    int32_t EastSeam_ = -1;
    std::vector<uint8_t> WestSeamHas_; // per row: the seam sample is a vertex
    std::vector<uint8_t> EastSeamHas_;
    std::vector<TPoint> Outbox_;
    int32_t LastTriangle_ = 0;
    THalfEdgeTriangulation Mesh_;
    struct TTriangleState {
        TPoint Candidate;
        uint32_t Stamp : 31 = 0; // the insertion that last scanned it
        uint32_t Kept : 1 = 0;   // every sample it covers holds data
    };
    TCandidateHeap<TTriangleState> Heap_; // holds each triangle's state too
    uint32_t Insertion_ = 0;              // below 2^31: one per point, and points are fewer than samples
    int64_t Kept_ = 0;
    std::vector<int32_t> Changed_;
    std::vector<int32_t> Unique_; // Changed_ without repeats
    struct TRowSpan {
        int32_t Y, X0, X1;
        float Quick; // the row's worst in single precision
    };
    std::vector<TRowSpan> Rows_; // the rows of the triangle being scanned
};

} // namespace kv::detail
