#pragma once
// The tone-curve library: lines and circular arcs through control points, sampled into tables.
// Stored geometry is single precision; every computation runs in long double and is rounded to
// float only where a value is kept, so the 64-bit and the x87 builds produce the same tables.

#include <cstdint>
#include <memory>
#include <vector>

struct TCCLPoint {
    int32_t x = 0, y = 0;
    bool operator==(const TCCLPoint&) const = default;
};

struct TCCLFloatPoint {
    float x = 0, y = 0;
};

// Returned by BuildCurve when no curve can be built (the Windows invalid-argument code).
constexpr int32_t kCCLInvalidArgument = static_cast<int32_t>(0x80070057u);

// Owned list of control points.
class TCCLPoints {
  public:
    TCCLPoints() = default;
    TCCLPoints(const TCCLPoints&) = delete;
    TCCLPoints& operator=(const TCCLPoints&) = delete;
    virtual ~TCCLPoints() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    void Add(int32_t x, int32_t y);
    void Add(const TCCLPoint& p) { Add(p.x, p.y); }
    // Throws std::out_of_range for a bad index.
    TCCLPoint Get(int index) const;
    void Delete(int index);
    void Clear() { items_.clear(); }
    // Stable: points of equal x keep their order of addition.
    void SortByX();

  private:
    std::vector<std::unique_ptr<TCCLPoint>> items_;
};

// One entry per integer x from 0 to max.
using TCCLLUT = std::vector<uint16_t>;

class TCCLCurveSegment {
  public:
    TCCLCurveSegment() = default;
    TCCLCurveSegment(TCCLFloatPoint start, TCCLFloatPoint end) : start_(start), end_(end) {}
    virtual ~TCCLCurveSegment() = default;

    // Recomputes the derived values; called whenever a point of the segment is set.
    virtual void Prepare() {}
    // Writes lut[x] for every integer x from fromX rounded up to toX, limited to 0..max.
    virtual void Render(int32_t max, TCCLLUT& lut, float fromX, float toX) const = 0;
    // The unclamped, unrounded value at a real x, as Render computes it at integers; false where
    // the segment has no value (a vertical line).
    virtual bool ValueAt(long double x, long double& y) const = 0;

    const TCCLFloatPoint& StartPoint() const { return start_; }
    const TCCLFloatPoint& EndPoint() const { return end_; }
    void SetStartPoint(TCCLFloatPoint p) {
        start_ = p;
        Prepare();
    }
    void SetEndPoint(TCCLFloatPoint p) {
        end_ = p;
        Prepare();
    }

  protected:
    TCCLFloatPoint start_, end_;
};

// Straight line through start and end, placed through the anchor (an exact control point).
class TCCLLineSegment : public TCCLCurveSegment {
  public:
    TCCLLineSegment(TCCLFloatPoint start, TCCLFloatPoint end, TCCLFloatPoint anchor);

    void Prepare() override;
    void Render(int32_t max, TCCLLUT& lut, float fromX, float toX) const override;
    bool ValueAt(long double x, long double& y) const override;

    const TCCLFloatPoint& Anchor() const { return anchor_; }
    bool IsVertical() const { return vertical_; }
    float Slope() const { return slope_; }
    float Intercept() const { return intercept_; }

  private:
    TCCLFloatPoint anchor_;
    bool vertical_ = true;
    float slope_ = 0, intercept_ = 0;
};

// Arc through the corner B: left of and at B on the start-side circle, right of B on the end-side
// circle. Both circles are centred on the bisector line BM, on M's side, and touch each other at B.
class TCCLCircularArcSegment : public TCCLCurveSegment {
  public:
    TCCLCircularArcSegment(TCCLFloatPoint corner, TCCLFloatPoint bisectorPoint);

    void Prepare() override;
    void Render(int32_t max, TCCLLUT& lut, float fromX, float toX) const override;
    bool ValueAt(long double x, long double& y) const override;

    const TCCLFloatPoint& Corner() const { return corner_; }
    const TCCLFloatPoint& BisectorPoint() const { return bisectorPoint_; }
    float StartRadius() const { return startRadius_; }
    float EndRadius() const { return endRadius_; }
    void SetStartRadius(float r) { startRadius_ = r; }
    void SetEndRadius(float r) { endRadius_ = r; }

    // Sign of B.y - M.y: +1 bulges upwards, -1 downwards.
    int Orientation() const { return orientation_; }
    bool IsBisectorVertical() const { return verticalBisector_; }
    float BisectorSlope() const { return bisectorSlope_; }

  private:
    TCCLFloatPoint corner_, bisectorPoint_;
    float startRadius_ = 0, endRadius_ = 0;
    int orientation_ = 0;
    bool verticalBisector_ = true;
    float bisectorSlope_ = 0, bisectorIntercept_ = 0;
};

using TCCLSegmentList = std::vector<std::unique_ptr<TCCLCurveSegment>>;

// Centre of the arc's circle of radius r: on the bisector line, at distance r from B, on M's side.
TCCLFloatPoint CircleCentre(const TCCLCircularArcSegment& arc, float r);
// Radius an arc at B (bisector through M) needs to reach the side point P.
float SideRadius(TCCLFloatPoint B, TCCLFloatPoint M, TCCLFloatPoint P, int32_t max);
// Where a straight line from P touches the arc's circle of radius r (the touch point nearer to B).
TCCLFloatPoint TangentPoint(const TCCLCircularArcSegment& arc, float r, TCCLFloatPoint P);
// max for y > max or NaN, 0 for y < 0, else y rounded to nearest, ties to even.
uint16_t ClampSample(int32_t max, long double y);

// Sorts and thins the points and builds the segments (steps before sampling). On failure returns
// kCCLInvalidArgument and leaves segments empty.
int32_t BuildCurveSegments(TCCLPoints& points, int32_t max, int radiusMode, float endFactor,
                           TCCLSegmentList& segments);
// Builds the curve and samples it into max + 1 entries. 0 on success; kCCLInvalidArgument (lut
// emptied) when fewer than two points of distinct x remain, more than three remain, or max is
// outside 0..65535.
int32_t BuildCurve(TCCLPoints& points, int32_t max, int radiusMode, float endFactor, TCCLLUT& lut);

// The curve of BuildCurve's segments at a real x in 0..max, clamped to 0..max but not rounded
// (NaN gives max): at an integer x exactly the value before ClampSample's rounding.
long double CurveValueAt(const TCCLSegmentList& segments, int32_t max, long double x);

// Curve through black, colour and white point, largest coordinate 255, radius mode 2, end factor 0.5.
// Returns false (table untouched) when the curve cannot be built.
bool CurveLut(const TCCLPoint& p0, const TCCLPoint& p1, const TCCLPoint& p2, uint8_t table[256]);
