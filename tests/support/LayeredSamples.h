// Small layered documents saved without a real composite: a group holding a
// run-length layer with a mask and a ZIP-compressed layer clipped to it, a
// vector-masked solid colour fill and a pattern fill on top. The robustness tests cut them, the
// fuzzers start from them.
#pragma once

#include "tests/support/LayerBuilder.h"

#include <cstddef>

// One plane of width x height samples of depth bits, a different value at
// every byte.
inline Bytes LayerPlane(int width, int height, int depth, unsigned seed)
{
    Bytes plane(static_cast<std::size_t>(width * height * depth / 8));
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<std::uint8_t>(i * 29 + seed * 71 + 3);
    return plane;
}

// A rectangle of 5 x 4 knots' worth of path: a closed subpath around the
// document's middle.
inline Bytes SampleVectorMask()
{
    ByteWriter w;
    w.U32(3).U32(0);
    w.U16(0).U16(4).Repeat(0, 22);
    const std::uint32_t points[4][2] = {
        {0x00400000, 0x00400000}, {0x00400000, 0x00C00000}, {0x00C00000, 0x00C00000}, {0x00C00000, 0x00400000}};
    for (const auto& point : points) {
        w.U16(1);
        for (int i = 0; i < 3; ++i)
            w.U32(point[0]).U32(point[1]);
    }
    return w.Get();
}

inline PsdFile LayeredSample(int mode, int depth)
{
    const int colors = mode == 1 ? 1 : mode == 4 ? 4 : 3;
    const int width = 5;
    const int height = 4;
    const std::size_t rowBytes = static_cast<std::size_t>(width * depth / 8);

    TestLayer base;
    base.bottom = height;
    base.right = width;
    base.name = "base";
    for (int c = -1; c < colors; ++c)
        base.channels.push_back(
            {c, RleChannel(LayerPlane(width, height, depth, static_cast<unsigned>(c + 1)), rowBytes)});
    base.channels.push_back({-2, RawChannel(LayerPlane(2, 2, depth, 9))});
    base.maskData = ByteWriter().U32(1).U32(1).U32(3).U32(3).U8(255).U8(0).U16(0).Get();

    TestLayer clipped;
    clipped.top = 1;
    clipped.left = 1;
    clipped.bottom = 3;
    clipped.right = 4;
    clipped.clipping = 1;
    clipped.blendMode = "mul ";
    clipped.opacity = 200;
    clipped.name = "clipped";
    const std::size_t clippedRow = static_cast<std::size_t>(3 * depth / 8);
    for (int c = -1; c < colors; ++c)
        clipped.channels.push_back(
            {c, ZipChannel(LayerPlane(3, 2, depth, static_cast<unsigned>(c + 5)), clippedRow, true, depth / 8)});
    clipped.blocks = TaggedBlockBytes("iOpa", {128, 0, 0, 0});

    TestLayer divider;
    divider.name = "</Layer group>";
    divider.blocks = TaggedBlockBytes("lsct", ByteWriter().U32(3).Get());
    TestLayer group;
    group.name = "group";
    group.blocks = TaggedBlockBytes("lsct", ByteWriter().U32(1).Text("8BIM").Text("pass").Get());

    TestLayer fill;
    fill.bottom = height;
    fill.right = width;
    fill.name = "fill";
    fill.blendMode = "scrn";
    fill.flags = 0x18;
    fill.blocks = ByteWriter()
                      .Append(TaggedBlockBytes("SoCo", SolidColorData(10, 200, 90)))
                      .Append(TaggedBlockBytes("vmsk", SampleVectorMask()))
                      .Get();

    TestLayer pattern;
    pattern.name = "pattern";
    pattern.opacity = 100;
    pattern.flags = 0x18;
    pattern.blocks = TaggedBlockBytes("PtFl", PatternFillData(u"sample"));
    std::vector<Bytes> patternPlanes;
    for (int c = 0; c < colors; ++c)
        patternPlanes.push_back(LayerPlane(2, 2, 8, static_cast<unsigned>(c + 20)));
    const Bytes patterns =
        TaggedBlockBytes("Patt", PatternBytes("sample", mode, 2, 2, patternPlanes, {255, 0, 128, 255}));

    PsdFile file;
    file.header = HeaderBytes(colors, height, width, depth, mode);
    file.resources = VersionInfoResource(false);
    const Bytes info = LayerInfoBytes({divider, base, clipped, group, fill, pattern});
    file.layers =
        depth == 8
            ? LayerSectionContent(info, patterns)
            : LayerSectionContent({}, ByteWriter().Append(TaggedBlockBytes("Lr16", info)).Append(patterns).Get());
    file.imageData = RawImageData(Bytes(static_cast<std::size_t>(colors) * rowBytes * height, 255));
    return file;
}
