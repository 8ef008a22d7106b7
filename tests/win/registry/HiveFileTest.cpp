#include "win/registry/HiveFile.h"

#include "win/core/Errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace win::registry;

HiveImage Sample() {
    HiveImage l_image;
    HiveKey l_root;
    l_root.strName = L"Line";
    l_root.values.push_back({L"Speed", 4, std::string("\x01\0\0\0", 4)});
    HiveKey l_axis;
    l_axis.nParent = 0;
    l_axis.strName = L"Axis";
    l_axis.strClass = L"Drive";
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

// Files with a sound checksum whose contents no save writes.
TEST(HiveFile, RefusesUnsoundContents) {
    const std::function<void(HiveImage&)> l_damages[] = {
        [](HiveImage& p) { p.keys[1].nParent = 2; },           // parent after the child
        [](HiveImage& p) { p.keys[0].nParent = 0; },           // the saved key with a parent
        [](HiveImage& p) { p.keys[2].nParent = 0xFFFFFFFFu; }, // a second top key
        [](HiveImage& p) { p.keys[2].nParent = 0, p.keys[2].strName = L"AXIS"; }, // twin
        [](HiveImage& p) { p.keys[2].strName = L""; },
        [](HiveImage& p) { p.keys[2].strName = L"a\\b"; },
        [](HiveImage& p) { p.keys[2].strName = std::wstring(256, L'k'); },
        [](HiveImage& p) {
            p.keys[0].values.push_back({L"speed", 4, "1234"});
        },
        [](HiveImage& p) { p.keys[1].security = "short"; },
        [](HiveImage& p) { p.keys.clear(); },
    };
    for (size_t l_i = 0; l_i < std::size(l_damages); ++l_i) {
        HiveImage l_image = Sample();
        l_damages[l_i](l_image);
        HiveImage l_back;
        EXPECT_EQ(DecodeHive(EncodeHive(l_image), l_back), win::ERROR_REGISTRY_CORRUPT) << l_i;
        EXPECT_TRUE(l_back.keys.empty());
    }
}

} // namespace
