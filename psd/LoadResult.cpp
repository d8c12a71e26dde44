/*
 * Maps each load result code to a fixed English phrase; LoadFailureWords falls back on these when
 * the failure record offers nothing more precise.
 */
#include "psd/LoadResult.h"

namespace LoadResult {

// The result points to a string literal, so it is never null, stays valid for the whole run and
// must not be freed.
const char* Meaning(int code)
{
    switch (code) {
    case kOk: return "picture loaded";
    // Phrases carry no closing full stop because OpenWords may append a colon and the system's
    // reason to this one.
    case kCannotOpen: return "the file cannot be opened for reading";
    case kBadHeader: return "not a PSD file, or its header is damaged";
    case kBadColorModeData: return "the colour mode data cannot be read";
    case kBadImageResources: return "the image resources section is damaged";
    case kBadLayerSection: return "the layer and mask section cannot be skipped";
    case kImageDataFailed:
        return "the picture is too large: its size is out of range, over the memory limit, or memory ran out";
    case kOneBitDepth: return "pictures of 1 bit per channel are not shown";
    case kUnsupportedDepth: return "only 8 and 16 bits per channel are shown";
    case kNoDisplayBitmap: return "no display bitmap could be made";
    case kZipCompression: return "ZIP-compressed image data is not supported";
    case kZipPredictionCompression: return "ZIP-compressed image data with prediction is not supported";
    case kUnknownCompression: return "unknown image data compression";
    case kTruncatedImageData: return "the image data is missing or ends early";
    case kCannotShow: return "this colour mode or channel layout cannot be shown";
    // Codes outside the table end here, kNotDrawnFromLayers (1) included.
    default: return "unknown load result";
    }
}

} // namespace LoadResult
