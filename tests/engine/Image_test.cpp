#include "engine/Image.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <new>

TEST(Image, StrideIsTheRowPaddedToFourBytes) {
    const struct {
        int32_t width, stride;
    } cases[] = {{0, 0},          {1, 4},        {4, 12}, {5, 16}, {65535, 196608}, {715827881, 2147483644},
                 {715827882, -1}, {INT_MAX, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(StrideFor(c.width), c.stride) << c.width;
}

TEST(Image, AllocateGivesZeroedRowsOrLeavesTheImageAsItWas) {
    TBgrImage image;
    image.Allocate(5, 3);
    EXPECT_EQ(image.stride, 16);
    ASSERT_EQ(image.pixels.size(), 48u);
    EXPECT_EQ(image.Row(2), image.pixels.data() + 32);
    image.Row(1)[0] = 9;
    const TImageDesc d = image.Desc();
    EXPECT_EQ(d.pixels[16], 9);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.stride, 16);
    EXPECT_EQ(d.channels, 3);

    EXPECT_THROW(image.Allocate(INT_MAX, 1), std::bad_alloc);
    EXPECT_THROW(image.Allocate(-1, 1), std::bad_alloc);
    EXPECT_THROW(image.Allocate(1, -1), std::bad_alloc);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.pixels[16], 9);

    image.Allocate(2, 2);
    EXPECT_EQ(image.stride, 8);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(16, 0));
}

TEST(Image, CheckedBytesRefusesProductsThatWouldWrap) {
    const uint64_t max = std::numeric_limits<size_t>::max();
    const struct {
        int64_t count, rows, item;
        bool ok;
    } cases[] = {
        {0, 0, 3, true},
        {65535, 21846, 3, sizeof(size_t) >= 8}, // 4.3 GB: wraps in a 32-bit build
        {30000, 30000, 5, sizeof(size_t) >= 8},
        {1000, 1000, 3, true},
        {-1, 1, 3, false},
        {1, 1, -3, false},
        {int64_t(max / 3 + 1), 1, 3, false},
        {int64_t(1) << 62, 4, 4, false}, // wraps even in 64 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.rows) + " x " +
                     std::to_string(c.item));
        size_t bytes = 5;
        ASSERT_EQ(CheckedBytes(c.count, c.rows, c.item, bytes), c.ok);
        if (c.ok)
            EXPECT_EQ(uint64_t(bytes), uint64_t(c.count) * uint64_t(c.rows) * uint64_t(c.item));
        else
            EXPECT_EQ(bytes, 5u);
    }
}
