// The load result codes: the one table of the outcomes of CPsdDocument::Load.
#pragma once

namespace LoadResult {

constexpr int kOk = 0;                         // the new picture is on the display bitmap
constexpr int kCannotOpen = -1;                // the file cannot be opened for reading
constexpr int kBadHeader = -2;                 // the file header is short or invalid
constexpr int kBadColorModeData = -3;          // the colour mode data cannot be kept
constexpr int kBadImageResources = -4;         // the image resources do not add up
constexpr int kBadLayerSection = -5;           // the layer and mask section cannot be skipped
constexpr int kImageDataFailed = -6;           // sizes out of range, over the memory limit or memory exhausted
constexpr int kOneBitDepth = -7;               // 1 bit per channel
constexpr int kUnsupportedDepth = -8;          // a depth other than 1, 8 or 16 bits
constexpr int kNoDisplayBitmap = -9;           // no display bitmap to draw into
constexpr int kZipCompression = -10;           // ZIP without prediction
constexpr int kZipPredictionCompression = -11; // ZIP with prediction
constexpr int kUnknownCompression = -12;       // any other compression code
constexpr int kTruncatedImageData = -13;       // image data missing or ending early
constexpr int kCannotShow = -14;               // a picture the conversion cannot show

// One line of text for a code, for tools to print; unknown codes get a
// generic text.
const char* Meaning(int code);

} // namespace LoadResult
