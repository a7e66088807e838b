#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>

#include "engine/CCLCurves.h"

namespace {

using LD = long double;

TCCLFloatPoint F(float x, float y) {
    return {x, y};
}

LD Dist(TCCLFloatPoint a, TCCLFloatPoint b) {
    return std::hypot(LD(a.x) - b.x, LD(a.y) - b.y);
}

// Signed area of (b - a) x (c - a): zero when c lies on the line through a and b.
LD Cross(TCCLFloatPoint a, TCCLFloatPoint b, TCCLFloatPoint c) {
    return (LD(b.x) - a.x) * (LD(c.y) - a.y) - (LD(b.y) - a.y) * (LD(c.x) - a.x);
}

TCCLLUT Curve(std::initializer_list<TCCLPoint> pts, int32_t* rc = nullptr, int32_t max = 255,
              int radiusMode = 2, float endFactor = 0.5f) {
    TCCLPoints points;
    for (const auto& p : pts)
        points.Add(p);
    TCCLLUT lut;
    const int32_t r = BuildCurve(points, max, radiusMode, endFactor, lut);
    if (rc) *rc = r;
    return lut;
}

struct Built {
    TCCLSegmentList segments;
    const TCCLLineSegment& Line(size_t i) const {
        return dynamic_cast<const TCCLLineSegment&>(*segments.at(i));
    }
    const TCCLCircularArcSegment& Arc() const {
        return dynamic_cast<const TCCLCircularArcSegment&>(*segments.at(1));
    }
};

Built Segments(std::initializer_list<TCCLPoint> pts, int radiusMode = 2, float endFactor = 0.5f) {
    TCCLPoints points;
    for (const auto& p : pts)
        points.Add(p);
    Built b;
    EXPECT_EQ(BuildCurveSegments(points, 255, radiusMode, endFactor, b.segments), 0);
    return b;
}

// The expected table of a straight line through (x0, y0) and (x1, y1), extended and clamped.
void ExpectLine(const TCCLLUT& lut, LD x0, LD y0, LD x1, LD y1) {
    ASSERT_EQ(lut.size(), 256u);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(lut[x], ClampSample(255, y0 + (y1 - y0) * (x - x0) / (x1 - x0))) << "x=" << x;
}

} // namespace

TEST(CCLPoints, SortByXKeepsTheOrderOfEqualX) {
    TCCLPoints points;
    points.Add(200, 1);
    points.Add(50, 2);
    points.Add(200, 3);
    points.Add(10, 4);
    points.SortByX();
    const int expectedY[] = {4, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(points.Get(i).y, expectedY[i]);
    points.Delete(0);
    EXPECT_EQ(points.Count(), 3);
    EXPECT_EQ(points.Get(0).x, 50);
    EXPECT_THROW(points.Get(3), std::out_of_range);
}

TEST(ClampSample, ClampsAndRoundsTiesToEven) {
    const LD nan = std::numeric_limits<LD>::quiet_NaN(), inf = std::numeric_limits<LD>::infinity();
    struct Case {
        int32_t max;
        LD y;
        uint16_t expected;
    } cases[] = {
        {255, nan, 255},      {255, inf, 255},     {255, -inf, 0},        {255, 255.4L, 255},
        {255, 255.6L, 255},   {255, -0.1L, 0},     {255, 0.5L, 0},        {255, 1.5L, 2},
        {255, 2.5L, 2},       {255, 3.5L, 4},      {255, 254.5L, 254},    {255, 100.49L, 100},
        {1000, 999.5L, 1000}, {1000, 998.5L, 998}, {1000, 1000.2L, 1000}, {0, 0.3L, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampSample(c.max, c.y), c.expected) << c.y;
}

TEST(CircleCentre, LiesOnTheBisectorAtDistanceROnMSide) {
    struct Case {
        TCCLFloatPoint b, m;
        float r;
    } cases[] = {
        {{100, 100}, {100, 50}, 30},  // vertical, bulging up: centre below
        {{100, 100}, {100, 150}, 30}, // vertical, bulging down: centre above
        {{100, 140}, {150, 90}, 40},  // falling bisector, centre below right
        {{100, 140}, {50, 90}, 40},   // rising bisector, centre below left
        {{100, 40}, {50, 90}, 25},    // falling bisector, centre above left
        {{100, 40}, {160, 70}, 25},   // rising bisector, centre above right
        {{100, 140}, {150, 90}, 0},
    };
    for (const auto& c : cases) {
        const TCCLCircularArcSegment arc(c.b, c.m);
        const TCCLFloatPoint centre = CircleCentre(arc, c.r);
        EXPECT_NEAR(Dist(centre, c.b), c.r, 1e-4);
        EXPECT_NEAR(Cross(c.b, c.m, centre), 0, 1e-3);
        if (c.r > 0) {
            const LD along =
                (LD(centre.x) - c.b.x) * (LD(c.m.x) - c.b.x) + (LD(centre.y) - c.b.y) * (LD(c.m.y) - c.b.y);
            EXPECT_GT(along, 0) << c.m.x << "," << c.m.y;
        }
    }
    const TCCLCircularArcSegment up(F(100, 100), F(100, 50)), down(F(100, 100), F(100, 150));
    EXPECT_EQ(CircleCentre(up, 30).y, 70);
    EXPECT_EQ(CircleCentre(down, 30).y, 130);
    EXPECT_EQ(up.Orientation(), 1);
    EXPECT_EQ(down.Orientation(), -1);
}

TEST(SideRadius, PicksTheCircleOfEachCase) {
    enum Kind { Zero, Through, Exactly, VerticalTangent, TopAtMax, BottomAtZero };
    struct Case {
        const char* name;
        TCCLFloatPoint b, m, p;
        int32_t max;
        Kind kind;
        float expected; // for Exactly
    } cases[] = {
        {"P at B", {100, 140}, {150, 90}, {100, 140}, 255, Zero, 0},
        {"through B and P", {100, 140}, {150, 90}, {0, 0}, 255, Through, 0},
        {"vertical bisector", {100, 100}, {100, 50}, {0, 20}, 255, Exactly, 102.5f},
        {"vertical bisector, vertical tangent", {100, 100}, {100, 50}, {0, -20}, 255, Exactly, 100},
        {"P level with B on a vertical bisector", {100, 100}, {100, 50}, {0, 100}, 255, Exactly, 0},
        {"vertical perpendicular bisector", {100, 140}, {150, 90}, {200, 140}, 255, Through, 0},
        {"vertical tangent, falling bisector", {100, 140}, {150, 90}, {200, 60}, 255, VerticalTangent, 0},
        {"vertical tangent, rising bisector", {100, 140}, {50, 90}, {0, 60}, 255, VerticalTangent, 0},
        {"top clamped, falling bisector", {100, 140}, {150, 90}, {200, 140}, 150, TopAtMax, 0},
        {"top clamped, rising bisector", {155, 140}, {105, 90}, {55, 140}, 150, TopAtMax, 0},
        {"bottom clamped, rising bisector", {100, 20}, {150, 70}, {200, 20}, 255, BottomAtZero, 0},
        {"bottom clamped, falling bisector", {155, 20}, {105, 70}, {55, 20}, 255, BottomAtZero, 0},
        // Corners of real curves where the other root would give a circle short of the range.
        {"top clamped, curve corner", {139, 224}, {155.938797f, 198.053055f}, {254, 255}, 255, TopAtMax, 0},
        {"bottom clamped, curve corner",
         {104, 16},
         {132.961182f, 46.6509514f},
         {152, 0},
         255,
         BottomAtZero,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TCCLCircularArcSegment arc(c.b, c.m);
        const float r = SideRadius(c.b, c.m, c.p, c.max);
        const TCCLFloatPoint centre = CircleCentre(arc, r);
        // Whatever the case, the circle is centred on the bisector and passes through B.
        EXPECT_NEAR(Dist(centre, c.b), r, 1e-3);
        EXPECT_NEAR(Cross(c.b, c.m, centre), 0, 1e-2);
        switch (c.kind) {
        case Zero:
            EXPECT_EQ(r, 0);
            break;
        case Exactly:
            EXPECT_FLOAT_EQ(r, c.expected);
            break;
        case Through:
            EXPECT_NEAR(Dist(centre, c.p), r, 1e-3);
            break;
        case VerticalTangent:
            // The circle's side touches x = P.x: its leftmost or rightmost point is level with P.
            EXPECT_NEAR(std::fabs(LD(c.p.x) - centre.x), r, 1e-3);
            EXPECT_GT(std::fabs(Dist(centre, c.p) - r), 1); // not the circle through P
            break;
        case TopAtMax:
            EXPECT_NEAR(LD(centre.y) + r, c.max, 1e-3);
            EXPECT_LT(r, SideRadius(c.b, c.m, c.p, 100000));
            break;
        case BottomAtZero:
            EXPECT_NEAR(LD(centre.y) - r, 0, 1e-3);
            break;
        }
    }
}

TEST(TangentPoint, TouchesTheCircleNearB) {
    const TCCLCircularArcSegment vertical(F(100, 100), F(100, 50)); // centre (100, 100 - r)
    EXPECT_EQ(TangentPoint(vertical, 0, F(0, 0)).y, 100);
    const TCCLFloatPoint below = TangentPoint(vertical, 30, F(100, 0)); // P.x = C.x
    EXPECT_EQ(below.x, 100);
    EXPECT_EQ(below.y, 100);
    const TCCLFloatPoint inside = TangentPoint(vertical, 30, F(110, 75));
    EXPECT_EQ(inside.x, 110);
    EXPECT_EQ(inside.y, 75);

    struct Case {
        TCCLFloatPoint b, m, p;
        float r;
    } cases[] = {
        {{100, 140}, {150, 90}, {0, 0}, 40},
        {{100, 140}, {150, 90}, {255, 255}, 60},
        {{100, 40}, {50, 90}, {0, 0}, 20},
        {{100, 100}, {100, 50}, {10, 30}, 30},
    };
    for (const auto& c : cases) {
        const TCCLCircularArcSegment arc(c.b, c.m);
        const TCCLFloatPoint centre = CircleCentre(arc, c.r);
        const TCCLFloatPoint t = TangentPoint(arc, c.r, c.p);
        EXPECT_NEAR(Dist(t, centre), c.r, 1e-3);
        // The line from P meets the radius at a right angle.
        const LD dot = (LD(t.x) - c.p.x) * (LD(t.x) - centre.x) + (LD(t.y) - c.p.y) * (LD(t.y) - centre.y);
        EXPECT_NEAR(dot / (Dist(t, c.p) * c.r), 0, 1e-4);
        // The other touch point is the mirror image across the line CP; it lies farther from B.
        const LD ux = (LD(c.p.x) - centre.x) / Dist(c.p, centre),
                 uy = (LD(c.p.y) - centre.y) / Dist(c.p, centre);
        const LD proj = (LD(t.x) - centre.x) * ux + (LD(t.y) - centre.y) * uy;
        const TCCLFloatPoint other =
            F(float(2 * (centre.x + proj * ux) - t.x), float(2 * (centre.y + proj * uy) - t.y));
        EXPECT_LT(Dist(t, c.b), Dist(other, c.b));
    }
}

TEST(BuildCurve, ColourPointAboveTheDiagonal) {
    int32_t rc = -1;
    const TCCLLUT lut = Curve({{0, 0}, {100, 140}, {255, 255}}, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(lut.size(), 256u);
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[100], 140);
    EXPECT_EQ(lut[255], 255);
    EXPECT_GT(lut[50], 50); // bulges above the diagonal
}

TEST(BuildCurve, EqualXKeepsThePointNearerInYToTheFirst) {
    struct Case {
        std::array<TCCLPoint, 3> points;
        TCCLPoint a, b; // the line that remains
    } cases[] = {
        {{{{50, 60}, {50, 200}, {200, 100}}}, {50, 60}, {200, 100}},
        {{{{10, 10}, {200, 50}, {200, 250}}}, {10, 10}, {200, 50}},
        {{{{200, 250}, {10, 10}, {200, 50}}}, {10, 10}, {200, 50}},
        {{{{30, 100}, {30, 100}, {220, 20}}}, {30, 100}, {220, 20}},
        {{{{0, 50}, {100, 30}, {100, 70}}}, {0, 50}, {100, 70}}, // equally near: the later one stays
    };
    for (const auto& c : cases) {
        TCCLPoints points;
        for (const auto& p : c.points)
            points.Add(p);
        TCCLLUT lut;
        ASSERT_EQ(BuildCurve(points, 255, 2, 0.5f, lut), 0);
        ASSERT_EQ(points.Count(), 2);
        EXPECT_EQ(points.Get(0).y, c.a.y);
        EXPECT_EQ(points.Get(1).y, c.b.y);
        ExpectLine(lut, c.a.x, c.a.y, c.b.x, c.b.y);
    }
}

TEST(BuildCurve, FirstPointRightOfZeroContinuesItsLine) {
    const Built b = Segments({{60, 40}, {128, 150}, {230, 240}});
    const TCCLLineSegment& l0 = b.Line(0);
    const TCCLLUT lut = Curve({{60, 40}, {128, 150}, {230, 240}});
    ASSERT_EQ(lut.size(), 256u);
    EXPECT_EQ(lut[60], 40);
    EXPECT_EQ(lut[0], 0);
    int zeros = 0;
    for (int x = 0; x <= 60; ++x) {
        EXPECT_EQ(lut[x], ClampSample(255, LD(l0.Slope()) * x + l0.Intercept())) << x;
        zeros += lut[x] == 0;
    }
    EXPECT_GT(zeros, 1);
    EXPECT_LT(zeros, 60);
    EXPECT_NEAR(Cross(F(60, 40), l0.EndPoint(), F(0, l0.Intercept())), 0, 1e-2);
}

TEST(BuildCurve, NoCurveWithoutTwoDistinctX) {
    const std::initializer_list<TCCLPoint> bad[] = {
        {{100, 10}, {100, 120}, {100, 250}},
        {{7, 7}},
        {},
        {{0, 0}, {50, 60}, {100, 90}, {255, 255}}, // more than the three points the curve joins
    };
    for (const auto& pts : bad) {
        TCCLPoints points;
        for (const auto& p : pts)
            points.Add(p);
        TCCLLUT lut(5, 9);
        EXPECT_EQ(BuildCurve(points, 255, 2, 0.5f, lut), kCCLInvalidArgument);
        EXPECT_TRUE(lut.empty());
    }
    EXPECT_EQ(kCCLInvalidArgument, static_cast<int32_t>(0x80070057u));

    TCCLPoints points;
    points.Add(0, 0);
    points.Add(255, 255);
    TCCLLUT lut(5, 9);
    EXPECT_EQ(BuildCurve(points, -1, 2, 0.5f, lut), kCCLInvalidArgument);
    EXPECT_TRUE(lut.empty());

    uint8_t table[256];
    std::memset(table, 0xAB, sizeof table);
    EXPECT_FALSE(CurveLut({40, 0}, {40, 128}, {40, 255}, table));
    for (uint8_t v : table)
        ASSERT_EQ(v, 0xAB);
}

TEST(BuildCurve, TwoOrCollinearPointsGiveTheStraightLine) {
    ExpectLine(Curve({{40, 0}, {200, 255}}), 40, 0, 200, 255);
    ExpectLine(Curve({{0, 0}, {100, 100}, {200, 200}}), 0, 0, 1, 1);
    // Half steps fall on ties at odd x: 10.5 -> 10, 11.5 -> 12.
    const TCCLLUT half = Curve({{0, 10}, {100, 60}, {200, 110}});
    ExpectLine(half, 0, 10, 200, 110);
    EXPECT_EQ(half[1], 10);
    EXPECT_EQ(half[3], 12);
    ExpectLine(Curve({{0, 200}, {50, 150}, {100, 100}}), 0, 200, 100, 100);
}

TEST(BuildCurve, NearlyCollinearPointsStayNearlyStraight) {
    const std::array<TCCLPoint, 3> cases[] = {
        {{{0, 0}, {128, 127}, {255, 253}}},  {{{0, 0}, {100, 101}, {200, 200}}},
        {{{0, 0}, {127, 128}, {255, 255}}},  {{{0, 255}, {128, 128}, {255, 1}}},
        {{{10, 20}, {130, 80}, {250, 141}}}, {{{0, 0}, {1, 1}, {255, 254}}},
    };
    for (const auto& c : cases) {
        const TCCLLUT lut = Curve({c[0], c[1], c[2]});
        ASSERT_EQ(lut.size(), 256u);
        EXPECT_EQ(lut[c[1].x], c[1].y);
        for (int x = 0; x < 256; ++x) {
            const LD line = c[0].y + LD(c[2].y - c[0].y) * (x - c[0].x) / (c[2].x - c[0].x);
            EXPECT_LE(std::fabs(lut[x] - std::clamp<LD>(line, 0, 255)), 1)
                << c[1].x << "," << c[1].y << " x=" << x;
        }
    }
}

TEST(BuildCurve, RadiusModesAndEndLines) {
    const std::initializer_list<TCCLPoint> pts = {{0, 0}, {100, 140}, {255, 255}};
    // End factor 0 leaves the radii as the modes made them.
    const Built raw = Segments(pts, 2, 0);
    const TCCLCircularArcSegment& arc = raw.Arc();
    const float rs = SideRadius(arc.Corner(), arc.BisectorPoint(), F(0, 0), 255);
    const float re = SideRadius(arc.Corner(), arc.BisectorPoint(), F(255, 255), 255);
    EXPECT_EQ(arc.StartRadius(), rs);
    EXPECT_EQ(arc.EndRadius(), re);
    ASSERT_GT(std::min(rs, re), 255); // so that mode 0 shows the cap
    const Built mode1 = Segments(pts, 1, 0);
    EXPECT_EQ(mode1.Arc().StartRadius(), std::min(rs, re));
    EXPECT_EQ(mode1.Arc().EndRadius(), std::min(rs, re));
    const Built mode0 = Segments(pts, 0, 0);
    EXPECT_EQ(mode0.Arc().StartRadius(), 255);
    EXPECT_EQ(mode0.Arc().EndRadius(), 255);
    // M is the midpoint of the points 100 from B towards either neighbour.
    const LD u0x = -100 / std::hypot(LD(100), 140), u2x = 155 / std::hypot(LD(155), 115);
    const LD u0y = -140 / std::hypot(LD(100), 140), u2y = 115 / std::hypot(LD(155), 115);
    EXPECT_NEAR(arc.BisectorPoint().x, 100 + 50 * (u0x + u2x), 1e-4);
    EXPECT_NEAR(arc.BisectorPoint().y, 140 + 50 * (u0y + u2y), 1e-4);

    const Built b = Segments(pts, 2, 0.5f);
    const TCCLCircularArcSegment& a = b.Arc();
    EXPECT_FLOAT_EQ(a.StartRadius(), rs * 0.5f);
    EXPECT_FLOAT_EQ(a.EndRadius(), re * 0.5f);
    const TCCLFloatPoint t0 = b.Line(0).EndPoint(), t2 = b.Line(2).StartPoint();
    EXPECT_EQ(a.StartPoint().x, t0.x);
    EXPECT_EQ(a.EndPoint().x, t2.x);
    EXPECT_NEAR(Dist(t0, CircleCentre(a, a.StartRadius())), a.StartRadius(), 1e-3);
    EXPECT_NEAR(Dist(t2, CircleCentre(a, a.EndRadius())), a.EndRadius(), 1e-3);
    EXPECT_LT(t0.x, 100);
    EXPECT_GT(t2.x, 100);
    // The end lines run through the end points, not merely through the touch points.
    EXPECT_NEAR(b.Line(0).Intercept(), 0, 1e-4);
    EXPECT_NEAR(LD(b.Line(2).Slope()) * 255 + b.Line(2).Intercept(), 255, 1e-3);
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(Curve(pts, nullptr, 255, mode)[100], 140) << mode;
}

namespace {
bool Finite(TCCLFloatPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
} // namespace

TEST(CurveLutProperty, PassesThroughItsPointsAndStaysInRange) {
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> byte(0, 255), wide(-300, 600);
    int distinct = 0;
    for (int k = 0; k < 20000; ++k) {
        std::array<TCCLPoint, 3> p;
        for (auto& q : p)
            q = {byte(rng), byte(rng)};
        uint8_t table[256];
        const bool ok = CurveLut(p[0], p[1], p[2], table);
        ASSERT_EQ(ok, !(p[0].x == p[1].x && p[1].x == p[2].x));
        std::sort(p.begin(), p.end(), [](auto a, auto b) { return a.x < b.x; });
        if (p[0].x < p[1].x && p[1].x < p[2].x) {
            ++distinct;
            for (const auto& q : p)
                ASSERT_EQ(table[q.x], q.y) << p[0].x << "," << p[0].y << " " << p[1].x << "," << p[1].y << " "
                                           << p[2].x << "," << p[2].y << " at x=" << q.x;
        }

        // Points anywhere, any mode, another range: samples never leave 0..max.
        const int32_t max = k % 2 ? 255 : 1000;
        TCCLPoints points;
        for (int i = 0; i < 3; ++i)
            points.Add(wide(rng), wide(rng));
        TCCLLUT lut;
        if (BuildCurve(points, max, k % 3, k % 5 ? 0.5f : 1.5f, lut) == 0) {
            ASSERT_EQ(lut.size(), size_t(max) + 1);
            for (uint16_t v : lut)
                ASSERT_LE(v, max);
        }
    }
    EXPECT_GT(distinct, 15000);
}

TEST(CurveLutProperty, MonotonePointsBuildFiniteGeometry) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < 5000; ++k) {
        std::array<int, 3> xs{byte(rng), byte(rng), byte(rng)}, ys{byte(rng), byte(rng), byte(rng)};
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        if (!(xs[0] < xs[1] && xs[1] < xs[2])) continue;
        const Built b = Segments({{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[2]}});
        for (const auto& seg : b.segments) {
            ASSERT_TRUE(Finite(seg->StartPoint()) && Finite(seg->EndPoint()));
            if (const auto* line = dynamic_cast<const TCCLLineSegment*>(seg.get())) {
                ASSERT_TRUE(std::isfinite(line->Slope()) && std::isfinite(line->Intercept()));
            }
        }
        if (b.segments.size() == 3) {
            const TCCLCircularArcSegment& arc = b.Arc();
            ASSERT_TRUE(std::isfinite(arc.StartRadius()) && std::isfinite(arc.EndRadius()));
            ASSERT_TRUE(Finite(CircleCentre(arc, arc.StartRadius())) &&
                        Finite(CircleCentre(arc, arc.EndRadius())));
        }
        uint8_t table[256];
        ASSERT_TRUE(CurveLut({xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[2]}, table));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(table[xs[i]], ys[i]);
    }
}

namespace {
struct GoldenCurve {
    TCCLPoint p0, p1, p2;
    std::array<uint8_t, 256> table;
};

// Produced by the native build; every build must reproduce them bit for bit.
const GoldenCurve kGolden[] = {
    {{0, 0},
     {100, 140},
     {255, 255},
     {0,   1,   3,   4,   6,   7,   9,   10,  12,  13,  15,  16,  18,  19,  21,  22,  24,  25,  27,  28,
      30,  31,  33,  34,  36,  37,  39,  40,  42,  43,  44,  46,  47,  49,  50,  52,  53,  55,  56,  58,
      59,  61,  62,  64,  65,  67,  68,  70,  71,  73,  74,  76,  77,  79,  80,  82,  83,  85,  86,  87,
      89,  90,  92,  93,  95,  96,  98,  99,  101, 102, 104, 105, 107, 108, 109, 111, 112, 113, 115, 116,
      117, 119, 120, 121, 122, 123, 125, 126, 127, 128, 129, 130, 132, 133, 134, 135, 136, 137, 138, 139,
      140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 152, 153, 154, 155, 156, 157, 158,
      159, 159, 160, 161, 162, 163, 164, 164, 165, 166, 167, 168, 168, 169, 170, 171, 171, 172, 173, 174,
      174, 175, 176, 176, 177, 178, 179, 179, 180, 181, 181, 182, 183, 183, 184, 185, 186, 186, 187, 188,
      188, 189, 190, 190, 191, 192, 193, 193, 194, 195, 195, 196, 197, 198, 198, 199, 200, 200, 201, 202,
      202, 203, 204, 205, 205, 206, 207, 207, 208, 209, 209, 210, 211, 212, 212, 213, 214, 214, 215, 216,
      216, 217, 218, 219, 219, 220, 221, 221, 222, 223, 223, 224, 225, 226, 226, 227, 228, 228, 229, 230,
      230, 231, 232, 233, 233, 234, 235, 235, 236, 237, 237, 238, 239, 240, 240, 241, 242, 242, 243, 244,
      244, 245, 246, 247, 247, 248, 249, 249, 250, 251, 251, 252, 253, 254, 254, 255}},
    {{0, 0},
     {128, 60},
     {255, 255},
     {0,   0,   1,   1,   2,   2,   2,   3,   3,   4,   4,   5,   5,   5,   6,   6,   7,   7,   7,   8,
      8,   9,   9,   9,   10,  10,  11,  11,  12,  12,  12,  13,  13,  14,  14,  14,  15,  15,  16,  16,
      16,  17,  17,  18,  18,  19,  19,  19,  20,  20,  21,  21,  21,  22,  22,  23,  23,  23,  24,  24,
      25,  25,  26,  26,  26,  27,  27,  28,  28,  28,  29,  29,  30,  30,  30,  31,  31,  32,  32,  33,
      33,  33,  34,  34,  35,  35,  35,  36,  36,  37,  37,  37,  38,  38,  39,  39,  40,  40,  40,  41,
      41,  42,  42,  43,  43,  44,  45,  45,  46,  46,  47,  47,  48,  49,  49,  50,  51,  51,  52,  53,
      54,  54,  55,  56,  57,  57,  58,  59,  60,  61,  62,  63,  64,  64,  65,  66,  67,  68,  69,  70,
      71,  72,  73,  74,  75,  77,  78,  79,  80,  81,  82,  83,  85,  86,  87,  88,  90,  91,  92,  93,
      95,  96,  98,  99,  100, 102, 103, 105, 107, 108, 110, 111, 113, 115, 117, 118, 120, 122, 123, 125,
      127, 129, 130, 132, 134, 135, 137, 139, 140, 142, 144, 146, 147, 149, 151, 152, 154, 156, 158, 159,
      161, 163, 164, 166, 168, 170, 171, 173, 175, 176, 178, 180, 182, 183, 185, 187, 188, 190, 192, 193,
      195, 197, 199, 200, 202, 204, 205, 207, 209, 211, 212, 214, 216, 217, 219, 221, 223, 224, 226, 228,
      229, 231, 233, 234, 236, 238, 240, 241, 243, 245, 246, 248, 250, 252, 253, 255}},
    {{74, 59},
     {78, 251},
     {247, 232},
     {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   59,  153, 247, 250, 251, 252,
      252, 253, 253, 253, 253, 253, 253, 253, 252, 252, 252, 252, 252, 252, 252, 252, 251, 251, 251, 251,
      251, 251, 251, 251, 250, 250, 250, 250, 250, 250, 250, 250, 249, 249, 249, 249, 249, 249, 249, 248,
      248, 248, 248, 248, 248, 248, 248, 247, 247, 247, 247, 247, 247, 247, 247, 246, 246, 246, 246, 246,
      246, 246, 246, 245, 245, 245, 245, 245, 245, 245, 244, 244, 244, 244, 244, 244, 244, 244, 243, 243,
      243, 243, 243, 243, 243, 243, 242, 242, 242, 242, 242, 242, 242, 242, 241, 241, 241, 241, 241, 241,
      241, 240, 240, 240, 240, 240, 240, 240, 240, 239, 239, 239, 239, 239, 239, 239, 239, 238, 238, 238,
      238, 238, 238, 238, 238, 237, 237, 237, 237, 237, 237, 237, 237, 236, 236, 236, 236, 236, 236, 236,
      235, 235, 235, 235, 235, 235, 235, 235, 234, 234, 234, 234, 234, 234, 234, 234, 233, 233, 233, 233,
      233, 233, 233, 233, 232, 232, 232, 232, 232, 232, 232, 231, 231, 231, 231, 231}},
    {{48, 167},
     {64, 2},
     {235, 35},
     {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 242, 223, 204, 186, 167, 148, 130, 111, 92,  74,  55,  36,  17,  12,  9,   7,
      6,   5,   4,   3,   2,   1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   3,   3,   3,   3,   3,
      4,   4,   4,   4,   4,   5,   5,   5,   5,   5,   6,   6,   6,   6,   6,   7,   7,   7,   7,   7,
      8,   8,   8,   8,   8,   9,   9,   9,   9,   9,   10,  10,  10,  10,  10,  11,  11,  11,  11,  11,
      12,  12,  12,  12,  12,  13,  13,  13,  13,  13,  14,  14,  14,  14,  14,  15,  15,  15,  15,  16,
      16,  16,  16,  16,  17,  17,  17,  17,  17,  18,  18,  18,  18,  18,  19,  19,  19,  19,  19,  20,
      20,  20,  20,  20,  21,  21,  21,  21,  21,  22,  22,  22,  22,  22,  23,  23,  23,  23,  23,  24,
      24,  24,  24,  24,  25,  25,  25,  25,  25,  26,  26,  26,  26,  26,  27,  27,  27,  27,  27,  28,
      28,  28,  28,  29,  29,  29,  29,  29,  30,  30,  30,  30,  30,  31,  31,  31,  31,  31,  32,  32,
      32,  32,  32,  33,  33,  33,  33,  33,  34,  34,  34,  34,  34,  35,  35,  35,  35,  35,  36,  36,
      36,  36,  36,  37,  37,  37,  37,  37,  38,  38,  38,  38,  38,  39,  39,  39}},
    {{0, 52},
     {35, 122},
     {69, 54},
     {52,  55,  58,  61,  65,  68,  71,  74,  77,  80,  84,  87,  90,  93,  96,  99,  102, 106, 109, 112,
      114, 115, 116, 117, 118, 119, 120, 120, 121, 121, 121, 122, 122, 122, 122, 122, 122, 122, 122, 122,
      121, 121, 120, 120, 119, 119, 118, 117, 116, 115, 113, 111, 108, 104, 101, 98,  95,  92,  89,  86,
      82,  79,  76,  73,  70,  67,  63,  60,  57,  54,  51,  48,  45,  41,  38,  35,  32,  29,  26,  22,
      19,  16,  13,  10,  7,   4,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0}},
    {{8, 179},
     {144, 250},
     {206, 49},
     {174, 174, 175, 176, 176, 177, 178, 178, 179, 180, 180, 181, 182, 182, 183, 184, 184, 185, 185, 186,
      187, 187, 188, 189, 189, 190, 191, 191, 192, 193, 193, 194, 194, 195, 196, 196, 197, 198, 198, 199,
      200, 200, 201, 202, 202, 203, 204, 204, 205, 205, 206, 207, 207, 208, 209, 209, 210, 211, 211, 212,
      213, 213, 214, 214, 215, 216, 216, 217, 218, 218, 219, 220, 220, 221, 222, 222, 223, 224, 224, 225,
      225, 226, 227, 227, 228, 229, 229, 230, 231, 231, 232, 233, 233, 234, 234, 235, 236, 236, 237, 238,
      238, 239, 240, 240, 241, 242, 242, 243, 243, 244, 245, 245, 246, 247, 247, 248, 249, 249, 250, 250,
      250, 251, 251, 251, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252,
      251, 251, 251, 250, 250, 250, 249, 249, 248, 248, 247, 246, 246, 245, 244, 244, 243, 242, 241, 240,
      239, 238, 237, 236, 235, 234, 232, 231, 229, 227, 225, 223, 221, 218, 213, 208, 203, 198, 193, 188,
      183, 177, 172, 167, 162, 157, 152, 147, 142, 136, 131, 126, 121, 116, 111, 106, 100, 95,  90,  85,
      80,  75,  70,  64,  59,  54,  49,  44,  39,  34,  28,  23,  18,  13,  8,   3,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0}},
    {{20, 0},
     {128, 200},
     {235, 255},
     {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   2,   4,   6,   8,   11,  13,  15,  17,  19,  21,  23,  25,  27,  29,  32,  34,  36,  38,  40,
      42,  44,  46,  48,  51,  53,  55,  57,  59,  61,  63,  65,  67,  70,  72,  74,  76,  78,  80,  82,
      84,  86,  88,  91,  93,  95,  97,  99,  101, 103, 105, 107, 110, 112, 114, 116, 118, 120, 122, 124,
      126, 129, 131, 133, 135, 137, 139, 141, 143, 145, 147, 149, 151, 153, 155, 157, 159, 160, 162, 164,
      165, 167, 168, 170, 171, 173, 174, 176, 177, 178, 180, 181, 182, 183, 185, 186, 187, 188, 189, 191,
      192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 205, 206, 207, 208, 209, 209,
      210, 211, 211, 212, 213, 213, 214, 215, 215, 216, 216, 217, 217, 218, 218, 219, 219, 220, 220, 221,
      221, 222, 222, 223, 223, 223, 224, 224, 225, 225, 226, 226, 227, 227, 228, 228, 228, 229, 229, 230,
      230, 231, 231, 232, 232, 232, 233, 233, 234, 234, 235, 235, 236, 236, 237, 237, 237, 238, 238, 239,
      239, 240, 240, 241, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 246, 247, 247, 248,
      248, 249, 249, 250, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
    {{0, 0},
     {128, 127},
     {255, 253},
     {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
      20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,
      40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,
      60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  71,  72,  73,  74,  75,  76,  77,  78,
      79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,
      99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
      119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138,
      139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158,
      159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178,
      179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198,
      199, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217,
      218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237,
      238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253}},
    {{71, 99},
     {104, 16},
     {152, 0},
     {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
      255, 255, 255, 252, 249, 246, 243, 240, 236, 233, 230, 227, 224, 220, 217, 214, 211, 208, 205, 201,
      198, 195, 192, 189, 185, 182, 179, 176, 173, 169, 166, 163, 160, 157, 153, 150, 147, 144, 141, 137,
      134, 131, 128, 125, 121, 118, 115, 112, 109, 105, 102, 99,  96,  93,  89,  86,  83,  80,  77,  73,
      70,  67,  64,  61,  57,  54,  51,  48,  45,  41,  38,  35,  33,  31,  29,  27,  26,  24,  23,  21,
      20,  19,  18,  17,  16,  15,  14,  14,  13,  12,  12,  11,  11,  10,  10,  9,   9,   9,   9,   8,
      8,   8,   8,   7,   7,   7,   7,   6,   6,   6,   6,   5,   5,   5,   5,   4,   4,   4,   4,   3,
      3,   3,   3,   2,   2,   2,   2,   1,   1,   1,   1,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0}},
    {{102, 178},
     {139, 224},
     {254, 255},
     {36,  37,  39,  40,  42,  43,  44,  46,  47,  49,  50,  51,  53,  54,  55,  57,  58,  60,  61,  62,
      64,  65,  67,  68,  69,  71,  72,  74,  75,  76,  78,  79,  81,  82,  83,  85,  86,  88,  89,  90,
      92,  93,  94,  96,  97,  99,  100, 101, 103, 104, 106, 107, 108, 110, 111, 113, 114, 115, 117, 118,
      120, 121, 122, 124, 125, 126, 128, 129, 131, 132, 133, 135, 136, 138, 139, 140, 142, 143, 145, 146,
      147, 149, 150, 152, 153, 154, 156, 157, 159, 160, 161, 163, 164, 165, 167, 168, 170, 171, 172, 174,
      175, 177, 178, 179, 181, 182, 184, 185, 186, 188, 189, 191, 192, 193, 195, 196, 197, 199, 200, 202,
      203, 204, 206, 207, 209, 210, 211, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 223, 224,
      225, 225, 226, 226, 227, 228, 228, 229, 229, 230, 230, 231, 231, 232, 232, 232, 233, 233, 234, 234,
      234, 235, 235, 235, 236, 236, 236, 236, 237, 237, 237, 237, 238, 238, 238, 238, 238, 239, 239, 239,
      239, 239, 240, 240, 240, 240, 241, 241, 241, 241, 241, 242, 242, 242, 242, 242, 243, 243, 243, 243,
      244, 244, 244, 244, 244, 245, 245, 245, 245, 245, 246, 246, 246, 246, 246, 247, 247, 247, 247, 248,
      248, 248, 248, 248, 249, 249, 249, 249, 249, 250, 250, 250, 250, 251, 251, 251, 251, 251, 252, 252,
      252, 252, 252, 253, 253, 253, 253, 254, 254, 254, 254, 254, 255, 255, 255, 255}},
};
} // namespace

TEST(CurveLut, FixedTriplesGiveTheSameTablesInEveryBuild) {
    for (const auto& g : kGolden) {
        uint8_t table[256];
        ASSERT_TRUE(CurveLut(g.p0, g.p1, g.p2, table));
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(table[i], g.table[i]) << g.p0.x << "," << g.p0.y << " " << g.p1.x << "," << g.p1.y
                                            << " " << g.p2.x << "," << g.p2.y << " at " << i;
    }
}
