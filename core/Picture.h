// Picture decoding and fitting for the wallpaper: JPEG (libjpeg-turbo) and Windows bitmap files are
// decoded row by row and shrunk or stretched as they are read, into a 24-bit bitmap of the size
// that fits the screen. Free of Qt, so that it can also be built alone (fuzzers, benchmark).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tockel::picture {

// Limits that bound the work a hostile or broken picture can cause.
inline constexpr std::uint64_t MaxPixels = 200'000'000;
inline constexpr long MaxDecoderMemory = 1L << 30;
inline constexpr int MaxProgressiveScans = 100;

struct Size
{
    int width = 0;
    int height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

// The whole number nearest to x, a half going to the even neighbour.
long long nearestEven(double x);

// The size a width x height picture takes on a screenWidth x screenHeight screen: shrunk into the
// screen keeping its proportions, and stretched to exactly the screen when its proportions match
// the screen's within 0.001. Never smaller than 1 x 1.
Size fittedSize(int width, int height, int screenWidth, int screenHeight);

// A 24-bit picture held as the pixel array of a bottom-up Windows bitmap file: BGR, the bottom row
// first, each row padded to a multiple of 4 bytes.
class Bitmap
{
public:
    Bitmap() = default;
    Bitmap(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t stride() const { return m_stride; }
    bool isNull() const { return m_width == 0; }

    // Row y counted from the top.
    std::uint8_t *row(int y) { return m_pixels.data() + std::size_t(m_height - 1 - y) * m_stride; }
    const std::uint8_t *row(int y) const
    {
        return m_pixels.data() + std::size_t(m_height - 1 - y) * m_stride;
    }
    const std::vector<std::uint8_t> &pixels() const { return m_pixels; }

    // File header and info header of the Windows bitmap file that holds this picture.
    std::array<std::uint8_t, 54> fileHeader() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_pixels;
};

// Random-access bytes of a picture: a file or a block of memory.
class Input
{
public:
    virtual ~Input() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly n bytes at offset; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, void *buffer, std::size_t n) noexcept = 0;
};

class FileInput : public Input
{
public:
    explicit FileInput(const std::string &path);
    ~FileInput() override;
    FileInput(const FileInput &) = delete;
    FileInput &operator=(const FileInput &) = delete;

    // True when a regular file could be opened.
    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void *buffer, std::size_t n) noexcept override;

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

class MemoryInput : public Input
{
public:
    MemoryInput(const void *data, std::size_t size)
        : m_data(static_cast<const std::uint8_t *>(data))
        , m_size(size)
    {
    }
    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void *buffer, std::size_t n) noexcept override;

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
};

enum class Format { Jpeg, Bmp };

// What a rendering did: why it failed, and the size the picture was decoded at before it was
// resampled (a JPEG much larger than the screen is decoded at 1/2, 1/4 or 1/8 of its size).
struct Report
{
    std::string error;
    Size decoded;
};

// Decodes the picture and fits it to the screen into out. False when it cannot: damaged or
// truncated data, an unsupported kind, a picture over the limits, a screen without size.
bool render(Input &input, Format format, int screenWidth, int screenHeight, Bitmap &out,
    Report *report = nullptr);

} // namespace tockel::picture
