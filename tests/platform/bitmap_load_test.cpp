// The bitmaps as the windows load them through wxWidgets.

#include "platform/bitmap_resource.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Expected {
    const char* name;
    int width;
    int height;
};

const Expected kBitmaps[] = {
    {"zephyrlogo", 171, 332},
    {"wiztest", 116, 260},
    {"wiztest2", 116, 260},
};

TEST(BitmapLoadTest, EveryBitmapLoadsAtItsSize) {
    for (const Expected& e : kBitmaps) {
        const wxBitmap bitmap = loadBitmapResource(e.name);
        ASSERT_TRUE(bitmap.IsOk()) << e.name;
        EXPECT_EQ(bitmap.GetWidth(), e.width) << e.name;
        EXPECT_EQ(bitmap.GetHeight(), e.height) << e.name;
    }
    EXPECT_FALSE(loadBitmapResource("missing").IsOk());
    EXPECT_FALSE(platform::loadImageResource("missing").IsOk());
}

// The decoded picture matches the file: the top-left pixel is the first of
// the last row stored (rows are bottom-up), in blue-green-red order or through
// the palette.
TEST(BitmapLoadTest, DecodedPixelsMatchTheFile) {
    for (const Expected& e : kBitmaps) {
        SCOPED_TRACE(e.name);
        const wxImage image = platform::loadImageResource(e.name);
        ASSERT_TRUE(image.IsOk());
        ASSERT_EQ(image.GetWidth(), e.width);
        platform::ResourceBytes bytes{nullptr, 0};
        ASSERT_TRUE(platform::findBitmapResource(e.name, bytes));
        const unsigned char* p = bytes.data;
        const std::uint32_t offset = p[10] | p[11] << 8;
        const int bits = p[28];
        const std::size_t stride = ((e.width * bits + 31) / 32) * 4;
        const unsigned char* topRow = p + offset + stride * (e.height - 1);
        unsigned char r, g, b;
        if (bits == 24) {
            b = topRow[0], g = topRow[1], r = topRow[2];
        } else {
            const unsigned char* colour = p + 54 + 4 * (topRow[0] >> 4);
            b = colour[0], g = colour[1], r = colour[2];
        }
        EXPECT_EQ(image.GetRed(0, 0), r);
        EXPECT_EQ(image.GetGreen(0, 0), g);
        EXPECT_EQ(image.GetBlue(0, 0), b);
    }
}

}  // namespace
