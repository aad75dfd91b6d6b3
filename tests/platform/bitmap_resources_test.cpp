// The bitmaps compiled into the executable: found by name, byte for byte the
// files in resources/, with the sizes and colour depths the windows expect.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The width, height and colour depth the windows expect for each compiled-in bitmap.
struct Expected {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
};

const Expected kBitmaps[] = {
    {"zephyrlogo", 171, 332, 24},
    {"wiztest", 116, 260, 4},
    {"wiztest2", 116, 260, 4},
};

// Little-endian reads. The top byte is widened to uint32 before the shift by 24 so that a byte of
// 0x80 or more does not shift into an int's sign bit.
std::uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A file that cannot be opened yields an empty string, so the comparison at 397 fails rather than
// crashing.
std::string sourceFile(const char* name) {
    std::ifstream in(std::string(ZEPHYR_RESOURCE_DIR) + "/" + name + ".bmp", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(BitmapResourcesTest, EachBitmapIsTheUncompressedBmpFile) {
    for (const Expected& e : kBitmaps) {
        SCOPED_TRACE(e.name);
        platform::ResourceBytes bytes{nullptr, 0};
        ASSERT_TRUE(platform::findBitmapResource(e.name, bytes));
        ASSERT_NE(bytes.data, nullptr);
        ASSERT_GE(bytes.size, 54u);
        const unsigned char* p = bytes.data;

        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), bytes.size), sourceFile(e.name));

        EXPECT_EQ(p[0], 'B');
        EXPECT_EQ(p[1], 'M');
        EXPECT_EQ(u32(p + 2), bytes.size);               // file size
        EXPECT_EQ(u32(p + 14), 40u);                     // BITMAPINFOHEADER
        EXPECT_EQ(static_cast<int>(u32(p + 18)), e.width);
        EXPECT_EQ(static_cast<int>(u32(p + 22)), e.height);  // positive: bottom-up rows
        EXPECT_EQ(u16(p + 26), 1);                       // planes
        EXPECT_EQ(u16(p + 28), e.bitsPerPixel);
        EXPECT_EQ(u32(p + 30), 0u);                      // BI_RGB, uncompressed

        // Depths of 8 bits or less carry 2^bits palette entries of four bytes each: 4 bits gives
        // 16 entries, so the pixels start at 14+40+64 = 118; 24 bits has no palette and starts at
        // 54.
        const std::uint32_t paletteEntries = e.bitsPerPixel <= 8 ? 1u << e.bitsPerPixel : 0;
        const std::uint32_t colorsUsed = u32(p + 46);
        EXPECT_TRUE(colorsUsed == 0 || colorsUsed == paletteEntries) << colorsUsed;
        const std::uint32_t offset = u32(p + 10);
        EXPECT_EQ(offset, 14 + 40 + 4 * paletteEntries);
        // Rows are padded to 4 bytes: 171*24 = 4104 bits gives (4104+31)/32*4 = 516 bytes, and
        // 116*4 = 464 bits gives 60 bytes instead of 58.
        const std::size_t stride = ((e.width * e.bitsPerPixel + 31) / 32) * 4;
        // Equality, not ≥, so no trailing bytes may follow the last row.
        EXPECT_EQ(bytes.size, offset + stride * e.height);
    }
}

TEST(BitmapResourcesTest, UnknownNamesAreNotFound) {
    // Empty names, prefixes, names with the file extension and near misses must all be rejected.
    for (const char* name : {"", "zephyr", "zephyrlogo.bmp", "wiztest3", "embedded"}) {
        platform::ResourceBytes bytes{nullptr, 0};
        EXPECT_FALSE(platform::findBitmapResource(name, bytes)) << name;
        // On failure the output's data stays null.
        EXPECT_EQ(bytes.data, nullptr);
    }
}

}  // namespace
