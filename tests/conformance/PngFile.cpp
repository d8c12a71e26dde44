/*
 * Reads a PNG through libpng into a PngPicture, or explains in a text why it could not. ReadPng
 * owns the file and the libpng structures, while ReadInto makes the calls that read the picture
 * and reports an outcome. Keeping them apart means a libpng error jumps back into ReadInto, and
 * the cleanup in ReadPng still runs.
 */
#include "tests/conformance/PngFile.h"

#include "tests/support/PngErrors.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace {

enum class ReadOutcome { Ok, LibpngError, WrongFormat };

// Everything libpng may jump out of happens here. The rows go into memory
// sized by the caller's vector only after the header has been checked.
ReadOutcome ReadInto(png_structp png, png_infop info, FILE* file, PngPicture& picture)
{
    // setjmp returns a second time, with a nonzero value, when libpng reports an error in a call
    // below.
    if (setjmp(png_jmpbuf(png)))
        return ReadOutcome::LibpngError;
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return ReadOutcome::WrongFormat;
    picture.nWidth = png_get_image_width(png, info);
    picture.nHeight = png_get_image_height(png, info);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = -1;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
        picture.bHasResolution = true;
        picture.nXPixelsPerUnit = x;
        picture.nYPixelsPerUnit = y;
        picture.nResolutionUnit = unit;
    }
    // The cast comes before the multiplication because 32 bits can overflow: 40000 x 40000 pixels
    // need 4.8 billion bytes.
    picture.rgb.resize(static_cast<std::size_t>(picture.nWidth) * picture.nHeight * 3);
    for (png_uint_32 row = 0; row < picture.nHeight; ++row)
        png_read_row(png, picture.rgb.data() + static_cast<std::size_t>(row) * picture.nWidth * 3, nullptr);
    png_read_end(png, nullptr);
    return ReadOutcome::Ok;
}

} // namespace

bool ReadPng(const std::filesystem::path& path, PngPicture& picture, std::string& error)
{
    // Clears results of an earlier read, such as a resolution this file may not have.
    picture = PngPicture{};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path.string();
        return false;
    }
    PngErrorText errorText;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errorText, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Stays in force if either libpng structure could not be created, as ReadInto is then skipped.
    ReadOutcome outcome = ReadOutcome::LibpngError;
    if (info != nullptr)
        outcome = ReadInto(png, info, file, picture);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::fclose(file);
    if (outcome == ReadOutcome::WrongFormat)
        error = path.string() + " is not an 8-bit RGB PNG without interlacing";
    else if (outcome == ReadOutcome::LibpngError)
        error = path.string() + ": " + (errorText.text[0] != '\0' ? errorText.text : "out of memory");
    return outcome == ReadOutcome::Ok;
}
