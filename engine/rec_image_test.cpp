/*
 * Tests the record image format from the dictionary rules up to unpacking. Images are packed from
 * small field tables, compared with bytes written by hand or damaged at known offsets, then
 * checked and read back through dictionaries with other storage. Damaged images usually get a
 * fresh checksum, so that the item walk has to find the fault and not the sum.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/le.h"
#include "engine/rec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A nonzero key number makes the field keyed with duplicates allowed; without one it is a plain
// field.
FieldDesc S(char* text, int16_t length, int8_t key = 0) {
    return FieldDesc{'S', key ? 'S' : 'N', key ? 'D' : 'N', length, key, text};
}
const FieldDesc END{'E', 'N', 'N', 0, 0, nullptr};

Bytes pack(const FieldDesc* fields, int size = 400, char tag = 0) {
    Bytes buffer(static_cast<size_t>(size));
    const int n = rec_pack(buffer.data(), size, fields, tag);
    // A failed pack shows up as an empty vector, which no successful pack can give.
    buffer.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return buffer;
}

// Re-seals a hand-damaged image so that only its item walk is wrong.
void reseal(Bytes& image) {
    le_put16(image.data() + REC_CHECKSUM, rec_checksum(image.data(), static_cast<int>(image.size())));
}

}  // namespace

TEST(RecDictionary, Validation) {
    char forty[41], fortyone[42];
    std::memset(forty, 'a', 40); forty[40] = 0;
    // Together with its zero this string needs 42 bytes, one more than the length of 41 given in
    // the table.
    std::memset(fortyone, 'a', 41); fortyone[41] = 0;
    int16_t number = 0;
    const struct { FieldDesc f; bool lengths; int16_t status; } table[] = {
        {S(forty, 41, 1), true, RF_OK},
        {S(fortyone, 41, 1), true, RF_STRING_TOO_LONG},
        {S(fortyone, 41, 1), false, RF_OK},            // rf_read does not check lengths
        {S(forty, 41, 15), true, RF_OK},
        {S(forty, 41, 16), true, RF_BAD_KEY_NUMBER},
        {S(forty, 41, -1), true, RF_BAD_KEY_NUMBER},
        {{'X', 'N', 'N', 2, 0, &number}, true, RF_BAD_DATA_TYPE},
        {{'I', 'Q', 'N', 2, 0, &number}, true, RF_BAD_KEY_TYPE},
        {{'I', 'N', 'X', 2, 0, &number}, true, RF_BAD_DUP_RULE},
        {{'B', 'N', 'N', 10241, 0, &number}, true, RF_BAD_LENGTH},
        {{'B', 'N', 'N', -1, 0, &number}, true, RF_BAD_LENGTH},
        {{'B', 'N', 'N', 10240, 0, &number}, true, RF_OK},
        {{'B', 'N', 'N', -1, 0, &number}, false, RF_OK},
    };
    for (const auto& row : table) {
        // Each row is checked as a one-field dictionary, so the expected status can come from that
        // row only.
        const FieldDesc fields[] = {row.f, END};
        EXPECT_EQ(rec_validate(fields, row.lengths), row.status) << row.f.data_type << row.f.length;
    }
    // The first failure wins, entry by entry.
    const FieldDesc two[] = {{'I', 'N', 'X', 2, 0, &number}, {'X', 'N', 'N', 2, 0, &number}, END};
    // The first entry has a bad duplicate rule and the second a bad data type. Although data types
    // are tested first within an entry, the earlier entry decides.
    EXPECT_EQ(rec_validate(two, true), RF_BAD_DUP_RULE);
    // A dictionary of only the 'E' entry is valid; the loop never looks at the codes of that
    // entry.
    EXPECT_EQ(rec_validate(&END, true), RF_OK);
}

TEST(RecDictionary, Signature) {
    char a[8] = "", b[20] = "";
    // 'S' 'S' 'D' 1: ((((83 << 1) + 83) << 1) + 68) << 1 ... = 2266.
    const FieldDesc one[] = {S(a, 8, 1), END};
    // Step by step the sum goes 166, 498, 1132, 2266.
    EXPECT_EQ(rec_signature(one), 2266);
    EXPECT_EQ(rec_signature(&END), 0);
    const FieldDesc other_length_and_place[] = {S(b, 20, 1), END};
    // Another length and another buffer leave the signature alone, which is what lets programs
    // with different storage read the same records.
    EXPECT_EQ(rec_signature(other_length_and_place), 2266);
    const FieldDesc other_key[] = {S(a, 8, 2), END};
    const FieldDesc other_rule[] = {{'S', 'S', 'U', 8, 1, a}, END};
    // The key number is the last part added, so 2 in place of 1 raises the sum by 2, to 2268.
    EXPECT_NE(rec_signature(other_key), 2266);
    EXPECT_NE(rec_signature(other_rule), 2266);
}

TEST(RecImage, PacksByteForByte) {
    // No fields at all: signature 0, tag, end marker; checksum over 00 FF FF is 0xFFFA.
    EXPECT_EQ(pack(&END, 400, 0), (Bytes{0x00, 0x00, 0xFA, 0xFF, 0x00, 0xFF, 0xFF}));

    char key[10] = "ab", empty_key[10] = "", note[10] = "", blob[3] = {'x', 0, 'z'};
    int16_t small = 5, zero = 0;
    const FieldDesc fields[] = {
        S(key, 10, 1), S(empty_key, 10, 2), S(note, 10),
        {'I', 'N', 'N', 2, 0, &small}, {'I', 'N', 'N', 2, 0, &zero},
        {'B', 'N', 'N', 3, 0, blob}, END,
    };
    const Bytes image = pack(fields, 400, 'T');
    // The first four bytes are placeholders for the signature and checksum, filled in below.
    Bytes expected = {0, 0, 0, 0, 'T',
                      0, 0, 'a', 'b', 0,          // keyed
                      1, 0, 0,                    // keyed and empty: still an item
                      3, 0, 5, 0,                 // empty note and zero integer: no items
                      5, 0, 3, 0, 'x', 0, 'z',
                      0xFF, 0xFF};
    // The signature is not part of the checksum, so these two steps could run in either order.
    le_put16(expected.data(), rec_signature(fields));
    reseal(expected);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(rec_check_image(image.data(), static_cast<int>(image.size()), fields), RF_OK);

    // The buffer must hold the whole image with its end marker.
    EXPECT_EQ(rec_pack(std::vector<uint8_t>(image.size()).data(), static_cast<int>(image.size()), fields, 'T'),
              static_cast<int>(image.size()));
    // One byte less fails at the last item, whose test already includes the end marker.
    EXPECT_EQ(rec_pack(std::vector<uint8_t>(image.size()).data(), static_cast<int>(image.size()) - 1, fields, 'T'),
              -1);
}

// The checksum of an image of any length is the format's sum over bytes 4 to the end: add the byte
// as a signed value, then double, in 16 bits.
TEST(RecImage, ChecksumIsTheByteByByteSum) {
    Bytes image(400);
    uint32_t seed = 12345;
    for (uint8_t& b : image) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    // Starts at 0 to cover images that end before the tag, where both sums are 0, and runs well
    // past 20, the length from which the shortcut starts skipping bytes after the tag.
    for (int length = 0; length <= static_cast<int>(image.size()); ++length) {
        uint16_t sum = 0;
        for (int i = REC_TAG; i < length; ++i)
            sum = static_cast<uint16_t>((sum + static_cast<int8_t>(image[static_cast<size_t>(i)])) * 2);
        EXPECT_EQ(rec_checksum(image.data(), length), static_cast<int16_t>(sum)) << length;
    }
}

TEST(RecImage, DamagedWalksAreRefused) {
    char key[10] = "ab";
    char blob[4] = "xyz";
    const FieldDesc fields[] = {S(key, 10, 1), {'B', 'N', 'N', 3, 0, blob}, END};
    const Bytes good = pack(fields);
    // Header, string item, block item and end marker. The offsets in the damage table depend on
    // this layout: the string item starts at 5, the block item at 10 and the marker at 17.
    ASSERT_EQ(good.size(), 5u + 5u + 7u + 2u);
    const auto check = [&](Bytes image) {
        return rec_check_image(image.data(), static_cast<int>(image.size()), fields);
    };
    // The checksum does not cover this byte, so only the signature test can notice the change.
    Bytes bad_sig = good; bad_sig[0] ^= 1;
    EXPECT_EQ(check(bad_sig), RF_DICT_MISMATCH);
    // Byte 7 is the 'a' of the key. The image is not resealed, so the checksum itself must fail.
    Bytes bad_sum = good; bad_sum[7] ^= 1;
    EXPECT_EQ(check(bad_sum), RF_BAD_CHECKSUM);

    // Overwriting the zero at 9 does not stop the string there: it runs on to the zero at 11, and
    // the walk then reads the block count 3 as a field number, which is out of range. Clearing
    // byte 18 turns the marker into 255, again no field.
    const struct { const char* what; int at; int value; } damage[] = {
        {"unknown field number", 5, 2},
        {"string without its zero", 9, 'c'},
        {"block count past the end", 12, 40},
        {"negative block count", 13, 0x80},
        {"no end marker", 18, 0},
    };
    for (const auto& d : damage) {
        Bytes image = good;
        image[static_cast<size_t>(d.at)] = static_cast<uint8_t>(d.value);
        reseal(image);
        EXPECT_EQ(check(image), RF_BAD_CHECKSUM) << d.what;
    }
    // The walk meets the marker as before, but one byte is left after it.
    Bytes longer = good; longer.push_back(0); reseal(longer);
    EXPECT_EQ(check(longer), RF_BAD_CHECKSUM);
    // At 15 bytes only one of the block's three bytes is left, so its count leads past the end.
    Bytes cut = good; cut.resize(15); reseal(cut);
    EXPECT_EQ(check(cut), RF_BAD_CHECKSUM);
    // Three bytes hold a matching signature but not a whole header.
    EXPECT_EQ(check(Bytes(good.begin(), good.begin() + 3)), RF_BAD_CHECKSUM);
}

TEST(RecImage, UnpackCutsClearsAndBounds) {
    static RecordFile file;
    char title[41] = "A Forty Character Title Is Long Enough!!";
    char comment[20] = "";
    int32_t count = 7;
    const FieldDesc writer[] = {S(title, 41, 1), S(comment, 20), {'L', 'N', 'N', 4, 0, &count}, END};
    const Bytes image = pack(writer, 400, 'q');
    const int n = static_cast<int>(image.size());

    char short_title[11];
    char got_comment[20] = "stale";
    int32_t got_count = 0;
    FieldDesc reader[] = {S(short_title, 11, 1), S(got_comment, 20), {'L', 'N', 'N', 4, 0, &got_count}, END};
    // The reader's title has length 11 and the writer's 41; the check passes because lengths are
    // not in the signature.
    ASSERT_EQ(rec_check_image(image.data(), n, reader), RF_OK);
    ASSERT_EQ(rec_unpack(&file, image.data(), n, reader), RF_OK);
    EXPECT_STREQ(short_title, "A Forty Ch");     // cut to length - 1
    EXPECT_STREQ(got_comment, "");               // no item: cleared
    EXPECT_EQ(got_count, 7);
    EXPECT_EQ(file.record_tag, 'q');

    // A field of length 0 receives nothing, not even a zero before its storage.
    char guard[2] = {'g', 'g'};
    // The storage starts at guard[1], so a zero written at length - 1 would land on guard[0].
    FieldDesc zero_length[] = {S(guard + 1, 0, 1), S(got_comment, 20), {'L', 'N', 'N', 4, 0, &got_count}, END};
    ASSERT_EQ(rec_unpack(&file, image.data(), n, zero_length), RF_OK);
    EXPECT_EQ(guard[0], 'g');
    EXPECT_EQ(guard[1], 'g');

    // A stored block longer than its storage: -28 and nothing written.
    char blob[6] = "12345";
    const FieldDesc block_writer[] = {{'B', 'N', 'N', 5, 0, blob}, S(title, 41, 1), END};
    const Bytes block_image = pack(block_writer);
    char small[3] = {'s', 's', 's'};
    char other[41] = "untouched";
    // The block comes before the title, so refusing it must also leave the later field untouched.
    FieldDesc block_reader[] = {{'B', 'N', 'N', 3, 0, small}, S(other, 41, 1), END};
    EXPECT_EQ(rec_unpack(&file, block_image.data(), static_cast<int>(block_image.size()), block_reader),
              RF_RECORD_TOO_LONG);
    EXPECT_STREQ(other, "untouched");
    EXPECT_EQ(small[0], 's');
    EXPECT_EQ(block_reader[0].length, 3);
    char room[8] = {};
    FieldDesc block_fits[] = {{'B', 'N', 'N', 8, 0, room}, S(other, 41, 1), END};
    ASSERT_EQ(rec_unpack(&file, block_image.data(), static_cast<int>(block_image.size()), block_fits), RF_OK);
    // The length goes in as the room available, 8, and comes out as the bytes received, so a
    // caller must set it again before reusing the entry.
    EXPECT_EQ(block_fits[0].length, 5);          // the stored count comes back
    EXPECT_EQ(std::string(room, 5), "12345");
}

// Unpacking from the items the check kept gives what walking the image gives, for images with fewer
// items than are kept and with more (which are walked again).
TEST(RecImage, UnpackFromTheCheckedItemsMatchesTheWalk) {
    static RecordFile file;
    // One size stays within the kept items and the other goes beyond them, which makes `complete`
    // true and then false.
    for (const int fields_count : {3, REC_ITEMS_KEPT + 6}) {
        SCOPED_TRACE(fields_count);
        std::vector<int16_t> values(static_cast<size_t>(fields_count));
        std::vector<FieldDesc> writer;
        for (int k = 0; k < fields_count; ++k) {
            // Values start at 1 because a zero in a field without a key would get no item and
            // change the number of items.
            values[static_cast<size_t>(k)] = static_cast<int16_t>(k + 1);
            // `values` already has its full size, so these addresses stay valid while the writer
            // grows.
            writer.push_back({'I', 'N', 'N', 2, 0, &values[static_cast<size_t>(k)]});
        }
        writer.push_back(END);
        const Bytes image = pack(writer.data(), 1000);
        const int n = static_cast<int>(image.size());
        std::vector<int16_t> walked(values.size()), kept(values.size());
        std::vector<FieldDesc> reader = writer;
        RecItems items{};
        ASSERT_EQ(rec_check_image(image.data(), n, reader.data(), &items), RF_OK);
        EXPECT_EQ(items.complete, fields_count <= REC_ITEMS_KEPT);
        // Kept items hold offsets into the image, not storage addresses, so the fields may be
        // pointed elsewhere between check and unpack.
        for (int k = 0; k < fields_count; ++k) reader[static_cast<size_t>(k)].location = &kept[static_cast<size_t>(k)];
        ASSERT_EQ(rec_unpack(&file, image.data(), n, reader.data(), &items), RF_OK);
        for (int k = 0; k < fields_count; ++k) reader[static_cast<size_t>(k)].location = &walked[static_cast<size_t>(k)];
        // Without the kept items, the same image is walked again into separate storage.
        ASSERT_EQ(rec_unpack(&file, image.data(), n, reader.data()), RF_OK);
        EXPECT_EQ(kept, values);
        EXPECT_EQ(walked, values);
    }
}

TEST(RecImage, KeysRebuiltFromItemsAreBounded) {
    static char text[300];
    std::memset(text, 'k', 299);
    text[299] = 0;
    const FieldDesc wide[] = {S(text, 300, 1), END};
    const Bytes image = pack(wide, 1000);
    int pos = REC_ITEMS;
    RecItem item;
    ASSERT_TRUE(rec_next_item(image.data(), static_cast<int>(image.size()), wide, pos, item));
    char key[REC_KEY_WORK_SIZE];
    // The stored string has 299 characters, so here the work buffer sets the limit, with one byte
    // left for the zero.
    EXPECT_EQ(rec_item_key(image.data(), item, wide[0], key), REC_KEY_WORK_SIZE - 1);
    const FieldDesc narrow[] = {S(text, 6, 1), END};
    // The same stored item is cut by the narrower field instead: length 6 leaves 5 characters.
    EXPECT_EQ(rec_item_key(image.data(), item, narrow[0], key), 5);
    EXPECT_STREQ(key, "kkkkk");
    const FieldDesc none[] = {S(text, 0, 1), END};
    EXPECT_EQ(rec_item_key(image.data(), item, none[0], key), 0);
    // The first step moved `pos` past the only item, so this one meets the end marker.
    EXPECT_FALSE(rec_next_item(image.data(), static_cast<int>(image.size()), wide, pos, item));
}
