/*
 * Calls SkipLayerAndMaskInfo by itself on a stream placed after 16 earlier bytes, then checks its
 * result and where it leaves the stream.
 */
#include "psd/PsdDocument.h"
#include "tests/psd/StageStream.h"

#include <gtest/gtest.h>

namespace {

TEST(SkipLayerAndMaskInfo, StepsOverTheSectionBySignedLength)
{
    // 16 bytes of earlier sections come first, so that a step back can land
    // inside the file.
    const Bytes earlier(16, 0x11);
    struct Case {
        const char* what;
        Bytes section;
        bool result;
        long position; // -1: where the platform left it
    };
    // The expected position is 16 + 4 + the signed length: 10 gives 30, and -8 gives 12. A length
    // of 100 gives 120, beyond the end, and still succeeds. 0xFFFFFF00 is -256, which would lead
    // to -236, so the step fails. A length cut short leaves the stream at the end of the file, 18.
    const Case cases[] = {
        {"empty section", U32Bytes(0), true, 20},
        {"ten bytes", ByteWriter().U32(10).Repeat(5, 10).U8(0).Get(), true, 30},
        {"odd length", ByteWriter().U32(3).Repeat(5, 4).Get(), true, 23},
        {"past the end of the file", ByteWriter().U32(100).Repeat(5, 4).Get(), true, 120},
        {"length cut off by the end of the file", {0, 0}, true, 18},
        {"back into the earlier sections", U32Bytes(static_cast<std::uint32_t>(-8)), true, 12},
        {"back before the start of the file", U32Bytes(0xFFFFFF00), false, -1},
        {"length with only its top bit set", U32Bytes(0x80000000), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPsdDocument document;
        StageStream stream = StreamOf(ByteWriter().Append(earlier).Append(c.section).Get());
        ASSERT_EQ(std::fseek(stream.get(), 16, SEEK_SET), 0);
        EXPECT_EQ(document.SkipLayerAndMaskInfo(stream.get()), c.result);
        if (c.position >= 0) {
            EXPECT_EQ(Position(stream), c.position);
        }
    }
}

} // namespace
