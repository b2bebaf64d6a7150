// Picture decoding and fitting for the wallpaper: JPEG (libjpeg-turbo) and Windows bitmap files
// (uncompressed, bit fields, RLE8 and RLE4) are decoded row by row and shrunk or stretched as they
// are read, into a 24-bit bitmap of the size that fits the screen. Free of Qt, so that it can also
// be built alone (fuzzers, benchmark).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tockel::picture {

// The budget of one picture, checked from its header before anything large is allocated. A picture
// beyond any limit is refused like a damaged one.
// Work: the pixels decoded (a 16000 x 12500 picture is about the largest), each row counted as at
// least MinRowPixels, since a row costs its bookkeeping however narrow it is (so a picture one
// pixel wide may have 3 125 000 rows).
inline constexpr std::uint64_t MaxPixels = 200'000'000;
inline constexpr std::uint64_t MinRowPixels = 64;
// Work of a JPEG stored in several scans (progressive): every scan goes over the whole picture
// again, so its pixels times the scans read so far stay within MaxScanWork (20 scans of a 100
// megapixel picture), and the scans within MaxProgressiveScans.
inline constexpr std::uint64_t MaxScanWork = 2'000'000'000;
inline constexpr int MaxProgressiveScans = 100;
// The work of decoding a width x height picture, as MaxPixels counts it.
inline std::uint64_t pictureWork(std::uint64_t width, std::uint64_t height)
{
    return (width > MinRowPixels ? width : MinRowPixels) * height;
}
// Memory: every buffer of one rendering together (the fitted bitmap, the resampler's rows and
// weights, the read and row buffers, and libjpeg's own, its whole-picture coefficients included).
inline constexpr std::uint64_t MaxMemory = 256ull << 20;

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

// What a rendering did: why it failed, the size the picture was decoded at before it was
// resampled (a JPEG much larger than the screen is decoded at 1/2, 1/4 or 1/8 of its size), and the
// memory it planned for (within MaxMemory).
struct Report
{
    std::string error;
    Size decoded;
    std::uint64_t memory = 0;
};

// Decodes the picture and fits it to the screen into out. False when it cannot: damaged or
// truncated data, an unsupported kind, a picture over the budget, a screen without size, or stop
// set (checked between rows, so another thread can end a rendering early).
bool render(Input &input, Format format, int screenWidth, int screenHeight, Bitmap &out,
    Report *report = nullptr, const std::atomic<bool> *stop = nullptr);

} // namespace tockel::picture
