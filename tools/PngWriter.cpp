#include "tools/PngWriter.h"
#include "tools/PngErrors.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace {

// Everything libpng may jump out of happens here, with no object that has a
// destructor in this frame.
bool WriteRows(png_structp png, png_infop info, FILE* file, const ExportedBitmap& bitmap)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    // The reader's limits, not libpng's default of a million pixels a side,
    // decide how large a picture may be.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.nWidth), static_cast<png_uint_32>(bitmap.nHeight), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (HasPngResolution(bitmap))
        png_set_pHYs(png, info, static_cast<png_uint_32>(bitmap.header.biXPelsPerMeter),
                     static_cast<png_uint_32>(bitmap.header.biYPelsPerMeter), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (LONG y = 0; y < bitmap.nHeight; ++y)
        png_write_row(png, bitmap.Row(y));
    png_write_end(png, info);
    return true;
}

} // namespace

bool HasPngResolution(const ExportedBitmap& bitmap)
{
    return bitmap.header.biXPelsPerMeter >= 0 && bitmap.header.biYPelsPerMeter >= 0;
}

bool WritePng(FILE* file, const ExportedBitmap& bitmap, std::string& error)
{
    if (bitmap.nWidth <= 0 || bitmap.nHeight <= 0) {
        error = "the picture is empty";
        return false;
    }
    PngErrorText errorText;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errorText, OnPngError, OnPngWarning);
    if (png == nullptr) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    const bool ok = info != nullptr && WriteRows(png, info, file, bitmap);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!ok)
        error = errorText.text[0] != '\0' ? std::string("PNG error: ") + errorText.text : "out of memory";
    return ok;
}
