// Shared body of the picture fuzzers: decode the input for two screens, one that shrinks most
// pictures and one of odd proportions that stretches small ones.
#pragma once

#include "core/Picture.h"

#include <cstddef>
#include <cstdint>

inline int fuzzPicture(const std::uint8_t *data, std::size_t size, tockel::picture::Format format)
{
    using namespace tockel::picture;
    for (const Size screen : { Size { 96, 64 }, Size { 31, 47 } }) {
        MemoryInput input(data, size);
        Bitmap out;
        if (render(input, format, screen.width, screen.height, out)
            && (out.width() < 1 || out.width() > screen.width || out.height() < 1
                || out.height() > screen.height))
            __builtin_trap(); // a rendered picture always lies within the screen
    }
    return 0;
}
