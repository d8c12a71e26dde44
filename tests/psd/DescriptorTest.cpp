/*
 * Builds descriptors byte by byte and checks that they are read into the right values or refused.
 * The helpers append to the caller's ByteWriter and return it, so that a value can be chained onto
 * its key. Nothing ties an object's item count to the items written after it; the two must be kept
 * equal by hand. The gradient goes through ReadFillLayer into a LayerRecord, while the other tests
 * call ReadDescriptor directly.
 */
#include "psd/Descriptor.h"

#include "psd/LayerParts.h"
#include "tests/support/LayerBuilder.h"

#include <gtest/gtest.h>

namespace {

ByteWriter& Long(ByteWriter& w, const std::string& key, std::int32_t value)
{
    return DescriptorKey(w, key).Text("long").U32(static_cast<std::uint32_t>(value));
}

// An object opens with a name, empty here, then its class ID in the same form as a key, then the
// item count. With fewer items than promised, the reader would take the bytes that follow for
// keys.
ByteWriter& ObjectStart(ByteWriter& w, const std::string& classId, std::uint32_t items)
{
    UnicodeText(w, u"");
    return DescriptorKey(w, classId).U32(items);
}

Bytes GradientData()
{
    ByteWriter w;
    // The descriptor version, which ReadFillLayer expects ahead of the object itself.
    w.U32(16);
    ObjectStart(w, "null", 5);
    DescriptorKey(w, "Type").Text("enum");
    DescriptorKey(w, "GrdT");
    DescriptorKey(w, "Rdl ");
    DescriptorKey(w, "Angl").Text("UntF").Text("#Ang").Append(DoubleBytes(45));
    DescriptorKey(w, "Rvrs").Text("bool").U8(1);
    DescriptorKey(w, "Ofst").Text("Objc");
    ObjectStart(w, "Pnt ", 2);
    DescriptorKey(w, "Hrzn").Text("UntF").Text("#Prc").Append(DoubleBytes(10));
    DescriptorKey(w, "Vrtc").Text("UntF").Text("#Prc").Append(DoubleBytes(-20));
    DescriptorKey(w, "Grad").Text("Objc");
    ObjectStart(w, "Grdn", 2);
    DescriptorKey(w, "Clrs").Text("VlLs").U32(2);
    // The stops differ in each number: inks 0 and 100, locations 0 and 4096, midpoints 50 and 25.
    // The test looks at the second, so a reader that repeated the first would be noticed.
    for (int stop = 0; stop < 2; ++stop) {
        w.Text("Objc");
        ObjectStart(w, "Clrt", 3);
        DescriptorKey(w, "Clr ").Text("Objc");
        ObjectStart(w, "CMYC", 4);
        for (const char* ink : {"Cyn ", "Mgnt", "Ylw ", "Blck"})
            DescriptorKey(w, ink).Text("doub").Append(DoubleBytes(stop * 100.0));
        Long(w, "Lctn", stop * 4096);
        Long(w, "Mdpn", 50 - stop * 25);
    }
    DescriptorKey(w, "Trns").Text("VlLs").U32(1).Text("Objc");
    // No "Mdpn" is written for this stop, so the midpoint of 50 that the test expects is the
    // reader's default.
    ObjectStart(w, "TrnS", 2);
    DescriptorKey(w, "Opct").Text("UntF").Text("#Prc").Append(DoubleBytes(75));
    Long(w, "Lctn", 2048);
    return w.Get();
}

TEST(ReadFillLayer, ReadsAGradientFromItsDescriptor)
{
    const Bytes data = GradientData();
    CSpanReader reader(data.data(), data.size());
    LayerRecord record;
    std::string patternId;
    ASSERT_TRUE(ReadFillLayer("GdFl", reader, record, patternId));
    EXPECT_EQ(record.nFillKind, FillKind::kGradient);
    const GradientFill& gradient = record.gradient;
    EXPECT_EQ(gradient.nType, GradientType::kRadial);
    EXPECT_EQ(gradient.fAngle, 45);
    EXPECT_TRUE(gradient.bReverse);
    EXPECT_EQ(gradient.fOffsetX, 10);
    EXPECT_EQ(gradient.fOffsetY, -20);
    ASSERT_EQ(gradient.colorStops.size(), 2u);
    EXPECT_EQ(gradient.colorStops[1].nLocation, 4096);
    EXPECT_EQ(gradient.colorStops[1].nMidpoint, 25);
    EXPECT_EQ(gradient.colorStops[1].color.nSpace, FillColorSpace::kCmyk);
    EXPECT_EQ(gradient.colorStops[1].color.values[3], 100);
    ASSERT_EQ(gradient.opacityStops.size(), 1u);
    EXPECT_EQ(gradient.opacityStops[0].fOpacity, 75);
    EXPECT_EQ(gradient.opacityStops[0].nLocation, 2048);
    EXPECT_EQ(gradient.opacityStops[0].nMidpoint, 50);
}

TEST(ReadDescriptor, StepsOverEveryOtherTypeInStep)
{
    ByteWriter w;
    // A value's length follows from its type, so misjudging one type throws off all the items
    // behind it. "last" therefore ends the object: 42 there, with no bytes left, shows that the
    // eight items before it were consumed to the exact byte.
    ObjectStart(w, "null", 9);
    DescriptorKey(w, "tdta").Text("tdta").U32(3).Text("abc");
    DescriptorKey(w, "alis").Text("alis").U32(2).Text("xy");
    // A 64-bit integer, high half first: 0 and 7 make 7.
    DescriptorKey(w, "comp").Text("comp").U32(0).U32(7);
    DescriptorKey(w, "text").Text("TEXT");
    UnicodeText(w, u"name");
    DescriptorKey(w, "type").Text("type");
    UnicodeText(w, u"");
    DescriptorKey(w, "Clss");
    DescriptorKey(w, "refr").Text("obj ").U32(2).Text("Idnt").U32(5).Text("Enmr");
    UnicodeText(w, u"");
    DescriptorKey(w, "Lyr ");
    DescriptorKey(w, "Ordn");
    DescriptorKey(w, "Trgt");
    DescriptorKey(w, "unfl").Text("UnFl").Text("#Pxl").U32(2).Append(DoubleBytes(1)).Append(DoubleBytes(2));
    DescriptorKey(w, "a longer key").Text("GlbO");
    ObjectStart(w, "null", 0);
    Long(w, "last", 42);
    const Bytes bytes = w.Get();
    CSpanReader reader(bytes.data(), bytes.size());
    DescriptorValue object;
    ASSERT_TRUE(ReadDescriptor(reader, object));
    EXPECT_EQ(reader.Left(), 0u);
    EXPECT_EQ(object.Number("last", 0), 42);
    EXPECT_EQ(object.Number("comp", 0), 7);
    ASSERT_NE(object.Find("text"), nullptr);
    EXPECT_EQ(object.Find("text")->strText, u"name");
    EXPECT_NE(object.Find("a longer key"), nullptr);
}

TEST(ReadDescriptor, RefusesWhatItCannotBound)
{
    ByteWriter nested;
    // Writes kDeepestDescriptor + 2 objects, each holding the next, and an empty one after the
    // loop ends the chain. The bytes are complete, so the depth alone is the reason to refuse
    // them.
    for (int level = 0; level <= kDeepestDescriptor + 1; ++level) {
        ObjectStart(nested, "null", 1);
        DescriptorKey(nested, "next").Text("Objc");
    }
    ObjectStart(nested, "null", 0);

    ByteWriter many;
    ObjectStart(many, "null", 0xFFFFFFFF);
    for (int i = 0; i < 4; ++i)
        Long(many, "item", i);

    ByteWriter longKey;
    ObjectStart(longKey, "null", 1);
    longKey.U32(0x7FFFFFFF).Text("long");

    ByteWriter unknown;
    ObjectStart(unknown, "null", 1);
    DescriptorKey(unknown, "what").Text("zzzz").U32(0);

    ByteWriter longText;
    ObjectStart(longText, "null", 1);
    // 0x40000000 units of two bytes make 0x80000000 bytes, one more than a signed 32-bit size can
    // hold, while a single unit follows.
    DescriptorKey(longText, "text").Text("TEXT").U32(0x40000000).U16('a');

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nested too deep", nested.Get()},
        {"more items than bytes", many.Get()},
        {"a key longer than the bytes", longKey.Get()},
        {"an unknown type", unknown.Get()},
        {"a text longer than the bytes", longText.Get()},
        {"cut off", Prefix(GradientData(), 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSpanReader reader(c.bytes.data(), c.bytes.size());
        DescriptorValue object;
        EXPECT_FALSE(ReadDescriptor(reader, object));
    }
}

} // namespace
