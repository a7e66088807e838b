#include "engine/CCLCurves.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using LD = long double;

struct LPoint {
    LD x = 0, y = 0;
};

// A volatile store is the one rounding to float that i686 GCC cannot skip (x87 excess precision).
float Single(LD v) {
    volatile float f = static_cast<float>(v);
    return f;
}

TCCLFloatPoint SinglePoint(LD x, LD y) {
    return {Single(x), Single(y)};
}

LPoint Wide(TCCLFloatPoint p) {
    return {p.x, p.y};
}

int Sign(LD v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

LD Sq(LD v) {
    return v * v;
}

// Circle centre on the arc's bisector, kept in long double so that rendering passes through B
// even for the very large circles of nearly straight corners.
LPoint CentreOf(const TCCLCircularArcSegment& arc, LD r) {
    LPoint b = Wide(arc.Corner());
    if (arc.IsBisectorVertical()) {
        LD x = arc.BisectorPoint().x;
        return arc.Orientation() == 1 ? LPoint{x, b.y - r} : LPoint{x, b.y + r};
    }
    LD s = arc.BisectorSlope();
    LD k = r / std::sqrt(1 + s * s);
    int side;
    if (s == 0)
        // Horizontal bisector (only near a straight corner): M's side in x.
        side = arc.BisectorPoint().x >= arc.Corner().x ? 1 : -1;
    else if (arc.Orientation() == 1)
        side = s > 0 ? -1 : 1; // below B
    else
        side = s > 0 ? 1 : -1; // above B
    return {b.x + side * k, b.y + side * k * s};
}

// Roots of a·t² + b·t + c = 0 (a ≠ 0, non-negative discriminant here), first with +√.
void Roots(LD a, LD b, LD c, LD& t1, LD& t2) {
    LD disc = b * b - 4 * a * c;
    if (disc < 0) disc = 0;
    LD root = std::sqrt(disc);
    t1 = (-b + root) / (2 * a);
    t2 = (-b - root) / (2 * a);
}

// Of the radii |t|·√(1 + 1/s²) for the two roots, the one whose circle has the smaller error;
// the second on equal errors.
template <class Error> LD ChooseRadius(const TCCLCircularArcSegment& arc, LD t1, LD t2, Error error) {
    LD s = arc.BisectorSlope();
    LD f = std::sqrt(1 + 1 / (s * s));
    LD r1 = Single(std::fabs(t1) * f);
    LD r2 = Single(std::fabs(t2) * f);
    LD e1 = error(CentreOf(arc, r1), r1);
    LD e2 = error(CentreOf(arc, r2), r2);
    return e1 < e2 ? r1 : r2;
}

} // namespace

// ---- TCCLPoints ----

void TCCLPoints::Add(int32_t x, int32_t y) {
    auto p = std::make_unique<TCCLPoint>();
    p->x = x;
    p->y = y;
    items_.push_back(std::move(p));
}

TCCLPoint TCCLPoints::Get(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("TCCLPoints::Get");
    return *items_[index];
}

void TCCLPoints::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

void TCCLPoints::SortByX() {
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->x < b->x; });
}

// ---- segments ----

TCCLLineSegment::TCCLLineSegment(TCCLFloatPoint start, TCCLFloatPoint end, TCCLFloatPoint anchor)
    : TCCLCurveSegment(start, end), anchor_(anchor) {
    Prepare();
}

void TCCLLineSegment::Prepare() {
    vertical_ = start_.x == end_.x;
    if (vertical_) {
        slope_ = intercept_ = 0;
        return;
    }
    slope_ = Single((LD(end_.y) - start_.y) / (LD(end_.x) - start_.x));
    intercept_ = Single(LD(anchor_.y) - LD(slope_) * anchor_.x);
}

namespace {
// Integer x range [lo, hi] of a render call, limited to the table.
bool RenderRange(int32_t max, const TCCLLUT& lut, float fromX, float toX, int32_t& lo, int32_t& hi) {
    LD top = std::min<LD>(max, LD(lut.size()) - 1);
    LD from = std::ceil(LD(fromX)), to = std::floor(LD(toX));
    if (!(from <= to) || top < 0) return false; // also NaN
    from = std::max<LD>(from, 0);
    to = std::min<LD>(to, top);
    if (from > to) return false;
    lo = static_cast<int32_t>(from);
    hi = static_cast<int32_t>(to);
    return true;
}
} // namespace

void TCCLLineSegment::Render(int32_t max, TCCLLUT& lut, float fromX, float toX) const {
    int32_t lo, hi;
    if (vertical_ || !RenderRange(max, lut, fromX, toX, lo, hi)) return;
    for (int32_t x = lo; x <= hi; ++x)
        lut[x] = ClampSample(max, LD(slope_) * x + LD(intercept_));
}

bool TCCLLineSegment::ValueAt(long double x, long double& y) const {
    if (vertical_) return false;
    y = LD(slope_) * x + LD(intercept_);
    return true;
}

TCCLCircularArcSegment::TCCLCircularArcSegment(TCCLFloatPoint corner, TCCLFloatPoint bisectorPoint)
    : corner_(corner), bisectorPoint_(bisectorPoint) {
    Prepare();
}

void TCCLCircularArcSegment::Prepare() {
    orientation_ = Sign(LD(corner_.y) - bisectorPoint_.y);
    verticalBisector_ = corner_.x == bisectorPoint_.x;
    if (verticalBisector_) {
        bisectorSlope_ = bisectorIntercept_ = 0;
        return;
    }
    bisectorSlope_ = Single((LD(bisectorPoint_.y) - corner_.y) / (LD(bisectorPoint_.x) - corner_.x));
    bisectorIntercept_ = Single(LD(corner_.y) - LD(bisectorSlope_) * corner_.x);
}

void TCCLCircularArcSegment::Render(int32_t max, TCCLLUT& lut, float fromX, float toX) const {
    int32_t lo, hi;
    if (!RenderRange(max, lut, fromX, toX, lo, hi)) return;
    const LD rs = startRadius_, re = endRadius_;
    const LPoint cs = CentreOf(*this, rs), ce = CentreOf(*this, re);
    for (int32_t x = lo; x <= hi; ++x) {
        const bool startSide = LD(x) <= LD(corner_.x);
        const LPoint& c = startSide ? cs : ce;
        const LD r = startSide ? rs : re;
        LD d = r * r - Sq(x - c.x);
        if (d < 0) d = 0;
        lut[x] = ClampSample(max, c.y + orientation_ * std::sqrt(d));
    }
}

bool TCCLCircularArcSegment::ValueAt(long double x, long double& y) const {
    const bool startSide = x <= LD(corner_.x);
    const LD r = startSide ? LD(startRadius_) : LD(endRadius_);
    const LPoint c = CentreOf(*this, r);
    LD d = r * r - Sq(x - c.x);
    if (d < 0) d = 0;
    y = c.y + orientation_ * std::sqrt(d);
    return true;
}

// ---- geometry ----

TCCLFloatPoint CircleCentre(const TCCLCircularArcSegment& arc, float r) {
    LPoint c = CentreOf(arc, r);
    return SinglePoint(c.x, c.y);
}

float SideRadius(TCCLFloatPoint B, TCCLFloatPoint M, TCCLFloatPoint P, int32_t max) {
    if (P.x == B.x && P.y == B.y) return 0;
    const TCCLCircularArcSegment arc(B, M);
    const LD s = arc.BisectorSlope();
    const LD bx = B.x, by = B.y, px = P.x, py = P.y;
    const LD dx = px - bx, dy = py - by;

    // Circle on the bisector through B and P.
    LPoint c;
    if (arc.IsBisectorVertical()) {
        // P level with B: the perpendicular bisector of BP is vertical too and never meets it.
        if (dy == 0) return 0;
        c = {bx, (by + py) / 2 + dx * dx / (2 * dy)};
    } else if (dy == 0) {
        c = {bx + dx / 2, by + s * (dx / 2)};
    } else {
        // P on the tangent line at B (a straight corner): no finite circle; a zero radius
        // leaves the straight line from P to B.
        const LD denom = dx + s * dy;
        if (denom == 0) return 0;
        const LD t = (dx * dx + dy * dy) / (2 * denom);
        c = {bx + t, by + s * t};
    }
    LD r = Single(std::sqrt(Sq(c.x - bx) + Sq(c.y - by)));

    // An arc from B to P through a vertical tangent: take the circle whose side touches x = P.x.
    if (Sign(by - c.y) != Sign(py - c.y)) {
        if (arc.IsBisectorVertical()) {
            r = Single(std::fabs(dx));
        } else if (s != 0) {
            LD t1, t2;
            Roots(1, -2 * dx / s, -dx * dx, t1, t2);
            r = ChooseRadius(arc, t1, t2,
                             [&](LPoint ci, LD ri) { return std::fabs(std::fabs(px - ci.x) - ri); });
        }
    }

    // Keep the top (or bottom) of the circle inside the range when the arc passes over it.
    if (!arc.IsBisectorVertical() && s != 0) {
        c = CentreOf(arc, r);
        const LD top = max;
        if (by > LD(M.y)) {
            const bool over = (s < 0 && bx < px && px > c.x) || (s > 0 && bx > px && px < c.x);
            if (over && c.y + r > top) {
                const LD d = top - by;
                LD t1, t2;
                Roots(1 / (s * s), -2 * d, -d * d, t1, t2);
                r = ChooseRadius(arc, t1, t2, [&](LPoint ci, LD ri) { return std::fabs(ci.y + ri - top); });
            }
        } else {
            const bool under = (s < 0 && bx > px && px < c.x) || (s > 0 && bx < px && px > c.x);
            if (under && c.y - r < 0) {
                const LD d = -by;
                LD t1, t2;
                Roots(1 / (s * s), -2 * d, -d * d, t1, t2);
                r = ChooseRadius(arc, t1, t2, [&](LPoint ci, LD ri) { return std::fabs(ci.y - ri); });
            }
        }
    }
    return Single(r);
}

TCCLFloatPoint TangentPoint(const TCCLCircularArcSegment& arc, float r, TCCLFloatPoint P) {
    const LPoint c = CentreOf(arc, r);
    if (r == 0 || LD(P.x) == c.x) return arc.Corner();
    const LD vx = LD(P.x) - c.x, vy = LD(P.y) - c.y;
    const LD d2 = vx * vx + vy * vy;
    const LD rr = LD(r) * r;
    if (d2 < rr) return P;
    const LD k = rr / d2;
    const LD h = LD(r) * std::sqrt(d2 - rr) / d2;
    const LPoint t1{c.x + k * vx - h * vy, c.y + k * vy + h * vx};
    const LPoint t2{c.x + k * vx + h * vy, c.y + k * vy - h * vx};
    const LPoint b = Wide(arc.Corner());
    const LD e1 = Sq(t1.x - b.x) + Sq(t1.y - b.y);
    const LD e2 = Sq(t2.x - b.x) + Sq(t2.y - b.y);
    const LPoint& t = e1 < e2 ? t1 : t2;
    return SinglePoint(t.x, t.y);
}

uint16_t ClampSample(int32_t max, long double y) {
    if (std::isnan(y) || y > LD(max)) return static_cast<uint16_t>(max);
    if (y < 0) return 0;
    return static_cast<uint16_t>(std::nearbyint(y));
}

// ---- building ----

int32_t BuildCurveSegments(TCCLPoints& points, int32_t max, int radiusMode, float endFactor,
                           TCCLSegmentList& segments) {
    segments.clear();
    // Samples are u16 and the table has max + 1 entries.
    if (max < 0 || max > 65535) return kCCLInvalidArgument;

    points.SortByX();
    for (int i = 1; i < points.Count();) {
        const TCCLPoint a = points.Get(i - 1), b = points.Get(i), first = points.Get(0);
        if (a.x != b.x) {
            ++i;
            continue;
        }
        const int64_t d1 = std::abs(int64_t(b.y) - first.y);
        const int64_t d2 = std::abs(int64_t(a.y) - first.y);
        points.Delete(d1 <= d2 ? i - 1 : i);
    }
    const int n = points.Count();
    if (n < 2 || n > 3) return kCCLInvalidArgument;

    auto fp = [&](int i) {
        const TCCLPoint p = points.Get(i);
        return SinglePoint(p.x, p.y);
    };
    if (n == 2) {
        segments.push_back(std::make_unique<TCCLLineSegment>(fp(0), fp(1), fp(0)));
        return 0;
    }

    const TCCLPoint q0 = points.Get(0), q1 = points.Get(1), q2 = points.Get(2);
    const TCCLFloatPoint p0 = fp(0), p1 = fp(1), p2 = fp(2);
    // Collinear points leave no angle to bisect: the straight line through them.
    const LD cross = (LD(q1.x) - q0.x) * (LD(q2.y) - q1.y) - (LD(q1.y) - q0.y) * (LD(q2.x) - q1.x);
    if (cross == 0) {
        segments.push_back(std::make_unique<TCCLLineSegment>(p0, p1, p0));
        segments.push_back(std::make_unique<TCCLLineSegment>(p1, p2, p2));
        return 0;
    }

    auto towards = [](TCCLFloatPoint from, TCCLFloatPoint to) {
        const LD vx = LD(to.x) - from.x, vy = LD(to.y) - from.y;
        const LD f = 100 / std::sqrt(vx * vx + vy * vy);
        return LPoint{from.x + vx * f, from.y + vy * f};
    };
    const LPoint a0 = towards(p1, p0), a2 = towards(p1, p2);
    const TCCLFloatPoint m = SinglePoint((a0.x + a2.x) / 2, (a0.y + a2.y) / 2);

    auto l0 = std::make_unique<TCCLLineSegment>(p0, p1, p0);
    auto arc = std::make_unique<TCCLCircularArcSegment>(p1, m);
    arc->SetStartPoint(p0);
    arc->SetEndPoint(p2);
    auto l2 = std::make_unique<TCCLLineSegment>(p1, p2, p2);

    float rs = SideRadius(p1, m, p0, max);
    float re = SideRadius(p1, m, p2, max);
    if (radiusMode == 0) {
        rs = re = std::min({static_cast<float>(max), rs, re});
    } else if (radiusMode == 1) {
        rs = re = std::min(rs, re);
    }
    arc->SetStartRadius(rs);
    arc->SetEndRadius(re);

    if (endFactor > 0) {
        arc->SetStartRadius(Single(LD(arc->StartRadius()) * endFactor));
        const TCCLFloatPoint t0 = TangentPoint(*arc, arc->StartRadius(), p0);
        l0->SetEndPoint(t0);
        arc->SetStartPoint(t0);
        arc->SetEndRadius(Single(LD(arc->EndRadius()) * endFactor));
        const TCCLFloatPoint t2 = TangentPoint(*arc, arc->EndRadius(), p2);
        l2->SetStartPoint(t2);
        arc->SetEndPoint(t2);
    }
    segments.push_back(std::move(l0));
    segments.push_back(std::move(arc));
    segments.push_back(std::move(l2));
    return 0;
}

int32_t BuildCurve(TCCLPoints& points, int32_t max, int radiusMode, float endFactor, TCCLLUT& lut) {
    TCCLSegmentList segments;
    const int32_t rc = BuildCurveSegments(points, max, radiusMode, endFactor, segments);
    if (rc != 0) {
        lut.clear();
        return rc;
    }
    lut.assign(static_cast<size_t>(max) + 1, 0);
    const float top = static_cast<float>(max);
    const size_t n = segments.size();
    for (size_t i = 0; i < n; ++i) {
        const TCCLCurveSegment& seg = *segments[i];
        const float from = i == 0 ? 0.0f : seg.StartPoint().x;
        const float to = i + 1 == n ? top : seg.EndPoint().x;
        seg.Render(max, lut, from, to);
    }
    return 0;
}

long double CurveValueAt(const TCCLSegmentList& segments, int32_t max, long double x) {
    // As sampling does: the first segment from 0, the last up to max, and where two ranges meet
    // the later segment's value stands.
    const size_t n = segments.size();
    LD value = 0;
    for (size_t i = 0; i < n; ++i) {
        const TCCLCurveSegment& seg = *segments[i];
        const LD from = i == 0 ? LD(0) : LD(seg.StartPoint().x);
        const LD to = i + 1 == n ? LD(max) : LD(seg.EndPoint().x);
        LD y;
        if (x >= from && x <= to && seg.ValueAt(x, y)) value = y;
    }
    if (std::isnan(value) || value > LD(max)) return LD(max);
    return value < 0 ? LD(0) : value;
}

bool CurveLut(const TCCLPoint& p0, const TCCLPoint& p1, const TCCLPoint& p2, uint8_t table[256]) {
    TCCLPoints points;
    points.Add(p0);
    points.Add(p1);
    points.Add(p2);
    TCCLLUT lut;
    if (BuildCurve(points, 255, 2, 0.5f, lut) != 0 || lut.size() != 256) return false;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(lut[i] & 0xFF);
    return true;
}
