#include "imagefile/BmpWriter.h"

#include "imagefile/BmpFormat.h"
#include "imagefile/FileBytes.h"

namespace imagefile {

bool WriteBmp(FILE* file, const pixels::Picture& picture, std::string& error)
{
    if (!picture.HasPixels()) {
        error = "the picture is empty";
        return false;
    }
    // The store goes to the file as it is, so it must be laid out as the
    // file's rows are.
    if (picture.nPixelBytes != 3 || picture.bTopDown || picture.nStride != BmpRowBytes(picture.nWidth)) {
        error = "the picture's rows are not laid out as a BMP file's";
        return false;
    }
    std::uint8_t headers[kBmpHeadersSize];
    if (!MakeBmpHeaders({picture.nWidth, picture.nHeight, picture.nXPelsPerMeter, picture.nYPelsPerMeter}, headers)) {
        error = "the picture is too large for a BMP file";
        return false;
    }
    // Two writes: the stream keeps the headers and hands the store, far
    // larger than its buffer, to the system in one call.
    const std::size_t pixelBytes = picture.nStride * static_cast<std::size_t>(picture.nHeight);
    return WriteBytes(file, headers, kBmpHeadersSize, error) &&
           WriteBytes(file, picture.pBits.get(), pixelBytes, error);
}

} // namespace imagefile
