#pragma once
// Greedy insertion over one rectangle of the grid: each triangle keeps the sample it covers that
// lies farthest from its plane (its candidate), found by scanning its samples row by row; a heap
// orders the triangles by that error; the worst candidate is inserted, and only the triangles the
// insertion made or changed are scanned again.
//
// A rectangle may have locked columns (seams shared with a neighbouring rectangle): their samples
// are put in beforehand, identically on both sides, and are never candidates, so the two meshes
// meet edge to edge.

#include "terrain/ElevationGrid.h"
#include "CandidateHeap.h"
#include "HalfEdgeTriangulation.h"

#include <cstdint>
#include <vector>

namespace kv::detail {

struct TGridFacts {
    bool HasVoids = false;
    // Errors at or below this are rounding, not shape: the plane's arithmetic on the largest
    // height, far below a float sample's own resolution.
    double Negligible = 0.0;
    // More than the single-precision scan can be off by (a few float steps of the largest height).
    double FloatMargin = 0.0;
};
TGridFacts ExamineGrid(const TElevationGridView& grid);

class TGreedyMesher {
public:
    // Columns x0..x1 of the grid, all rows; lockWest / lockEast lock column x0 / x1, whose
    // points (rows, north to south, including both corners) are inserted first.
    TGreedyMesher(const TElevationGridView& grid, const TGridFacts& facts, int32_t x0, int32_t x1,
                  const std::vector<int32_t>* westSeam, const std::vector<int32_t>* eastSeam,
                  size_t expectedTriangles);

    // The worst candidate's error (+infinity while triangles covering voids and data remain,
    // -1 when nothing is left to insert).
    double WorstError() const { return Heap_.Empty() ? -1.0 : Heap_.Top().Key; }
    // Inserts the worst candidate.
    void InsertWorst();
    int64_t KeptTriangles() const { return Kept_; }

    // Calls f(p, q, r) with the point numbers of each kept triangle (positive in grid coordinates).
    template <class F>
    void ForEachKeptTriangle(F&& f) const
    {
        for (int32_t t = 0; t < int32_t(Mesh_.TriangleCount()); ++t)
            if (Kept_Flag_[size_t(t)])
                f(Mesh_.Corner(3 * t), Mesh_.Corner(3 * t + 1), Mesh_.Corner(3 * t + 2));
    }
    size_t PointCount() const { return Mesh_.PointCount(); }
    TPoint Point(int32_t p) const { return Mesh_.Point(p); }

private:
    void Scan(int32_t t);
    void Prefetch(int32_t t) const;
    void ScanData(int32_t t, TPoint a, TPoint b, TPoint c);
    void ScanMixed(int32_t t, TPoint a, TPoint b, TPoint c);
    void SetCandidate(int32_t t, double key, TPoint p, bool kept);
    // The span x0..x1 without the locked columns.
    bool Unlocked(int32_t& x0, int32_t& x1) const;

    const TElevationGridView& Grid_;
    TGridFacts Facts_;
    int32_t LockedWest_ = -1; // a column never scanned for candidates, or -1
    int32_t LockedEast_ = -1;
    THalfEdgeTriangulation Mesh_;
    TCandidateHeap Heap_;
    std::vector<TPoint> Candidate_; // per triangle
    std::vector<uint8_t> Kept_Flag_; // per triangle: 1 when every sample it covers holds data
    std::vector<uint32_t> Stamp_;    // per triangle: the insertion that last scanned it
    uint32_t Insertion_ = 0;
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
