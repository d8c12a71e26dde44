/*
 * Compiles stb_image_resize here and wraps its generic 8-bit call.
 */
#include "bench/StbResize.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

bool ResizeWithStbBox(const unsigned char* input, int width, int height, int stride, unsigned char* output,
                      int outWidth, int outHeight, int outStride, int channels)
{
    // Linear colour space averages the stored values with no sRGB conversion, and no channel
    // weights the others as alpha.
    return stbir_resize_uint8_generic(input, width, height, stride, output, outWidth, outHeight, outStride, channels,
                                      STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                      STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
