// Picture decoding and fitting for the wallpaper.
#include "core/Picture.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// libjpeg's headers need FILE and size_t declared before them.
#include <jerror.h>
#include <jpeglib.h>

namespace tockel::picture {

namespace {

bool fail(Report *report, const char *why)
{
    if (report)
        report->error = why;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Resampling while rows stream in: each source row is added, weighted, into the few destination
// rows it covers; a destination row is resized horizontally and stored once its last source row is
// in. Shrinking averages the area a destination pixel covers; enlarging interpolates linearly.

// For each destination index: the run of source indices it draws on, the weights of the run's two
// ends and the weight of every index between them (all equal when shrinking). Kept this compact so
// that a picture of millions of rows needs no table of that length.
struct Tap
{
    int first = 0;
    int count = 1;
    float firstWeight = 1;
    float lastWeight = 0;
    float middleWeight = 0;

    float weight(int k) const
    {
        return k == 0 ? firstWeight : k == count - 1 ? lastWeight : middleWeight;
    }
};

std::vector<Tap> makeAxis(int source, int destination)
{
    std::vector<Tap> axis(static_cast<std::size_t>(destination));
    const double scale = double(source) / double(destination);
    for (int j = 0; j < destination; ++j) {
        Tap &tap = axis[std::size_t(j)];
        double first = 1, last = 0, middle = 0;
        if (destination <= source) {
            // The area [lo, hi) of the source that destination index j covers.
            const double lo = j * scale;
            const double hi = std::min(double(source), (j + 1) * scale);
            int begin = std::clamp(int(std::floor(lo)), 0, source - 1);
            int end = std::clamp(int(std::ceil(hi)), begin + 1, source);
            auto cover = [&](int i) { return std::min(hi, i + 1.0) - std::max(lo, double(i)); };
            // Slivers left by rounding at either end carry no weight.
            if (end - begin > 1 && cover(begin) < 1e-9)
                ++begin;
            if (end - begin > 1 && cover(end - 1) < 1e-9)
                --end;
            tap.first = begin;
            tap.count = end - begin;
            first = cover(begin);
            last = tap.count > 1 ? cover(end - 1) : 0;
            middle = tap.count > 2 ? 1 : 0;
        } else {
            const double x = std::clamp((j + 0.5) * scale - 0.5, 0.0, double(source - 1));
            tap.first = int(std::floor(x));
            const double f = x - tap.first;
            first = 1.0 - f;
            if (f > 1e-9 && tap.first + 1 < source) {
                tap.count = 2;
                last = f;
            }
        }
        const double sum = first + last + middle * std::max(0, tap.count - 2);
        tap.firstWeight = float(first / sum);
        tap.lastWeight = float(last / sum);
        tap.middleWeight = float(middle / sum);
    }
    return axis;
}

class Resampler
{
public:
    // Rows arrive top first, or bottom first when bottomUp.
    Resampler(int sourceWidth, int sourceHeight, Bitmap &out, bool bottomUp)
        : m_sourceWidth(sourceWidth)
        , m_sourceHeight(sourceHeight)
        , m_out(out)
        , m_bottomUp(bottomUp)
        , m_h(makeAxis(sourceWidth, out.width()))
        , m_v(makeAxis(sourceHeight, out.height()))
        , m_rowFloats(std::size_t(sourceWidth) * 3)
        , m_identity(sourceWidth == out.width() && sourceHeight == out.height())
    {
        // A picture of the output's size is copied row by row: no sums to keep.
        if (m_identity)
            return;
        // The destination rows open at once: those whose source rows overlap the oldest one's.
        const int height = out.height();
        for (int j = 0, k = 0; j < height; ++j) {
            const int last = m_v[std::size_t(j)].first + m_v[std::size_t(j)].count - 1;
            k = std::max(k, j);
            while (k + 1 < height && m_v[std::size_t(k + 1)].first <= last)
                ++k;
            m_open = std::max(m_open, k - j + 1);
        }
        if (double(m_rowFloats) * m_open * sizeof(float) > double(MaxDecoderMemory))
            throw std::length_error("picture too wide");
        m_rows.resize(m_rowFloats * std::size_t(m_open));
    }

    // One source row of BGR pixels, added into every destination row it covers; a destination
    // row is finished as soon as its last source row is in.
    void pushRow(const std::uint8_t *bgr)
    {
        if (m_nextIn >= m_sourceHeight)
            return;
        const int s = m_nextIn++;
        if (m_identity) {
            std::memcpy(m_out.row(m_bottomUp ? m_out.height() - 1 - s : s), bgr, m_rowFloats);
            m_nextOut = m_nextIn;
            return;
        }
        const int height = m_out.height();
        for (int j = m_nextOut; j < height && m_v[std::size_t(j)].first <= s; ++j) {
            const Tap &tap = m_v[std::size_t(j)];
            const int first = tap.first;
            const float w = tap.weight(s - first);
            float *sum = openRow(j);
            if (s == first) {
                for (std::size_t i = 0; i < m_rowFloats; ++i)
                    sum[i] = w * float(bgr[i]);
            } else {
                for (std::size_t i = 0; i < m_rowFloats; ++i)
                    sum[i] += w * float(bgr[i]);
            }
        }
        while (m_nextOut < height
            && m_v[std::size_t(m_nextOut)].first + m_v[std::size_t(m_nextOut)].count - 1 <= s)
            emitRow(m_nextOut++);
    }

    bool complete() const { return m_nextOut == m_out.height(); }

private:
    float *openRow(int j) { return m_rows.data() + std::size_t(j % m_open) * m_rowFloats; }

    // Resizes a finished row horizontally into the bitmap.
    void emitRow(int j)
    {
        const float *sum = openRow(j);
        std::uint8_t *out = m_out.row(m_bottomUp ? m_out.height() - 1 - j : j);
        const int width = m_out.width();
        auto toByte = [](float v) { return std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
        if (width == m_sourceWidth) {
            for (std::size_t i = 0; i < m_rowFloats; ++i)
                out[i] = toByte(sum[i]);
            return;
        }
        for (int x = 0; x < width; ++x) {
            const Tap &tap = m_h[std::size_t(x)];
            const float *p = sum + std::size_t(tap.first) * 3;
            float b = tap.firstWeight * p[0], g = tap.firstWeight * p[1],
                  r = tap.firstWeight * p[2];
            if (tap.count > 1) {
                float mb = 0, mg = 0, mr = 0;
                for (int k = 1; k < tap.count - 1; ++k) {
                    p += 3;
                    mb += p[0];
                    mg += p[1];
                    mr += p[2];
                }
                p += 3;
                b += tap.middleWeight * mb + tap.lastWeight * p[0];
                g += tap.middleWeight * mg + tap.lastWeight * p[1];
                r += tap.middleWeight * mr + tap.lastWeight * p[2];
            }
            out[3 * x] = toByte(b);
            out[3 * x + 1] = toByte(g);
            out[3 * x + 2] = toByte(r);
        }
    }

    int m_sourceWidth;
    int m_sourceHeight;
    Bitmap &m_out;
    bool m_bottomUp;
    std::vector<Tap> m_h;
    std::vector<Tap> m_v;
    std::size_t m_rowFloats;
    bool m_identity;
    int m_open = 1;
    std::vector<float> m_rows; // sums of the open destination rows, at the source's width
    int m_nextIn = 0;
    int m_nextOut = 0;
};

// ---------------------------------------------------------------------------------------------
// JPEG through libjpeg-turbo. Its errors and warnings come back here by longjmp, so the decoding
// functions below keep every object with a destructor in JpegDecoder's members, never on the stack
// of a frame that a jump could cross.

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    jumpBack(cinfo);
}

// A warning means damaged data (a premature end, a corrupt segment): the picture is refused.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        errorExit(cinfo);
}

void outputMessage(j_common_ptr) { }

// Each progressive scan makes the decoder go over the whole coefficient buffer again; a stream of
// thousands of tiny scans would take minutes.
void progressMonitor(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > MaxProgressiveScans) {
        auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d progressive scans",
            MaxProgressiveScans);
        jumpBack(cinfo);
    }
}

// Feeds libjpeg from an Input in blocks; a premature end is a warning, hence a failure.
struct SourceManager
{
    jpeg_source_mgr pub;
    Input *input;
    std::uint64_t position;
    JOCTET buffer[64 * 1024];
};

void initSource(j_decompress_ptr) { }

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto *src = reinterpret_cast<SourceManager *>(cinfo->src);
    const std::uint64_t size = src->input->size();
    const std::uint64_t left = src->position < size ? size - src->position : 0;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(left, sizeof src->buffer));
    if (n == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // Not reached: the warning ends the decoding. Kept so the source stays well-formed.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    if (!src->input->readAt(src->position, src->buffer, n))
        ERREXIT(cinfo, JERR_FILE_READ);
    src->position += n;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto *src = reinterpret_cast<SourceManager *>(cinfo->src);
    const auto n = std::size_t(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    src->position += n - src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) { }

class JpegDecoder
{
public:
    explicit JpegDecoder(Input &input)
    {
        m_cinfo.err = jpeg_std_error(&m_err.pub);
        m_err.pub.error_exit = errorExit;
        m_err.pub.emit_message = emitMessage;
        m_err.pub.output_message = outputMessage;
        m_err.message[0] = 0;
        m_progress.progress_monitor = progressMonitor;
        m_src = std::make_unique<SourceManager>();
        m_src->pub.init_source = initSource;
        m_src->pub.fill_input_buffer = fillInputBuffer;
        m_src->pub.skip_input_data = skipInputData;
        m_src->pub.resync_to_restart = jpeg_resync_to_restart;
        m_src->pub.term_source = termSource;
        m_src->pub.next_input_byte = nullptr;
        m_src->pub.bytes_in_buffer = 0;
        m_src->input = &input;
        m_src->position = 0;
    }

    // A never-created decompressor has no memory manager; destroying it does nothing.
    ~JpegDecoder() { jpeg_destroy_decompress(&m_cinfo); }

    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;

    bool run(int screenWidth, int screenHeight, Bitmap &out, Report *report)
    {
        m_screenWidth = screenWidth;
        m_screenHeight = screenHeight;
        m_outPtr = &out;
        if (setjmp(m_err.jump))
            return fail(report, m_err.message);
        if (!decode())
            return fail(report, m_err.message);
        if (report)
            report->decoded = { int(m_cinfo.output_width), int(m_cinfo.output_height) };
        return true;
    }

private:
    // Everything that may jump back lives here; no local has a destructor.
    bool decode()
    {
        jpeg_create_decompress(&m_cinfo);
        m_cinfo.mem->max_memory_to_use = MaxDecoderMemory;
        m_cinfo.progress = &m_progress;
        m_cinfo.src = &m_src->pub;
        jpeg_read_header(&m_cinfo, TRUE);

        const std::uint64_t pixels = std::uint64_t(m_cinfo.image_width) * m_cinfo.image_height;
        if (pixels > MaxPixels) {
            std::snprintf(m_err.message, sizeof m_err.message, "picture larger than the limit");
            return false;
        }
        const Size fit = fittedSize(
            int(m_cinfo.image_width), int(m_cinfo.image_height), m_screenWidth, m_screenHeight);

        const bool cmyk
            = m_cinfo.jpeg_color_space == JCS_CMYK || m_cinfo.jpeg_color_space == JCS_YCCK;
        m_cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;

        // The smallest DCT scale that still gives at least the fitted size.
        for (unsigned denom : { 8u, 4u, 2u, 1u }) {
            m_cinfo.scale_num = 1;
            m_cinfo.scale_denom = denom;
            jpeg_calc_output_dimensions(&m_cinfo);
            if (m_cinfo.output_width >= unsigned(fit.width)
                && m_cinfo.output_height >= unsigned(fit.height))
                break;
        }

        *m_outPtr = Bitmap(fit.width, fit.height);
        jpeg_start_decompress(&m_cinfo);
        const int width = int(m_cinfo.output_width);
        const int height = int(m_cinfo.output_height);
        const int batch = std::max(1, m_cinfo.rec_outbuf_height);
        const std::size_t samples = std::size_t(width) * std::size_t(m_cinfo.output_components);
        m_rows.resize(samples * std::size_t(batch));
        m_rowPointers.resize(std::size_t(batch));
        for (int i = 0; i < batch; ++i)
            m_rowPointers[std::size_t(i)] = m_rows.data() + samples * std::size_t(i);
        if (cmyk)
            m_bgr.resize(std::size_t(width) * 3);
        m_resampler = std::make_unique<Resampler>(width, height, *m_outPtr, false);

        while (m_cinfo.output_scanline < m_cinfo.output_height) {
            const JDIMENSION got
                = jpeg_read_scanlines(&m_cinfo, m_rowPointers.data(), JDIMENSION(batch));
            for (JDIMENSION i = 0; i < got; ++i) {
                const std::uint8_t *row = m_rowPointers[i];
                if (cmyk) {
                    cmykToBgr(row, width);
                    row = m_bgr.data();
                }
                m_resampler->pushRow(row);
            }
        }
        jpeg_finish_decompress(&m_cinfo);
        if (!m_resampler->complete()) {
            std::snprintf(m_err.message, sizeof m_err.message, "picture rows missing");
            return false;
        }
        return true;
    }

    // Adobe writes CMYK inverted (0 = full ink), as nearly every CMYK JPEG in the wild is.
    void cmykToBgr(const std::uint8_t *cmyk, int width)
    {
        const bool inverted = m_cinfo.saw_Adobe_marker;
        std::uint8_t *out = m_bgr.data();
        for (int x = 0; x < width; ++x, cmyk += 4, out += 3) {
            int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out[0] = std::uint8_t((y * k + 127) / 255);
            out[1] = std::uint8_t((m * k + 127) / 255);
            out[2] = std::uint8_t((c * k + 127) / 255);
        }
    }

    jpeg_decompress_struct m_cinfo {};
    ErrorManager m_err {};
    jpeg_progress_mgr m_progress {};
    std::unique_ptr<SourceManager> m_src;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    Bitmap *m_outPtr = nullptr;
    std::vector<std::uint8_t> m_rows;
    std::vector<JSAMPROW> m_rowPointers;
    std::vector<std::uint8_t> m_bgr;
    std::unique_ptr<Resampler> m_resampler;
};

// ---------------------------------------------------------------------------------------------
// Windows bitmap files: the core (12-byte) and info (40, 52, 56, 108, 124-byte) headers, 1, 4, 8,
// 16, 24 and 32 bits per pixel, uncompressed or with bit-field masks. Every size and offset is
// checked against the file before a pixel is read.

std::uint32_t le16(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t le32(const std::uint8_t *p)
{
    return le16(p) | le16(p + 2) << 16;
}

// One channel of a bit-field pixel format.
struct Channel
{
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0; // largest value after shifting; 0 for an absent channel

    bool set(std::uint32_t m)
    {
        mask = m;
        if (m == 0)
            return true;
        shift = 0;
        while (!((m >> shift) & 1u))
            ++shift;
        const std::uint64_t v = m >> shift;
        if ((v & (v + 1)) != 0) // not one run of bits
            return false;
        max = std::uint32_t(v);
        return true;
    }

    std::uint8_t value(std::uint32_t pixel) const
    {
        if (max == 0)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return std::uint8_t((v * 255 + max / 2) / max);
    }
};

bool decodeBmp(Input &input, int screenWidth, int screenHeight, Bitmap &out, Report *report)
{
    const std::uint64_t fileSize = input.size();
    std::uint8_t fileHeader[14];
    if (!input.readAt(0, fileHeader, sizeof fileHeader))
        return fail(report, "file too short for a bitmap");
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return fail(report, "not a bitmap file");
    const std::uint64_t pixelOffset = le32(fileHeader + 10);

    std::uint8_t info[124] = {};
    if (!input.readAt(14, info, 4))
        return fail(report, "header past the end of the file");
    const std::uint32_t headerSize = le32(info);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56
        && headerSize != 108 && headerSize != 124)
        return fail(report, "unsupported bitmap header");
    if (!input.readAt(14, info, headerSize))
        return fail(report, "header past the end of the file");

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t colorsUsed = 0;
    std::uint64_t paletteEntry = 4;
    if (headerSize == 12) {
        width = le16(info + 4);
        height = le16(info + 6);
        bits = le16(info + 10);
        paletteEntry = 3;
    } else {
        width = std::int32_t(le32(info + 4));
        height = std::int32_t(le32(info + 8));
        bits = le16(info + 14);
        compression = le32(info + 16);
        colorsUsed = le32(info + 32);
    }
    if (width <= 0 || height == 0)
        return fail(report, "bitmap without pixels");
    const bool bottomUp = height > 0;
    height = std::abs(height);
    if (std::uint64_t(width) * std::uint64_t(height) > MaxPixels)
        return fail(report, "picture larger than the limit");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(report, "unsupported bits per pixel");

    enum : std::uint32_t { BiRgb = 0, BiBitfields = 3 };
    std::uint64_t headersEnd = 14 + std::uint64_t(headerSize);
    Channel blue, green, red;
    if (compression == BiBitfields && (bits == 16 || bits == 32)) {
        std::uint8_t masks[12];
        if (headerSize >= 52) {
            std::memcpy(masks, info + 40, sizeof masks);
        } else {
            if (!input.readAt(headersEnd, masks, sizeof masks))
                return fail(report, "colour masks past the end of the file");
            headersEnd += sizeof masks;
        }
        if (!red.set(le32(masks)) || !green.set(le32(masks + 4)) || !blue.set(le32(masks + 8)))
            return fail(report, "invalid colour masks");
    } else if (compression == BiRgb) {
        if (bits == 16) {
            red.set(0x7C00);
            green.set(0x03E0);
            blue.set(0x001F);
        } else if (bits == 32) {
            red.set(0xFF0000);
            green.set(0x00FF00);
            blue.set(0x0000FF);
        }
    } else {
        return fail(report, "unsupported compression");
    }

    // The palette lies between the headers and the pixels.
    std::uint8_t palette[256][3] = {};
    if (bits <= 8) {
        const std::uint64_t full = std::uint64_t(1) << bits;
        const std::uint64_t declared = colorsUsed ? colorsUsed : full;
        if (declared > 256)
            return fail(report, "palette too large");
        if (headersEnd + declared * paletteEntry > fileSize)
            return fail(report, "palette past the end of the file");
        if (pixelOffset < headersEnd)
            return fail(report, "pixel offset inside the headers");
        // Some writers declare more colours than they store before the pixels.
        const std::uint64_t count
            = std::min({ declared, full, (pixelOffset - headersEnd) / paletteEntry });
        std::uint8_t entries[256 * 4];
        if (count && !input.readAt(headersEnd, entries, std::size_t(count * paletteEntry)))
            return fail(report, "palette past the end of the file");
        for (std::uint64_t i = 0; i < count; ++i)
            std::memcpy(palette[i], entries + i * paletteEntry, 3);
    } else if (pixelOffset < headersEnd) {
        return fail(report, "pixel offset inside the headers");
    }

    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    if (pixelOffset > fileSize || stride * std::uint64_t(height) > fileSize - pixelOffset)
        return fail(report, "pixel data past the end of the file");

    const Size fit = fittedSize(int(width), int(height), screenWidth, screenHeight);
    out = Bitmap(fit.width, fit.height);
    Resampler resampler(int(width), int(height), out, bottomUp);

    // Rows are read a block at a time and converted to BGR one by one.
    const std::uint64_t rowsPerBlock = std::max<std::uint64_t>(1, (256 * 1024) / stride);
    std::vector<std::uint8_t> block(
        std::size_t(stride * std::min<std::uint64_t>(rowsPerBlock, height)));
    std::vector<std::uint8_t> bgr(bits == 24 ? 0 : std::size_t(width) * 3);
    const std::size_t w = std::size_t(width);
    for (std::int64_t y = 0; y < height;) {
        const std::uint64_t rows = std::min<std::uint64_t>(rowsPerBlock, std::uint64_t(height - y));
        if (!input.readAt(
                pixelOffset + std::uint64_t(y) * stride, block.data(), std::size_t(rows * stride)))
            return fail(report, "pixel data past the end of the file");
        for (std::uint64_t r = 0; r < rows; ++r) {
            const std::uint8_t *src = block.data() + r * stride;
            std::uint8_t *dst = bgr.data();
            switch (bits) {
            case 24:
                break;
            case 32:
                if (compression == BiRgb) {
                    for (std::size_t x = 0; x < w; ++x)
                        std::memcpy(dst + 3 * x, src + 4 * x, 3);
                } else {
                    for (std::size_t x = 0; x < w; ++x) {
                        const std::uint32_t p = le32(src + 4 * x);
                        dst[3 * x] = blue.value(p);
                        dst[3 * x + 1] = green.value(p);
                        dst[3 * x + 2] = red.value(p);
                    }
                }
                break;
            case 16:
                for (std::size_t x = 0; x < w; ++x) {
                    const std::uint32_t p = le16(src + 2 * x);
                    dst[3 * x] = blue.value(p);
                    dst[3 * x + 1] = green.value(p);
                    dst[3 * x + 2] = red.value(p);
                }
                break;
            default: { // 1, 4, 8: indices into the palette, most significant bits first
                const unsigned perByte = 8 / bits;
                const unsigned mask = (1u << bits) - 1;
                for (std::size_t x = 0; x < w; ++x) {
                    const unsigned shift = (perByte - 1 - unsigned(x % perByte)) * bits;
                    const unsigned index = (src[x / perByte] >> shift) & mask;
                    std::memcpy(dst + 3 * x, palette[index], 3);
                }
                break;
            }
            }
            resampler.pushRow(bits == 24 ? src : dst);
        }
        y += std::int64_t(rows);
    }
    if (!resampler.complete())
        return fail(report, "picture rows missing");
    if (report)
        report->decoded = { int(width), int(height) };
    return true;
}

} // namespace

long long nearestEven(double x)
{
    const double floor = std::floor(x);
    const double fraction = x - floor;
    const auto n = static_cast<long long>(floor);
    if (fraction > 0.5)
        return n + 1;
    if (fraction < 0.5)
        return n;
    return n % 2 == 0 ? n : n + 1;
}

Size fittedSize(int width, int height, int screenWidth, int screenHeight)
{
    const double r = double(height) / double(width);
    long long w = width;
    long long h = height;
    if (h > screenHeight) {
        w = nearestEven(screenHeight / r);
        h = screenHeight;
    }
    if (w > screenWidth) {
        w = screenWidth;
        h = nearestEven(screenWidth * r);
    }
    // A sliver of a picture still gets one row or column.
    w = std::max(w, 1LL);
    h = std::max(h, 1LL);
    if (std::fabs(double(w) / double(h) - double(screenWidth) / double(screenHeight)) < 0.001) {
        w = screenWidth;
        h = screenHeight;
    }
    return { int(w), int(h) };
}

Bitmap::Bitmap(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_stride((std::size_t(width) * 3 + 3) & ~std::size_t(3))
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("empty bitmap");
    m_pixels.assign(m_stride * std::size_t(height), 0);
}

std::array<std::uint8_t, 54> Bitmap::fileHeader() const
{
    std::array<std::uint8_t, 54> h {};
    auto put16 = [&h](std::size_t at, std::uint32_t v) {
        h[at] = std::uint8_t(v);
        h[at + 1] = std::uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    const auto image = std::uint32_t(m_pixels.size());
    h[0] = 'B';
    h[1] = 'M';
    put32(2, 54 + image);
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(m_width));
    put32(22, std::uint32_t(m_height));
    put16(26, 1);
    put16(28, 24);
    put32(30, 0);
    put32(34, image);
    put32(38, 2835); // 72 dots per inch
    put32(42, 2835);
    return h;
}

FileInput::FileInput(const std::string &path)
{
    if (path.empty())
        return;
    // Not blocking, so that a pipe or device given as a picture is refused instead of waited on.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0)
        return;
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = std::uint64_t(st.st_size);
}

FileInput::~FileInput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileInput::readAt(std::uint64_t offset, void *buffer, std::size_t n) noexcept
{
    if (m_fd < 0 || offset > m_size || n > m_size - offset)
        return false;
    auto *p = static_cast<char *>(buffer);
    while (n > 0) {
        const ssize_t got = ::pread(m_fd, p, n, off_t(offset));
        if (got <= 0)
            return false;
        p += got;
        offset += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

bool MemoryInput::readAt(std::uint64_t offset, void *buffer, std::size_t n) noexcept
{
    if (offset > m_size || n > m_size - offset)
        return false;
    if (n)
        std::memcpy(buffer, m_data + offset, n);
    return true;
}

bool render(
    Input &input, Format format, int screenWidth, int screenHeight, Bitmap &out, Report *report)
{
    out = Bitmap();
    if (screenWidth <= 0 || screenHeight <= 0
        || std::uint64_t(screenWidth) * std::uint64_t(screenHeight) > MaxPixels)
        return fail(report, "no usable screen size");
    bool ok = false;
    try {
        if (format == Format::Jpeg) {
            JpegDecoder decoder(input);
            ok = decoder.run(screenWidth, screenHeight, out, report);
        } else {
            ok = decodeBmp(input, screenWidth, screenHeight, out, report);
        }
    } catch (const std::bad_alloc &) {
        ok = fail(report, "out of memory");
    } catch (const std::exception &e) {
        ok = fail(report, e.what());
    }
    if (!ok)
        out = Bitmap();
    return ok;
}

} // namespace tockel::picture
