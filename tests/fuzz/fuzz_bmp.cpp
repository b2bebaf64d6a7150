// libFuzzer target: the Windows bitmap reader.
#include "tests/fuzz/fuzz_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzPicture(data, size, tockel::picture::Format::Bmp);
}
