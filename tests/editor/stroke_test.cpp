// tests/editor/stroke_test.cpp -- where a held stroke stamps between two polls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "editor/world.h"

namespace {
std::vector<StrokePoint> Stroke(int32_t fc, int32_t fr, int32_t tc, int32_t tr, int16_t w, int16_t h) {
    StrokePoint points[64];
    const int count = StrokeStamps(fc, fr, tc, tr, w, h, points, 64);
    return std::vector<StrokePoint>(points, points + count);
}
}  // namespace

TEST(StrokeStamps, RowZeroInJumpsOfSixCellsGetsEveryCell) {
    const std::vector<StrokePoint> first = Stroke(0, 0, 6, 0, 1, 1);
    ASSERT_EQ(first.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(first[size_t(k)].column, k + 1);
        EXPECT_EQ(first[size_t(k)].row, 0);
    }
}

TEST(StrokeStamps, AnUnmovedPointerStampsWhereItIs) {
    const std::vector<StrokePoint> same = Stroke(4, 5, 4, 5, 3, 2);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].column, 4);
    EXPECT_EQ(same[0].row, 5);
}

// For brushes and moves of every kind: the last stamp is at the pointer, no step moves the
// brush further than its size on either axis, and a 1 x 1 brush never takes a cell twice
// and takes the fewest cells a line of touching cells needs.
TEST(StrokeStamps, StepsNeverLeaveAGapAndEndAtThePointer) {
    const int16_t sizes[][2] = {{1, 1}, {2, 2}, {3, 1}, {1, 4}, {16, 12}, {5, 3}};
    for (const auto& size : sizes) {
        for (int dc = -15; dc <= 15; ++dc) {
            for (int dr = -11; dr <= 11; ++dr) {
                SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " by " << dc << "," << dr);
                const std::vector<StrokePoint> points = Stroke(20, 20, 20 + dc, 20 + dr, size[0], size[1]);
                ASSERT_FALSE(points.empty());
                EXPECT_EQ(points.back().column, 20 + dc);
                EXPECT_EQ(points.back().row, 20 + dr);
                int32_t c = 20, r = 20;
                std::set<std::pair<int32_t, int32_t>> seen;
                for (const StrokePoint& p : points) {
                    EXPECT_LE(std::abs(p.column - c), size[0]);
                    EXPECT_LE(std::abs(p.row - r), size[1]);
                    if (size[0] == 1 && size[1] == 1) {
                        EXPECT_TRUE(seen.insert({p.column, p.row}).second);
                    }
                    c = p.column;
                    r = p.row;
                }
                if (size[0] == 1 && size[1] == 1 && (dc != 0 || dr != 0)) {
                    EXPECT_EQ(int(points.size()), std::max(std::abs(dc), std::abs(dr)));
                }
            }
        }
    }
}

TEST(StrokeStamps, NeverMoreThanCapacity) {
    StrokePoint points[3];
    EXPECT_EQ(StrokeStamps(0, 0, 15, 0, 1, 1, points, 3), 3);
    EXPECT_EQ(points[2].column, 3);
}
