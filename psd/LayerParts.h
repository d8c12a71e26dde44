// The pieces the layer section reader is made of, one file each: records
// with their extra data (LayerRecordReader), the tagged blocks inside a
// record (TaggedBlocks), fill layers from their descriptors
// (FillDescriptors). Each reads only inside the reader it is given.
#pragma once

#include "compositor/LayerStack.h"
#include "psd/FieldReader.h"
#include "psd/LayerSectionReader.h"

#include <string>
#include <vector>

// A rectangle as the section stores it: top, left, bottom, right.
template <typename Reader> void ReadBounds(Reader& reader, LayerRect& bounds)
{
    bounds.nTop = reader.I32();
    bounds.nLeft = reader.I32();
    bounds.nBottom = reader.I32();
    bounds.nRight = reader.I32();
}

// Whether the 4 bytes at pBytes are a tagged block's signature, 8BIM or
// 8B64.
bool IsBlockSignature(const void* pBytes);

// Whether the large document format stores the length of a tagged block
// with this key in 8 bytes.
bool HasWideLength(const char (&key)[4], bool bLargeDocument);

// Where the next tagged block starts behind one that ended at Here(): its
// length may or may not have been padded to 2 or 4 bytes. Steps over the pad
// that leads to a signature; false when none does.
bool FindNextSignature(CSpanReader& reader);

// The record's fixed part from the file, then its extra data read whole
// into memory: kTruncated when the bytes run out, kMalformed for a size out
// of range, kOverMemoryLimit when within refuses the extra data.
LayerSectionRead ReadLayerRecord(CFileStretch& stretch, bool bLargeDocument, LayerRecord& record,
                                 std::vector<ChannelData>& channelData, std::string& patternId,
                                 const LayerMemoryCheck& within);

// The tagged blocks of a record's extra data that drawing needs; patternId
// receives the id of a pattern fill's pattern.
void ReadLayerTaggedBlocks(CSpanReader& reader, bool bLargeDocument, LayerRecord& record, std::string& patternId);

// A fill layer block (key "SoCo", "GdFl" or "PtFl"): a version, then its
// descriptor. False, with the fill left as it was, when it does not read.
// patternId receives the id of a pattern fill's pattern.
bool ReadFillLayer(const std::string& key, CSpanReader& reader, LayerRecord& record, std::string& patternId);
