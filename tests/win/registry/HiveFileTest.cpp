/*
 * Turns registry images into hive file bytes and back, all in memory, with no registry or disk
 * involved. An image is a flat list of keys that name their parent by index, so a parent has to
 * stand before its children. The tests compare an image with its decoded copy, search the encoded
 * bytes for expected text, decode a fixed file of the older format, and damage a sample image to
 * see it refused. The damage cases reach into the sample by index, so its layout and theirs must
 * change together.
 */
#include "win/registry/HiveFile.h"

#include "win/core/Errors.h"
#include "win/registry/RegTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace win::registry;

// Line, Axis and Deep stand at indexes 0, 1 and 2, each the parent of the next. The root leaves
// nParent at its default.
HiveImage Sample() {
    HiveImage l_image;
    HiveKey l_root;
    l_root.strName = L"Line";
    // The length is given because the data holds zero bytes, at which a plain literal would be
    // cut: without the 4 only one byte would remain.
    l_root.values.push_back({L"Speed", 4, std::string("\x01\0\0\0", 4)});
    HiveKey l_axis;
    l_axis.nParent = 0;
    l_axis.strName = L"Axis";
    l_axis.strClass = L"Drive";
    // The empty name is the default value. Eight bytes are "x" and its terminator where wchar_t
    // has 4 bytes.
    l_axis.values.push_back({L"", 1, std::string("x\0\0\0\0\0\0\0", 8)});
    HiveKey l_deep;
    l_deep.nParent = 1;
    l_deep.strName = L"Deep";
    l_image.keys = {l_root, l_axis, l_deep};
    return l_image;
}

TEST(HiveFile, RoundTrips) {
    HiveImage l_back;
    ASSERT_EQ(DecodeHive(EncodeHive(Sample()), l_back), 0u);
    ASSERT_EQ(l_back.keys.size(), 3u);
    EXPECT_EQ(l_back.keys[1].strClass, L"Drive");
    EXPECT_EQ(l_back.keys[2].nParent, 1u);
    EXPECT_EQ(l_back.keys[0].values[0].data, std::string("\x01\0\0\0", 4));
}

// String data as the registry calls take it: this build's wchar_t, with a terminator added. Zeros
// inside the text are kept, so the four characters a, 0, b, 0 become five.
std::string Bytes(const std::wstring& p_str) {
    return std::string(reinterpret_cast<const char*>(p_str.c_str()),
                       (p_str.size() + 1) * sizeof(wchar_t));
}

// Splits units by shifting, low byte first, so the result does not depend on the host's byte
// order. A terminator is included only if the caller counts it in p_nUnits.
std::string Utf16(const char16_t* p_psz, size_t p_nUnits) {
    std::string l_out;
    for (size_t l_i = 0; l_i < p_nUnits; ++l_i) {
        l_out += static_cast<char>(p_psz[l_i] & 0xFF);
        l_out += static_cast<char>(p_psz[l_i] >> 8);
    }
    return l_out;
}

// Names and string data are UTF-16 LE in the file, as a Windows program counts them, whatever
// the size of this build's wchar_t; string data that is no whole text keeps its bytes.
TEST(HiveFile, StringsAreUtf16LeInTheFile) {
    HiveImage l_image;
    HiveKey l_root;
    l_root.strName = L"Stra\u00dfe";
    // Five bytes are no whole number of characters for a wchar_t of 2 or 4 bytes, so this data
    // cannot be converted and must come back byte for byte.
    const std::string l_odd = Bytes(L"ab").substr(0, 5);
    l_root.values = {{L"Sz", win::REG_SZ, Bytes(L"M\u00fcller \u20ac\U0001F600")},
                     {L"Multi", win::REG_MULTI_SZ, Bytes(std::wstring(L"a\0b\0", 4))},
                     {L"Odd", win::REG_SZ, l_odd},
                     {L"Bin", win::REG_BINARY, std::string("\x4d\0\0\0", 4)}};
    l_image.keys = {l_root};
    const std::string l_file = EncodeHive(l_image);
    const char16_t l_sz[] = u"M\u00fcller \u20ac\U0001F600";
    // The last character needs two UTF-16 units, a surrogate pair, so the text is 10 units and
    // std::size adds the terminator: 11 units, 22 bytes.
    EXPECT_NE(l_file.find(Utf16(l_sz, std::size(l_sz))), std::string::npos);
    EXPECT_NE(l_file.find(Utf16(u"Stra\u00dfe", 6)), std::string::npos);
    EXPECT_NE(l_file.find(Utf16(u"a\0b\0\0", 5)), std::string::npos);

    HiveImage l_back;
    ASSERT_EQ(DecodeHive(l_file, l_back), 0u);
    ASSERT_EQ(l_back.keys.size(), 1u);
    EXPECT_EQ(l_back.keys[0].strName, L"Stra\u00dfe");
    ASSERT_EQ(l_back.keys[0].values.size(), 4u);
    // Compared with the input, not with the file: decoding must bring the text back to this
    // build's wchar_t.
    for (size_t l_i = 0; l_i < 4; ++l_i)
        EXPECT_EQ(l_back.keys[0].values[l_i].data, l_root.values[l_i].data) << l_i;
}

// A file of the first format (UTF-8 names, string data in 4-byte units) as that format wrote
// it: key "Line" with Name = "M\u00fcller" and Speed = 5, subkey "Axis".
const unsigned char kVersion1[] = {
    0x51, 0x56, 0x48, 0x49, 0x56, 0x45, 0x1a, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
    0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xd5, 0x2e, 0x50, 0xb3, 0x00, 0x00,
    0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x04, 0x00, 0x00, 0x00, 0x4c, 0x69, 0x6e, 0x65, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x4e, 0x61, 0x6d, 0x65, 0x01, 0x00, 0x00,
    0x00, 0x1c, 0x00, 0x00, 0x00, 0x4d, 0x00, 0x00, 0x00, 0xfc, 0x00, 0x00, 0x00, 0x6c, 0x00,
    0x00, 0x00, 0x6c, 0x00, 0x00, 0x00, 0x65, 0x00, 0x00, 0x00, 0x72, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x53, 0x70, 0x65, 0x65, 0x64, 0x04, 0x00, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
    0x00, 0x00, 0x41, 0x78, 0x69, 0x73, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(HiveFile, ReadsTheFirstFormat) {
    HiveImage l_back;
    ASSERT_EQ(
        DecodeHive(std::string(reinterpret_cast<const char*>(kVersion1), sizeof kVersion1), l_back),
        0u);
    ASSERT_EQ(l_back.keys.size(), 2u);
    EXPECT_EQ(l_back.keys[0].strName, L"Line");
    EXPECT_EQ(l_back.keys[1].strName, L"Axis");
    ASSERT_EQ(l_back.keys[0].values.size(), 2u);
    EXPECT_EQ(l_back.keys[0].values[0].strName, L"Name");
    // The old file's text must also arrive in the form Bytes gives, not as the file stores it.
    EXPECT_EQ(l_back.keys[0].values[0].data, Bytes(L"M\u00fcller"));
    EXPECT_EQ(l_back.keys[0].values[1].data, std::string("\x05\0\0\0", 4));
}

// Files with a sound checksum whose contents no save writes.
TEST(HiveFile, RefusesUnsoundContents) {
    // EncodeHive writes these images without complaint, so it is DecodeHive that has to check
    // parents, names, duplicates and descriptors.
    const std::function<void(HiveImage&)> l_damages[] = {
        [](HiveImage& p) { p.keys[1].nParent = 2; },           // parent after the child
        [](HiveImage& p) { p.keys[0].nParent = 0; },           // the saved key with a parent
        [](HiveImage& p) { p.keys[2].nParent = 0xFFFFFFFFu; }, // a second top key
        [](HiveImage& p) { p.keys[2].nParent = 0, p.keys[2].strName = L"AXIS"; }, // twin
        [](HiveImage& p) { p.keys[2].strName = L""; },
        [](HiveImage& p) { p.keys[2].strName = L"a\\b"; },
        [](HiveImage& p) { p.keys[2].strName = std::wstring(256, L'k'); },
        [](HiveImage& p) {
            // Differs from the sample's "Speed" only by case, which makes it a duplicate value
            // name.
            p.keys[0].values.push_back({L"speed", 4, "1234"});
        },
        // Unpaired surrogates, which the registry cannot keep.
        [](HiveImage& p) { p.keys[2].strName = L"Axis\xD86E"; },
        [](HiveImage& p) { p.keys[0].strClass = L"\xDC00"; },
        [](HiveImage& p) { p.keys[0].values[0].strName = L"Coun\xD86E\xFF"; },
        [](HiveImage& p) { p.keys[1].security = "short"; },
        // An owner offset near 4 GB, which must not wrap round to a small one.
        [](HiveImage& p) {
            // The offset is 0xFFFFFFFC. Added to a length of 8 in 32 bits it would give 4 and seem
            // to lie inside the 20 bytes.
            p.keys[1].security =
                std::string("\x01\0\0\x80\xFC\xFF\xFF\xFF", 8) + std::string(12, '\0');
        },
        [](HiveImage& p) { p.keys.clear(); },
    };
    for (size_t l_i = 0; l_i < std::size(l_damages); ++l_i) {
        // A fresh sample for each case, so that one damage cannot hide behind an earlier one.
        HiveImage l_image = Sample();
        l_damages[l_i](l_image);
        HiveImage l_back;
        EXPECT_EQ(DecodeHive(EncodeHive(l_image), l_back), win::ERROR_REGISTRY_CORRUPT) << l_i;
        // A refused file must not leave the keys decoded before the fault in the caller's image.
        EXPECT_TRUE(l_back.keys.empty());
    }
}

} // namespace
