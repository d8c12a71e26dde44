// A small set of well-formed PSD files, one of every kind the reader knows:
// each colour mode at 8 and 16 bits, raw and run-length, with every image
// resource the reader recognises. The robustness tests damage them; the
// fuzzer's seed writer writes them out as its starting corpus.
#pragma once

#include "tests/support/LayeredSamples.h"
#include "tests/support/PsdBuilder.h"

#include <string>
#include <vector>

struct SampleFile {
    std::string name;
    Bytes bytes;
};

// Every image resource that the reader keeps, and one that it steps over.
inline Bytes EveryKnownResource()
{
    ByteWriter legacy;
    legacy.U16(3).U16(2).U16(2).U16(8).U16(3);
    ByteWriter names;
    names.U8(5).Text("Alpha").U8(4).Text("Mask");
    ByteWriter display;
    display.U16(0).U16(65535).U16(0).U16(0).U16(0).U16(50).U8(1).U8(0);
    ByteWriter thumbnail;
    thumbnail.U32(1).U32(2).U32(2).U32(8).U32(16).U32(4).U16(24).U16(1).U32(0xFFD8FFD9);
    ByteWriter angle;
    angle.U32(120);
    ByteWriter resources;
    resources.Append(ResourceBlockBytes(1000, legacy.Get()))
        .Append(ResolutionResource(72, 72))
        .Append(ResourceBlockBytes(1006, names.Get()))
        .Append(ResourceBlockBytes(1007, display.Get()))
        .Append(ResourceBlockBytes(1033, thumbnail.Get()))
        .Append(ResourceBlockBytes(1034, {1, 0}))
        .Append(ResourceBlockBytes(1036, thumbnail.Get(), "thumb"))
        .Append(ResourceBlockBytes(1037, angle.Get()))
        .Append(ResourceBlockBytes(1046, {0, 4}))
        .Append(ResourceBlockBytes(1047, {0, 1}))
        .Append(ResourceBlockBytes(1039, {1, 2, 3, 4, 5}));
    return resources.Get();
}

// Planar sample bytes, a different value at every byte.
inline Bytes SamplePlanes(std::size_t count)
{
    Bytes planes(count);
    for (std::size_t i = 0; i < count; ++i)
        planes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return planes;
}

inline Bytes SamplePalette()
{
    Bytes palette(768);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i * 7);
    return palette;
}

// One picture of width x height, every channel from SamplePlanes.
inline PsdFile SamplePicture(int channels, int width, int height, int depth, int mode, bool runLength)
{
    const std::size_t rowBytes = depth == 1 ? static_cast<std::size_t>(width + 7) / 8
                                            : static_cast<std::size_t>(width) * static_cast<std::size_t>(depth / 8);
    const Bytes planes = SamplePlanes(rowBytes * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels));
    PsdFile file;
    file.header =
        HeaderBytes(channels, static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(width), depth, mode);
    if (mode == 2)
        file.colorModeData = SamplePalette();
    file.resources = EveryKnownResource();
    file.imageData = runLength ? RleImageData(planes, channels, height, rowBytes) : RawImageData(planes);
    return file;
}

// A run-length picture of 256 x 256 pixels, 8 bits, each row two repeat
// runs of 128 bytes whose values change from row to row and channel to
// channel.
inline Bytes RepeatedRunsPicture(int channels, int mode)
{
    constexpr int kSide = 256;
    ByteWriter data;
    data.U16(1);
    for (int row = 0; row < channels * kSide; ++row)
        data.U16(4);
    for (int row = 0; row < channels * kSide; ++row)
        data.U8(0x81).U8(static_cast<unsigned>(row * 7)).U8(0x81).U8(static_cast<unsigned>(row * 13 + 64));
    PsdFile file;
    file.header = HeaderBytes(channels, kSide, kSide, 8, mode);
    file.imageData = data.Get();
    return file.Build();
}

inline std::vector<SampleFile> SampleFiles()
{
    struct Kind {
        const char* name;
        int channels;
        int depth;
        int mode;
    };
    static const Kind kinds[] = {
        {"gray8", 1, 8, 1},   {"gray16", 1, 16, 1},       {"grayalpha8", 2, 8, 1}, {"indexed8", 1, 8, 2},
        {"rgb8", 3, 8, 3},    {"rgb16", 3, 16, 3},        {"rgba8", 4, 8, 3},      {"cmyk8", 4, 8, 4},
        {"cmyk16", 4, 16, 4}, {"multichannel8", 3, 8, 7}, {"duotone8", 1, 8, 8},   {"lab8", 3, 8, 9},
        {"lab16", 3, 16, 9},  {"bitmap1", 1, 1, 0},       {"rgb32", 3, 32, 3},
    };
    std::vector<SampleFile> files;
    for (const Kind& kind : kinds) {
        files.push_back({std::string(kind.name) + "-raw",
                         SamplePicture(kind.channels, 3, 2, kind.depth, kind.mode, false).Build()});
        files.push_back(
            {std::string(kind.name) + "-rle", SamplePicture(kind.channels, 3, 2, kind.depth, kind.mode, true).Build()});
    }
    // The compressions the reader refuses.
    for (int code : {2, 3, 4}) {
        PsdFile file = SamplePicture(3, 3, 2, 8, 3, false);
        file.imageData = Patched(file.imageData, 0, {0, static_cast<std::uint8_t>(code)});
        files.push_back({"rgb8-compression" + std::to_string(code), file.Build()});
    }
    // A wider picture whose rows need more than one literal run.
    files.push_back({"gray8-wide-rle", SamplePicture(1, 200, 3, 8, 1, true).Build()});
    // Pictures of 256 x 256 pixels in a few kilobytes, for the conversion's
    // paths for large pictures.
    files.push_back({"multichannel8-large-rle", RepeatedRunsPicture(3, 7)});
    files.push_back({"cmyk8-large-rle", RepeatedRunsPicture(4, 4)});
    // Documents without a real composite, drawn from their layers.
    files.push_back({"layered-rgb8", LayeredSample(3, 8).Build()});
    files.push_back({"layered-gray16", LayeredSample(1, 16).Build()});
    files.push_back({"layered-cmyk8", LayeredSample(4, 8).Build()});
    return files;
}
