// The layer and mask information, as the stages of a load meet it: this
// stage steps over the section by its length to where the image data
// begins. Where the document is drawn from its layers, the layer road
// (psd/LayerRoad.h) goes back to the section's start and reads it through
// psd/LayerSectionReader.h.
#include "psd/BigEndian.h"
#include "psd/PsdDocument.h"

bool CPsdDocument::SkipLayerAndMaskInfo(FILE* stream)
{
    // Signed: a length with its top bit set is a step backwards. A length cut
    // off by the end of the file reads as 0 and moves nothing; the image data
    // stage then finds no data.
    const std::int32_t nLength = BigEndian::ReadLength(stream);
    return std::fseek(stream, nLength, SEEK_CUR) == 0;
}
