// libFuzzer target: the run-length bitmap decoder. The first four bytes choose the picture (width,
// height, RLE8 or RLE4, colours in the palette); the rest is the run-length stream, so that the
// fuzzer spends its time on runs, deltas and ends rather than on headers.
#include "tests/fuzz/fuzz_picture.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint32_t width = 1u + data[0] % 200u;
    const std::uint32_t height = 1u + data[1] % 64u;
    const bool four = data[2] & 1u;
    const std::uint32_t colours = 1u + data[3] % (four ? 16u : 256u);
    const std::size_t streamSize = size - 4;
    const std::size_t offset = 14 + 40 + std::size_t(colours) * 4;
    std::vector<std::uint8_t> file(offset + streamSize);
    auto put16 = [&file](std::size_t at, std::uint32_t v) {
        file[at] = std::uint8_t(v);
        file[at + 1] = std::uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    put32(10, std::uint32_t(offset));
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    put16(26, 1);
    put16(28, four ? 4 : 8);
    put32(30, four ? 2 : 1);
    put32(34, std::uint32_t(streamSize));
    put32(46, colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        file[54 + 4 * i] = std::uint8_t(i * 37);
        file[54 + 4 * i + 1] = std::uint8_t(i * 91);
        file[54 + 4 * i + 2] = std::uint8_t(i * 13);
    }
    if (streamSize)
        std::memcpy(file.data() + offset, data + 4, streamSize);
    return fuzzPicture(file.data(), file.size(), tockel::picture::Format::Bmp);
}
