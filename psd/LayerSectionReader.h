// Reading the layer and mask information section into the compositor's
// layer records (compositor/LayerStack.h): the layer info, or where 16- and
// 32-bit documents keep it, the Lr16 and Lr32 blocks of the additional
// information; the global layer mask; where each channel's data lies, to be
// decoded a layer at a time. Nothing is read outside the section or past
// the end of the file.
#pragma once

#include "compositor/LayerStack.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

enum class LayerSectionRead {
    kOk,
    kMalformed,       // a count, size or length that the section cannot hold
    kTruncated,       // the section or the file ends before the layers do
    kOverMemoryLimit, // the records would take more than the memory limit
};

// Where one channel's data lies: its compression code, then the data.
struct ChannelData {
    off_t nOffset = -1;
    std::uint64_t nLength = 0;
};

// A pattern of the document's pattern blocks (Patt, Pat2, Pat3).
struct StoredPattern {
    std::string strId;
    std::int16_t nMode = -1; // colour mode numbers as the file header's
    PatternFill fill;        // its pixels; scale and phase are the layer's
};

// The global layer mask information.
struct GlobalLayerMask {
    bool bPresent = false;
    std::int16_t nColorSpace = 0;
    std::uint16_t nComponents[4] = {0, 0, 0, 0};
    std::uint16_t nOpacity = 100;
    std::uint8_t nKind = 0;
};

struct ParsedLayers {
    std::vector<LayerRecord> layers; // bottom first; channel samples left empty
    // For each layer, for each of its channels in record order.
    std::vector<std::vector<ChannelData>> channelData;
    // For each layer, the id of its pattern fill's pattern, or empty.
    std::vector<std::string> patternIds;
    // The patterns of the document's pattern blocks, pixels decoded.
    std::vector<StoredPattern> patterns;
    // A negative layer count: the first extra channel of the image data is
    // the transparency of the merged picture.
    bool bMergedAlphaFirst = false;
    GlobalLayerMask globalMask;
};

// Asked before the reader takes memory whose size the file decides: whether
// the load may hold nBytes for it. Empty: any amount.
using LayerMemoryCheck = std::function<bool(std::uint64_t nBytes)>;

inline bool Allows(const LayerMemoryCheck& within, std::uint64_t nBytes)
{
    return !within || within(nBytes);
}

// Reads the section whose length field lies at the stream's position; the
// stream's position afterwards is unspecified. bLargeDocument: the large
// document format, whose lengths are 8 bytes wide.
LayerSectionRead ReadLayerSection(FILE* stream, bool bLargeDocument, ParsedLayers& parsed,
                                  const LayerMemoryCheck& within = {});
