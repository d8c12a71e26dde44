// CPsdDocument: one PSD file in memory, its recognised image resources and
// the display bitmap made from its composite picture (a plain picture,
// pixels/Picture.h). One document serves
// every load of the viewer's life: a load overwrites what the new file
// supplies and resets nothing else.
#pragma once

#include "pixels/Picture.h"
#include "platform/core/cstring.h"
#include "psd/LoadOptions.h"
#include "psd/MemoryBudget.h"
#include "psd/NameList.h"
#include "psd/PsdRecords.h"
#include "render/SampleFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CPsdDocument {
public:
    CPsdDocument();
    ~CPsdDocument();
    CPsdDocument(const CPsdDocument&) = delete;
    CPsdDocument& operator=(const CPsdDocument&) = delete;

    // Opens the file and reads its sections in file order; returns the load
    // result code (psd/LoadResult.h). No exception leaves it.
    int Load(CString path);

    // The header of the file at path, read on its own (a caller that needs
    // the picture's size before it loads it); false when the file cannot be
    // opened or its header does not read.
    static bool ReadHeaderOf(CString path, PsdHeader& header);

    // Hands the display bitmap to the painter, which draws it and leaves it
    // to the document; null when there is none.
    const pixels::Picture* TakeBitmap();

    // The stages of a load. Each reads from the stream's current position
    // and leaves the stream behind what it consumed.
    bool ReadHeader(FILE* stream, PsdHeader& header);
    bool ReadColorModeData(FILE* stream, ColorModeData& colorModeData);
    bool ReadImageResources(FILE* stream, ImageResourceBlock& block);
    bool SkipLayerAndMaskInfo(FILE* stream);
    int ReadImageData(FILE* stream);

    // The display bitmap: made white at the picture's size, then written
    // pixel by pixel from the sample block (render/ does both).
    void CreateDisplayBitmap(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
                             std::int32_t nVerticalResolution, std::int16_t nBitCount);
    // The same bitmap, 24 bits, without its white: for a conversion that
    // writes every pixel, where the white would be overwritten at once.
    void CreateDisplayBitmapToCover(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nHorizontalResolution,
                                    std::int32_t nVerticalResolution);
    // Reads no byte at or past the loop bound, which is the size of the
    // block that ReadImageData hands over.
    void ConvertPixels(const std::uint8_t* pSamples);
    // The document's samples as the conversion sees them, in either layout.
    render::SampleFormat DescribeSamples(render::SampleLayout layout) const;

    // Colour formulas: pure functions of their arguments, unclamped results.
    static void CmykToRgb(double c, double m, double y, double k, int& red, int& green, int& blue);
    static void LabToRgb(int L, int a, int b, int& red, int& green, int& blue);
    static void XyzToRgb(double X, double Y, double Z, int& red, int& green, int& blue);

private:
    // The load without its bookkeeping: the file opened and its stages run.
    int LoadStages(CString path);
    // The stages of the load on the open file, in file order.
    int RunStages(FILE* file);

public:
    // The members are open for the dialog, the tools and the tests to read.
    std::unique_ptr<pixels::Picture> m_hBitmap;
    bool m_bBitmapTaken = false;
    PsdHeader m_header;
    ColorModeData m_colorModeData;
    std::int16_t m_nColorCount = -1;
    std::int16_t m_nTransparentIndex = -1;
    ImageResourceBlock m_resourceBlock;
    std::int32_t m_nGlobalAngle = 30;
    ResolutionInfo m_resolution;
    bool m_bResolutionInfoLoaded = false;
    LegacyImageInfo m_legacyInfo;
    bool m_bLegacyInfoLoaded = false;
    DisplayInfo m_displayInfo;
    bool m_bDisplayInfoLoaded = false;
    ThumbnailInfo m_thumbnail;
    bool m_bThumbnailLoaded = false;
    bool m_bRightsMarked = false;
    CNameList m_alphaChannelNames; // in file order
    // Resource 1057's "has real merged data" byte of the file loaded last;
    // -1 when it has none. 0 sends a layered file down the layer road.
    std::int16_t m_nHasRealMergedData = -1;
    // Set by a load whose picture was drawn from the layers, cleared by
    // every other load.
    bool m_bBuiltFromLayers = false;
    // When a layered file is drawn from its layers: when it holds no real
    // composite; always (to compare the two pictures); never (to see the
    // placeholder a file stores).
    enum class LayerRoad { kWithoutRealComposite, kAlways, kNever };
    LayerRoad m_layerRoad = LayerRoad::kWithoutRealComposite;

    // Set by the caller for every later load: the memory limit or budget.
    LoadOptions m_loadOptions;
    // What the last load saw when it failed, and which way it decoded;
    // cleared as each load starts.
    LoadFailure m_loadFailure;
    DecodeReport m_decodeReport;
    // The budget's share of the picture the document holds (its bitmap and
    // what the caller will hold beside it), and that of a load under way.
    CMemoryClaim m_memoryClaim;
    CMemoryClaim m_loadClaim;
};
