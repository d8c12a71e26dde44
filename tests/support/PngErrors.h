// libpng reports errors through a callback that must not return: the
// message is kept in the PngErrorText given as the error pointer, and the
// callback jumps back to the caller's setjmp. Warnings are dropped.
#pragma once

#include <cstdio>
#include <png.h>

struct PngErrorText {
    char text[256] = {};
};

[[noreturn]] inline void OnPngError(png_structp png, png_const_charp message)
{
    if (auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png)))
        std::snprintf(error->text, sizeof error->text, "%s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

inline void OnPngWarning(png_structp, png_const_charp) {}
