// The host's reader of property lists, on well-formed and damaged bytes.
#include <gtest/gtest.h>

#include <optional>

#include "bridge/PropertyList.h"
#include "engine/Stream.h"

namespace {
std::vector<uint8_t> List(std::initializer_list<std::vector<uint8_t>> properties, int32_t count = -1) {
    std::vector<uint8_t> b = {1, 0, 0, 0, 0, 0};
    uint32_t n = count < 0 ? uint32_t(properties.size()) : uint32_t(count);
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(n >> (8 * i)));
    for (const auto& p : properties)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}
std::vector<uint8_t> Prop(const char (&key)[5], std::vector<uint8_t> data, std::optional<int32_t> length = {},
                          bool pad = true) {
    std::vector<uint8_t> b = {
        'M', 'I', 'B', '8', uint8_t(key[3]), uint8_t(key[2]), uint8_t(key[1]), uint8_t(key[0]), 0, 0, 0, 0};
    uint32_t n = length ? uint32_t(*length) : uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(n >> (8 * i)));
    b.insert(b.end(), data.begin(), data.end());
    while (pad && b.size() % 4)
        b.push_back(0);
    return b;
}
} // namespace

TEST(PropertyList, ReadsKeysTextsAndNumbers) {
    auto bytes = List({Prop("kind", {'M', 'F', 'B', '8'}), Prop("name", {3, 'A', 'b', 'c'}),
                       Prop("vers", {5, 0, 2, 0}), Prop("wx86", {'E', 'P', 0}), Prop("mode", {0x10, 0x40})});
    TPropertyList list = ParsePropertyList(bytes);
    ASSERT_EQ(list.properties.size(), 5u);
    EXPECT_EQ(list.signature, 1);
    EXPECT_EQ(list.properties[0].vendor, pipl::kVendor);
    EXPECT_EQ(list.Code(pipl::kKind), pipl::kFilterKind);
    EXPECT_EQ(list.PascalString(pipl::kName), "Abc");
    EXPECT_EQ(list.Int32(pipl::kVersion), (2 << 16) | 5);
    EXPECT_EQ(list.CString(pipl::kEntry32), "EP"); // length 3, padded to 4 in the data
    EXPECT_EQ(list.Find(pipl::kEntry32)->data.size(), 3u);
    EXPECT_EQ(ModeNames(list.Find(pipl::kModes)->data), (std::vector<std::string>{"RGB", "Lab"}));
    EXPECT_FALSE(list.Find(pipl::kEntry64));
}

TEST(PropertyList, DamagedListsAreRefusedOrReadSafely) {
    // Whatever the counts and lengths say, the reader stays inside the bytes.
    EXPECT_THROW(ParsePropertyList(List({Prop("kind", {1, 2, 3, 4})}, 2)), EStreamError);
    EXPECT_THROW(ParsePropertyList(List({}, 0x7FFFFFFF)), EStreamError);
    EXPECT_THROW(ParsePropertyList(List({Prop("name", {1, 2}, 400)})), EStreamError);
    EXPECT_THROW(ParsePropertyList(List({Prop("name", {1, 2}, -4)})), EStreamError);
    EXPECT_THROW(ParsePropertyList(std::vector<uint8_t>{1, 0, 0}), EStreamError);
    // A last property without its padding is complete.
    EXPECT_EQ(ParsePropertyList(List({Prop("wx86", {'A', 0}, {}, false)})).CString(pipl::kEntry32), "A");
    // A length byte larger than the data is no text; a string without zero ends with the data.
    TPropertyList list =
        ParsePropertyList(List({Prop("name", {9, 'x'}), Prop("enbl", {'a', 'b', 'c', 'd'})}));
    EXPECT_FALSE(list.PascalString(pipl::kName));
    EXPECT_EQ(list.CString(pipl::kEnable), "abcd");
    EXPECT_FALSE(list.Int32(pipl::kName));
}
