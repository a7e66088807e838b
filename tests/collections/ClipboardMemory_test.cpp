// The "Chromira Colors Format" reader holds little more than the entries it makes, whatever the
// shape of the payload: counted by this program's own heap (HeapPeak.cpp).

#include <gtest/gtest.h>

#include "ChromiraPayloads.h"
#include "HeapPeak.h"
#include "collections/ColorClipboard.h"

namespace {

constexpr size_t kPayload = size_t(1) << 20;

TEST(ChromiraClipboardMemory, PeakIsASmallMultipleOfThePayload) {
    size_t smallest = 0;
    const struct {
        const char* what;
        std::vector<uint8_t> payload;
        size_t pasted;
    } cases[] = {
        {"one-byte elements", chromira::OneByteElements(kPayload), 0},
        {"smallest complete colours", chromira::SmallestColours(kPayload, smallest), smallest},
        {"one large picture", chromira::OneLargePicture(kPayload), 1},
        {"colours of one-byte children", chromira::ColoursOfOneByteChildren(kPayload), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPaletteEntries entries;
        bool read = false;
        const int64_t peak = HeapPeakOf([&] { read = DecodeChromiraColors(c.payload, entries); });
        ASSERT_TRUE(read);
        EXPECT_EQ(entries.size(), c.pasted);
        EXPECT_LE(peak, int64_t(3 * c.payload.size()))
            << double(peak) / double(c.payload.size()) << " bytes a byte";
    }
    EXPECT_GT(smallest, 10000u);
}

TEST(ChromiraClipboardMemory, PayloadsOverTheLimitAreRefusedUnread) {
    std::vector<uint8_t> payload = chromira::OneLargePicture(kMaxChromiraPayloadBytes + 1);
    ASSERT_EQ(payload.size(), kMaxChromiraPayloadBytes + 1);
    TPaletteEntries entries;
    bool read = true;
    const int64_t peak = HeapPeakOf([&] { read = DecodeChromiraColors(payload, entries); });
    EXPECT_FALSE(read);
    EXPECT_TRUE(entries.empty());
    EXPECT_LT(peak, 4096);
    payload = chromira::OneLargePicture(kMaxChromiraPayloadBytes);
    EXPECT_TRUE(DecodeChromiraColors(payload, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->DIB.size(), kMaxChromiraPayloadBytes - chromira::kLargePictureOverhead);
}

} // namespace
