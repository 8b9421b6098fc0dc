// The committed picture, sound and help files: the shapes the program relies on, read from their
// bytes, and the resource list naming only files that exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// A file that can't be opened gives an empty vector, because iterators over a failed stream are at
// their end at once. Callers therefore check the size before they index into the bytes.
std::vector<uint8_t> read_all(const std::string& name) {
    std::ifstream in(std::string(SHELFLOG_RESOURCES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number by starting at its highest byte and shifting down to `at`: bytes 10
// 02 (hex) give 0x02, then 0x0210. At most four bytes fit the result. Reading past the end throws
// from `at()`, which fails the test.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}

TEST(Media, BitmapsAreSixteenColoursOfTheirSize) {
    struct Case {
        const char* file;
        uint32_t width, height;
    } const cases[] = {{"media/welcome.bmp", 128, 57}, {"media/books.bmp", 200, 175}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> b = read_all(c.file);
        ASSERT_GT(b.size(), 54u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le(b, 2, 4), b.size());
        EXPECT_EQ(le(b, 18, 4), c.width);
        EXPECT_EQ(le(b, 22, 4), c.height);
        EXPECT_EQ(le(b, 28, 2), 4u);  // bits per pixel
        // Rows of a bitmap are padded to whole 32-bit words. At 4 bits per pixel, 128 pixels are
        // 512 bits, so 16 words or 64 bytes; 200 pixels are 800 bits, so 25 words or 100 bytes.
        const uint32_t stride = (c.width * 4 + 31) / 32 * 4;
        EXPECT_EQ(b.size(), le(b, 10, 4) + stride * c.height);
    }
}

TEST(Media, IconHoldsTwoImagesOf32By32) {
    const std::vector<uint8_t> b = read_all("media/shelflog.ico");
    // The directory is a 6-byte header and two 16-byte entries, 38 bytes; the unchecked b[entry]
    // reads below rely on this.
    ASSERT_GE(b.size(), 6u + 2 * 16);
    EXPECT_EQ(le(b, 0, 2), 0u);
    EXPECT_EQ(le(b, 2, 2), 1u);  // an icon
    ASSERT_EQ(le(b, 4, 2), 2u);
    const uint32_t colours[] = {16, 2};
    for (int i = 0; i < 2; ++i) {
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(b[entry], 32);
        EXPECT_EQ(b[entry + 1], 32);
        EXPECT_EQ(b[entry + 2], colours[i]);
        // Offset plus length of the image must end within the file.
        EXPECT_LE(le(b, entry + 12, 4) + le(b, entry + 8, 4), b.size());
    }
    EXPECT_EQ(le(b, 6 + 12, 4), 6u + 2 * 16);  // the first image follows the directory
}

TEST(Media, SoundIsAShortPcmWave) {
    const std::vector<uint8_t> b = read_all("media/vorante.wav");
    ASSERT_GT(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    EXPECT_EQ(le(b, 20, 2), 1u);  // PCM
    const uint32_t bytes_per_second = le(b, 28, 4);
    const uint32_t data = le(b, 40, 4);
    ASSERT_GT(bytes_per_second, 0u);
    EXPECT_EQ(44 + data, b.size());
    const double seconds = double(data) / bytes_per_second;
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 3.0);
}

TEST(Media, ResourceListNamesOnlyExistingFiles) {
    const std::vector<uint8_t> qrc = read_all("resources.qrc");
    const std::string text(qrc.begin(), qrc.end());
    // The raw string needs its own delimiter because the pattern itself contains )".
    const std::regex file(R"re(<file alias="([^"]+)">([^<]+)</file>)re");
    int files = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), file); it != std::sregex_iterator(); ++it) {
        SCOPED_TRACE((*it)[2].str());
        EXPECT_FALSE(read_all((*it)[2].str()).empty());
        ++files;
    }
    // Without this count, a pattern that matched nothing would let the test pass.
    EXPECT_GE(files, 7);
}

}  // namespace
