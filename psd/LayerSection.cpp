// The layer and mask information: the program shows only the composite
// picture, so the section is stepped over unread.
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
