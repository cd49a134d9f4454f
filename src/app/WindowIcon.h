#pragma once

namespace tunovo {

// The window icon's pixels (ARGB32, row by row), made at build time from its PNGs.
struct IconPixels
{
    int width;
    int height;
    const unsigned int *pixels;
};

extern const IconPixels windowIconPixels[];
extern const int windowIconPixelsCount;

} // namespace tunovo
