// libFuzzer target: JPEG decoding through libjpeg-turbo with our error, size and scan limits.
#include "tests/fuzz/fuzz_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzPicture(data, size, tockel::picture::Format::Jpeg);
}
