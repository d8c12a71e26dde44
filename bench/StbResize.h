// The peer scaler for the thumbnail benchmark: stb_image_resize with its
// box filter, on 8-bit pixels of the given number of channels.
#pragma once

// False when stb_image_resize refuses the sizes or runs out of memory.
bool ResizeWithStbBox(const unsigned char* input, int width, int height, int stride, unsigned char* output,
                      int outWidth, int outHeight, int outStride, int channels);
