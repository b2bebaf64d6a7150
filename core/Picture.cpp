// Picture decoding and fitting for the wallpaper.
#include "core/Picture.h"

#include <algorithm>
#include <bit>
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

// Bytes of the 24-bit bitmap of this size.
std::uint64_t bitmapMemory(Size size)
{
    return (std::uint64_t(size.width) * 3 + 3) / 4 * 4 * std::uint64_t(size.height);
}

// ---------------------------------------------------------------------------------------------
// Resampling while rows stream in. Each source row, given whole or in pieces from left to right, is
// first resized horizontally into one row at the output's width; that row is then added, weighted,
// into the few output rows it covers (shrinking), or blended with the row before it (enlarging).
// So every buffer here is as wide as the output, however wide or tall the source is. Shrinking
// averages the area an output pixel covers; enlarging interpolates linearly.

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

    int end() const { return first + count; }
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

std::uint8_t toByte(float v)
{
    return std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// The loops over whole rows at the picture's width, where most of a shrinking's work lies, also in
// a version for processors with AVX2 (eight 32-bit lanes), chosen when the program loads.
#define TOCKEL_ROW_LOOP __attribute__((target_clones("avx2", "default")))

// Sums of at most 257 bytes: 16 bits, sixteen to a vector. The first row of an output row is
// copied, so that the sums need no emptying.
TOCKEL_ROW_LOOP void setRow(std::uint16_t *sums, const std::uint8_t *bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        sums[i] = bytes[i];
}

TOCKEL_ROW_LOOP void addRow(std::uint16_t *sums, const std::uint8_t *bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        sums[i] = std::uint16_t(sums[i] + bytes[i]);
}

// levels = first * firstFactor + whole + last * lastFactor, in floating point: the processors
// this runs on multiply 32-bit integers at a quarter of the rate they do floats.
TOCKEL_ROW_LOOP void takeLevels(float *levels, const std::uint8_t *first,
    const std::uint16_t *whole, const std::uint8_t *last, std::size_t n, float firstFactor,
    float lastFactor)
{
    for (std::size_t i = 0; i < n; ++i)
        levels[i] = float(whole[i]) + firstFactor * float(first[i]) + lastFactor * float(last[i]);
}

// The same for an output row without whole source rows.
TOCKEL_ROW_LOOP void takeEdgeLevels(float *levels, const std::uint8_t *first,
    const std::uint8_t *last, std::size_t n, float firstFactor, float lastFactor)
{
    for (std::size_t i = 0; i < n; ++i)
        levels[i] = firstFactor * float(first[i]) + lastFactor * float(last[i]);
}

// The horizontal pass over a row of levels, a pixel's three channels in the lanes of one four-float
// vector (the fourth lane, the next pixel's blue, is not used). The weights past a run's end are 0,
// and so are the levels past the row's end: each output pixel takes a loop of the same length, Run
// (run when 0).
template <int Run>
[[gnu::always_inline]] inline void levelsAcrossRun(const float *levels, const Tap *taps,
    const float *w, int run, std::uint8_t *out, int width, float scale)
{
    using Lanes = float __attribute__((vector_size(16)));
    using Ints = std::int32_t __attribute__((vector_size(16)));
    using LaneBytes = std::uint8_t __attribute__((vector_size(16)));
    using Bytes = std::uint8_t __attribute__((vector_size(4)));
    if (Run > 0)
        run = Run;
    for (int j = 0; j < width; ++j, w += run, out += 3) {
        const float *p = levels + std::size_t(taps[j].first) * 3;
        // Two sums, so that the additions of one pixel do not all wait on each other.
        Lanes even = {}, odd = {};
        for (int k = 0; k < run; ++k, p += 3) {
            Lanes pixel;
            std::memcpy(&pixel, p, sizeof pixel);
            if (k % 2 == 0)
                even += pixel * w[k];
            else
                odd += pixel * w[k];
        }
        // The average, rounded: at most 255 (and a hair, which the conversion drops).
        const Ints level = __builtin_convertvector((even + odd) * scale + 0.5f, Ints);
        // Each lane's low byte.
        const auto laneBytes = std::bit_cast<LaneBytes>(level);
        const Bytes bytes = __builtin_shufflevector(laneBytes, laneBytes, 0, 4, 8, 12);
        // The fourth byte is the next pixel's, written over next; the row's last pixel has none.
        if (j + 1 < width)
            std::memcpy(out, &bytes, 4);
        else
            std::memcpy(out, &bytes, 3);
    }
}

// The usual runs with a loop the compiler unrolls.
TOCKEL_ROW_LOOP void levelsAcross(const float *levels, const Tap *taps, const float *weights,
    int run, std::uint8_t *out, int width, float scale)
{
    switch (run) {
    case 3:
        return levelsAcrossRun<3>(levels, taps, weights, run, out, width, scale);
    case 4:
        return levelsAcrossRun<4>(levels, taps, weights, run, out, width, scale);
    case 5:
        return levelsAcrossRun<5>(levels, taps, weights, run, out, width, scale);
    default:
        return levelsAcrossRun<0>(levels, taps, weights, run, out, width, scale);
    }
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
        , m_sameWidth(sourceWidth == out.width())
        , m_identity(m_sameWidth && sourceHeight == out.height())
        , m_enlarging(out.height() > sourceHeight)
        , m_width(std::size_t(out.width()) * 3)
        , m_h(makeAxis(sourceWidth, out.width()))
        , m_v(makeAxis(sourceHeight, out.height()))
        , m_buffer(m_width * RowsHeld)
    {
        makeShortRuns();
        // Whole source rows are summed in 16 bits: at most 257 may fall in one output row.
        m_rowsFirst = m_shortRun > 0 && out.height() < sourceHeight
            && sourceWidth <= RowsFirstMaxWidth && sourceHeight < (1 << 23)
            && out.height() < (1 << 16)
            && std::uint64_t(sourceHeight) <= 257 * std::uint64_t(out.height());
        if (m_rowsFirst) {
            const std::size_t n = std::size_t(sourceWidth) * 3;
            m_wholeRows.assign(n, 0);
            m_splitRows.assign(n * 2, 0);
            // Zeros past the row's end for the runs and the last pixel's four-lane load.
            m_rowLevels.assign(n + MaxShortRun * 3 + 1, 0);
            m_averageScale
                = float(double(out.height()) / (double(sourceWidth) * double(sourceHeight)));
            m_shortWeightsFloat.assign(m_shortWeights.begin(), m_shortWeights.end());
            m_buffer = {};
            setRowWeights();
        }
    }

    // Bytes a resampler from a picture this wide into a bitmap of this size allocates at most:
    // the weights of both axes, RowsHeld rows of sums at the output's width, and at the picture's
    // width, when that is at most RowsFirstMaxWidth, a row of sums of whole rows, one of levels
    // and two source rows.
    static std::uint64_t memoryFor(Size out, int sourceWidth)
    {
        return (std::uint64_t(out.width) + std::uint64_t(out.height)) * sizeof(Tap)
            + std::uint64_t(out.width) * 3 * RowsHeld * sizeof(float)
            + std::uint64_t(out.width) * MaxShortRun * (sizeof(std::uint32_t) + sizeof(float))
            + (sourceWidth <= RowsFirstMaxWidth
                    ? std::uint64_t(sourceWidth) * 3 * (sizeof(std::uint16_t) + 2 + sizeof(float))
                        + (MaxShortRun * 3 + 1) * sizeof(float)
                    : 0);
    }

    // The next count pixels (BGR) of the current source row, left to right.
    void pushPixels(const std::uint8_t *bgr, int count)
    {
        count = std::min(count, m_sourceWidth - m_x);
        if (count <= 0)
            return;
        const int c0 = m_x;
        const int c1 = m_x + count;
        m_x = c1;
        if (m_rowsFirst) {
            addToRowSums(bgr, c0, c1);
            return;
        }
        // A picture of the output's size is copied: no sums to keep.
        if (m_identity) {
            if (m_nextIn < m_sourceHeight)
                std::memcpy(outRow(m_nextIn) + std::size_t(c0) * 3, bgr, std::size_t(count) * 3);
            return;
        }
        float *row = rowSum();
        if (m_sameWidth) {
            float *out = row + std::size_t(c0) * 3;
            for (std::size_t i = 0, n = std::size_t(count) * 3; i < n; ++i)
                out[i] = float(bgr[i]);
            return;
        }
        const int width = m_out.width();
        if (m_shortRun > 0) {
            pushShortRuns(bgr, c0, c1, row);
            return;
        }
        for (int j = m_hNext; j < width; ++j) {
            const Tap &tap = m_h[std::size_t(j)];
            if (tap.first >= c1)
                break;
            // The part of this destination pixel's run that lies in the piece.
            int a = std::max(tap.first, c0);
            int e = std::min(tap.end(), c1);
            float b = 0, g = 0, r = 0;
            if (a == tap.first) {
                const std::uint8_t *p = bgr + std::size_t(a - c0) * 3;
                b += tap.firstWeight * p[0];
                g += tap.firstWeight * p[1];
                r += tap.firstWeight * p[2];
                ++a;
            }
            if (tap.count > 1 && e == tap.end() && a < e) {
                const std::uint8_t *p = bgr + std::size_t(e - 1 - c0) * 3;
                b += tap.lastWeight * p[0];
                g += tap.lastWeight * p[1];
                r += tap.lastWeight * p[2];
                --e;
            }
            if (a < e) {
                // Integer sums, so that a long run adds up exactly before its one weighting: 32
                // bits hold 16 million bytes, a longer run takes 64.
                const std::uint8_t *p = bgr + std::size_t(a - c0) * 3;
                const std::uint8_t *end = bgr + std::size_t(e - c0) * 3;
                if (e - a <= (1 << 24)) {
                    std::uint32_t mb = 0, mg = 0, mr = 0;
                    for (; p < end; p += 3) {
                        mb += p[0];
                        mg += p[1];
                        mr += p[2];
                    }
                    b += tap.middleWeight * float(mb);
                    g += tap.middleWeight * float(mg);
                    r += tap.middleWeight * float(mr);
                } else {
                    std::uint64_t mb = 0, mg = 0, mr = 0;
                    for (; p < end; p += 3) {
                        mb += p[0];
                        mg += p[1];
                        mr += p[2];
                    }
                    b += float(double(tap.middleWeight) * double(mb));
                    g += float(double(tap.middleWeight) * double(mg));
                    r += float(double(tap.middleWeight) * double(mr));
                }
            }
            float *sum = row + std::size_t(j) * 3;
            sum[0] += b;
            sum[1] += g;
            sum[2] += r;
            if (tap.end() <= c1 && j == m_hNext)
                ++m_hNext;
        }
    }

    // Ends the current source row.
    void endRow()
    {
        if (m_nextIn >= m_sourceHeight)
            return;
        if (m_identity) {
            m_nextOut = ++m_nextIn;
            m_x = 0;
            return;
        }
        if (m_rowsFirst) {
            endRowSums();
            return;
        }
        pushVertical();
        m_x = 0;
        m_hNext = 0;
        std::fill_n(rowSum(), m_width, 0.0f);
    }

    // A whole source row.
    void pushRow(const std::uint8_t *bgr)
    {
        pushPixels(bgr, m_sourceWidth);
        endRow();
    }

    // A whole source row of one colour: its horizontal pass is the colour itself.
    void pushFlatRow(const std::uint8_t bgr[3])
    {
        if (m_identity && m_nextIn < m_sourceHeight) {
            std::uint8_t *out = outRow(m_nextIn);
            for (std::size_t i = 0; i < m_width; i += 3)
                std::memcpy(out + i, bgr, 3);
            m_x = m_sourceWidth;
            endRow();
            return;
        }
        if (m_rowsFirst) {
            // Added a piece at a time, as a row of pixels would be.
            constexpr int Piece = 256;
            std::uint8_t piece[Piece * 3];
            for (int i = 0; i < Piece; ++i)
                std::memcpy(piece + 3 * i, bgr, 3);
            for (int x = 0; x < m_sourceWidth; x += Piece)
                addToRowSums(piece, x, std::min(m_sourceWidth, x + Piece));
            m_x = m_sourceWidth;
            endRow();
            return;
        }
        float *row = rowSum();
        for (std::size_t i = 0; i < m_width; i += 3) {
            row[i] = bgr[0];
            row[i + 1] = bgr[1];
            row[i + 2] = bgr[2];
        }
        m_x = m_sourceWidth;
        endRow();
    }

    bool complete() const { return m_nextOut == m_out.height(); }

private:
    // The horizontal pass's row, then two rows for the vertical one: the sums of the at most two
    // output rows a source row falls in when shrinking, the previous source row when enlarging.
    static constexpr std::size_t RowsHeld = 3;

    // Shrinking across by a small factor, each output pixel draws on a short run of source pixels.
    // Its weights are integers, computed once per output pixel: how much of each source pixel it
    // covers, in units of 1/(output width) of a source pixel, adding up to the source width. The
    // sums stay exact integers, scaled once. Larger factors take the runs of m_h, whose middle
    // is summed as integers too.
    static constexpr int MaxShortRun = 18;

    void makeShortRuns()
    {
        const std::uint64_t source = std::uint64_t(m_sourceWidth);
        const std::uint64_t destination = std::uint64_t(m_out.width());
        if (m_sameWidth || destination >= source)
            return;
        const int run = int((source + destination - 1) / destination) + 1;
        if (run > MaxShortRun)
            return;
        m_shortRun = run;
        m_shortScale = float(1.0 / double(source));
        m_shortWeights.assign(std::size_t(destination) * std::size_t(run), 0);
        for (std::uint64_t j = 0; j < destination; ++j) {
            // The output pixel covers [lo, hi) of the source, source pixel i being [i, i + 1)
            // times the output width.
            const std::uint64_t lo = j * source;
            const std::uint64_t hi = lo + source;
            const std::uint64_t begin = lo / destination;
            const std::uint64_t end = (hi + destination - 1) / destination;
            Tap &tap = m_h[std::size_t(j)];
            tap.first = int(begin);
            tap.count = int(end - begin);
            std::uint32_t *w = m_shortWeights.data() + j * std::uint64_t(run);
            for (std::uint64_t i = begin; i < end; ++i)
                w[i - begin] = std::uint32_t(
                    std::min(hi, (i + 1) * destination) - std::max(lo, i * destination));
        }
    }

    // The horizontal pass over the pieces [c0, c1) of the row with the integer weights.
    void pushShortRuns(const std::uint8_t *bgr, int c0, int c1, float *row)
    {
        const int width = m_out.width();
        const int run = m_shortRun;
        const float scale = m_shortScale;
        for (int j = m_hNext; j < width; ++j) {
            const Tap &tap = m_h[std::size_t(j)];
            if (tap.first >= c1)
                break;
            const std::uint32_t *w = m_shortWeights.data() + std::size_t(j) * std::size_t(run);
            std::uint32_t b = 0, g = 0, r = 0;
            if (tap.first >= c0 && tap.first + run <= c1) {
                // The whole run is in the piece: a loop of fixed length, the weights past the
                // run's end being 0.
                const std::uint8_t *p = bgr + std::size_t(tap.first - c0) * 3;
                for (int k = 0; k < run; ++k, p += 3) {
                    b += w[k] * p[0];
                    g += w[k] * p[1];
                    r += w[k] * p[2];
                }
            } else {
                const int a = std::max(tap.first, c0);
                const int e = std::min(tap.end(), c1);
                for (int i = a; i < e; ++i) {
                    const std::uint8_t *p = bgr + std::size_t(i - c0) * 3;
                    const std::uint32_t weight = w[i - tap.first];
                    b += weight * p[0];
                    g += weight * p[1];
                    r += weight * p[2];
                }
            }
            float *sum = row + std::size_t(j) * 3;
            sum[0] += float(b) * scale;
            sum[1] += float(g) * scale;
            sum[2] += float(r) * scale;
            if (tap.end() <= c1 && j == m_hNext)
                ++m_hNext;
        }
    }

    // Shrinking both ways a picture at most this wide, its rows are first summed into the output
    // row they fall in, at the picture's width: contiguous sums that the compiler vectorises. A
    // source row wholly inside an output row is added as it stands; one that an output row's edge
    // splits is kept, and weighted into both output rows when they are taken. Each output row then
    // takes the horizontal pass once, instead of every source row taking it. The sums of whole
    // rows are exact; the weighting is in floats, whose rounding stays far below half a level.
    static constexpr int RowsFirstMaxWidth = 16384;

    // The source row split between the output row being built and the next one (the current
    // source row when it is split), and the one split between that output row and the one
    // before (m_firstWeight 0 when there is none).
    std::uint8_t *splitRow(int k)
    {
        return m_splitRows.data() + std::size_t(k) * std::size_t(m_sourceWidth) * 3;
    }

    // How the current source row falls in the output rows: wholly in one (m_vWeight0 equal to
    // the output height), or split with weights m_vWeight0 and m_vWeight1, in units of
    // 1/(output height) of a source row. An output row's weights add up to the source height.
    void setRowWeights()
    {
        const std::uint64_t source = std::uint64_t(m_sourceHeight);
        const std::uint64_t destination = std::uint64_t(m_out.height());
        const std::uint64_t lo = std::uint64_t(m_nextIn) * destination;
        const std::uint64_t hi = lo + destination;
        const std::uint64_t rowEnd = (lo / source + 1) * source;
        m_vWeight0 = std::uint32_t(std::min(hi, rowEnd) - lo);
        m_vWeight1 = hi > rowEnd ? std::uint32_t(hi - rowEnd) : 0;
    }

    void addToRowSums(const std::uint8_t *bgr, int c0, int c1)
    {
        if (m_nextIn >= m_sourceHeight)
            return;
        const std::size_t n = std::size_t(c1 - c0) * 3;
        if (m_vWeight0 == std::uint32_t(m_out.height())) {
            std::uint16_t *sums = m_wholeRows.data() + std::size_t(c0) * 3;
            if (m_wholeRowsEmpty)
                setRow(sums, bgr, n);
            else
                addRow(sums, bgr, n);
        } else
            std::memcpy(splitRow(1 - m_firstSplit) + std::size_t(c0) * 3, bgr, n);
    }

    // Emits the output row that the source row just ended completes, if any (shrinking, a source
    // row ends at most one).
    void endRowSums()
    {
        const std::uint64_t source = std::uint64_t(m_sourceHeight);
        const std::uint64_t destination = std::uint64_t(m_out.height());
        const std::uint64_t reached = std::uint64_t(m_nextIn + 1) * destination;
        const int height = m_out.height();
        const int width = m_out.width();
        const int run = m_shortRun;
        const bool split = m_vWeight0 != std::uint32_t(destination);
        if (!split)
            m_wholeRowsEmpty = false;
        if (m_nextOut < height && std::uint64_t(m_nextOut + 1) * source <= reached) {
            float *levels = m_rowLevels.data();
            // In whole source rows: the split rows' weights over the output height.
            const float unit = float(destination);
            const float firstFactor = float(m_firstWeight) / unit;
            const float lastFactor = split ? float(m_vWeight0) / unit : 0.0f;
            const std::size_t n = std::size_t(m_sourceWidth) * 3;
            if (m_wholeRowsEmpty)
                takeEdgeLevels(levels, splitRow(m_firstSplit), splitRow(1 - m_firstSplit), n,
                    firstFactor, lastFactor);
            else
                takeLevels(levels, splitRow(m_firstSplit), m_wholeRows.data(),
                    splitRow(1 - m_firstSplit), n, firstFactor, lastFactor);
            m_wholeRowsEmpty = true;
            levelsAcross(levels, m_h.data(), m_shortWeightsFloat.data(), run, outRow(m_nextOut),
                width, m_averageScale);
            ++m_nextOut;
            // The split row begins the next output row.
            m_firstWeight = split ? m_vWeight1 : 0;
            if (split)
                m_firstSplit = 1 - m_firstSplit;
        }
        ++m_nextIn;
        m_x = 0;
        if (m_nextIn < m_sourceHeight)
            setRowWeights();
    }

    float *held(std::size_t k) { return m_buffer.data() + k * m_width; }
    float *rowSum() { return held(m_enlarging ? std::size_t(m_nextIn % 2) : 0); }

    void pushVertical()
    {
        const int s = m_nextIn++;
        const int height = m_out.height();
        if (m_enlarging) {
            // Each output row blends at most two neighbouring source rows: emitted once the
            // second is in. The row before this one is held in the other buffer.
            const float *current = held(std::size_t(s % 2));
            const float *previous = held(std::size_t((s + 1) % 2));
            for (; m_nextOut < height && m_v[std::size_t(m_nextOut)].end() - 1 <= s; ++m_nextOut) {
                const Tap &tap = m_v[std::size_t(m_nextOut)];
                std::uint8_t *out = outRow(m_nextOut);
                if (tap.count == 1) {
                    const float *only = tap.first == s ? current : previous;
                    for (std::size_t i = 0; i < m_width; ++i)
                        out[i] = toByte(tap.firstWeight * only[i]);
                } else {
                    for (std::size_t i = 0; i < m_width; ++i)
                        out[i]
                            = toByte(tap.firstWeight * previous[i] + tap.lastWeight * current[i]);
                }
            }
            return;
        }
        const float *h = held(0);
        for (int j = m_nextOut; j < height && m_v[std::size_t(j)].first <= s; ++j) {
            const Tap &tap = m_v[std::size_t(j)];
            const float w = tap.weight(s - tap.first);
            float *sum = held(1 + std::size_t(j % 2));
            if (s == tap.first) {
                for (std::size_t i = 0; i < m_width; ++i)
                    sum[i] = w * h[i];
            } else {
                for (std::size_t i = 0; i < m_width; ++i)
                    sum[i] += w * h[i];
            }
        }
        for (; m_nextOut < height && m_v[std::size_t(m_nextOut)].end() - 1 <= s; ++m_nextOut) {
            const float *sum = held(1 + std::size_t(m_nextOut % 2));
            std::uint8_t *out = outRow(m_nextOut);
            for (std::size_t i = 0; i < m_width; ++i)
                out[i] = toByte(sum[i]);
        }
    }

    std::uint8_t *outRow(int j) { return m_out.row(m_bottomUp ? m_out.height() - 1 - j : j); }

    int m_sourceWidth;
    int m_sourceHeight;
    Bitmap &m_out;
    bool m_bottomUp;
    bool m_sameWidth;
    bool m_identity;
    bool m_enlarging;
    std::size_t m_width; // floats in a row: three per output pixel
    std::vector<Tap> m_h;
    std::vector<Tap> m_v;
    std::vector<float> m_buffer;
    bool m_rowsFirst = false;
    std::vector<std::uint16_t> m_wholeRows; // at the picture's width
    bool m_wholeRowsEmpty = true; // no whole row yet in the output row being built
    std::vector<std::uint8_t> m_splitRows; // two source rows
    int m_firstSplit = 0; // which of them begins the output row being built
    std::uint32_t m_firstWeight = 0;
    std::vector<float> m_rowLevels; // an output row's sums at the picture's width
    float m_averageScale = 0; // output height / (source width * source height)
    std::vector<float> m_shortWeightsFloat;
    std::uint32_t m_vWeight0 = 0;
    std::uint32_t m_vWeight1 = 0;
    int m_shortRun = 0; // weights per output pixel in m_shortWeights; 0 when not used
    float m_shortScale = 0;
    std::vector<std::uint32_t> m_shortWeights;
    int m_x = 0; // source pixels of the current row pushed so far
    int m_hNext = 0; // first output pixel of the current row still open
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
    // What the progress monitor checks.
    std::uint64_t pixels = 0;
    const std::atomic<bool> *stop = nullptr;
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

// Called for every row of blocks read or written. Each scan of a picture stored in several scans
// makes the decoder go over all its coefficients again: the scans are counted against the work
// limit before the decoder spends time on them.
void progressMonitor(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (err->stop && err->stop->load(std::memory_order_relaxed)) {
        std::snprintf(err->message, sizeof err->message, "stopped");
        jumpBack(cinfo);
    }
    if (!cinfo->is_decompressor)
        return;
    auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    const auto scans = std::uint64_t(std::max(0, dinfo->input_scan_number));
    if (scans > std::uint64_t(MaxProgressiveScans)) {
        std::snprintf(err->message, sizeof err->message, "more than %d progressive scans",
            MaxProgressiveScans);
        jumpBack(cinfo);
    }
    if (err->pixels * scans > MaxScanWork) {
        std::snprintf(err->message, sizeof err->message,
            "progressive scans beyond the work limit (%llu pixels, %llu scans)",
            static_cast<unsigned long long>(err->pixels), static_cast<unsigned long long>(scans));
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

    bool run(int screenWidth, int screenHeight, Bitmap &out, Report *report,
        const std::atomic<bool> *stop)
    {
        m_screenWidth = screenWidth;
        m_screenHeight = screenHeight;
        m_outPtr = &out;
        m_report = report;
        m_err.stop = stop;
        if (setjmp(m_err.jump))
            return fail(report, m_err.message);
        if (!decode())
            return fail(report, m_err.message);
        if (report)
            report->decoded = { int(m_cinfo.output_width), int(m_cinfo.output_height) };
        return true;
    }

private:
    bool refuse(const char *why)
    {
        std::snprintf(m_err.message, sizeof m_err.message, "%s", why);
        return false;
    }

    // Memory libjpeg takes for decoding at the chosen scale: the coefficients of the whole picture
    // when it comes in several scans, and at most a few rows of blocks for each component besides.
    std::uint64_t libjpegMemory()
    {
        std::uint64_t bytes = 1 << 20; // tables, Huffman decoders, the source manager's block
        const std::uint64_t rows = 4ull * std::uint64_t(m_cinfo.max_v_samp_factor) * DCTSIZE;
        const std::uint64_t width
            = std::uint64_t(m_cinfo.image_width) + 8ull * std::uint64_t(m_cinfo.max_h_samp_factor);
        bytes += 2 * rows * width * std::uint64_t(m_cinfo.num_components);
        if (jpeg_has_multiple_scans(&m_cinfo)) {
            for (int c = 0; c < m_cinfo.num_components; ++c) {
                const jpeg_component_info &component = m_cinfo.comp_info[c];
                auto roundUp = [](std::uint64_t n, std::uint64_t m) { return (n + m - 1) / m * m; };
                bytes += roundUp(component.width_in_blocks, std::uint64_t(component.h_samp_factor))
                    * roundUp(component.height_in_blocks, std::uint64_t(component.v_samp_factor))
                    * sizeof(JBLOCK);
            }
        }
        return bytes;
    }

    // Everything that may jump back lives here; no local has a destructor.
    bool decode()
    {
        jpeg_create_decompress(&m_cinfo);
        m_cinfo.progress = &m_progress;
        m_cinfo.src = &m_src->pub;
        jpeg_read_header(&m_cinfo, TRUE);

        const std::uint64_t pixels = std::uint64_t(m_cinfo.image_width) * m_cinfo.image_height;
        if (pictureWork(m_cinfo.image_width, m_cinfo.image_height) > MaxPixels)
            return refuse("picture larger than the limit");
        m_err.pixels = pixels;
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
        const int width = int(m_cinfo.output_width);
        const int height = int(m_cinfo.output_height);
        const int batch = std::max(1, m_cinfo.rec_outbuf_height);
        const std::size_t samples = std::size_t(width) * std::size_t(m_cinfo.output_components);

        // The budget, before any large buffer exists.
        const std::uint64_t ours = bitmapMemory(fit) + Resampler::memoryFor(fit, width)
            + std::uint64_t(samples) * std::uint64_t(batch) + (cmyk ? std::uint64_t(width) * 3 : 0);
        const std::uint64_t total = ours + libjpegMemory();
        if (m_report)
            m_report->memory = total;
        if (total > MaxMemory)
            return refuse("picture needs more memory than the limit");
        // libjpeg's own check of its whole-picture buffers, should the estimate fall short.
        m_cinfo.mem->max_memory_to_use = long(MaxMemory - ours);

        *m_outPtr = Bitmap(fit.width, fit.height);
        jpeg_start_decompress(&m_cinfo);
        // The output size cannot change here, but the buffers are sized by what libjpeg says.
        if (int(m_cinfo.output_width) != width || int(m_cinfo.output_height) != height
            || std::max(1, m_cinfo.rec_outbuf_height) > batch)
            return refuse("output size changed");
        m_rows.resize(samples * std::size_t(batch));
        m_rowPointers.resize(std::size_t(batch));
        for (int i = 0; i < batch; ++i)
            m_rowPointers[std::size_t(i)] = m_rows.data() + samples * std::size_t(i);
        if (cmyk)
            m_bgr.resize(std::size_t(width) * 3);
        m_resampler = std::make_unique<Resampler>(width, height, *m_outPtr, false);

        while (m_cinfo.output_scanline < m_cinfo.output_height) {
            if (m_err.stop && m_err.stop->load(std::memory_order_relaxed))
                return refuse("stopped");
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
        if (!m_resampler->complete())
            return refuse("picture rows missing");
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
    Report *m_report = nullptr;
    std::vector<std::uint8_t> m_rows;
    std::vector<JSAMPROW> m_rowPointers;
    std::vector<std::uint8_t> m_bgr;
    std::unique_ptr<Resampler> m_resampler;
};

// ---------------------------------------------------------------------------------------------
// Windows bitmap files: the core (12-byte) and info (40, 52, 56, 108, 124-byte) headers, 1, 4, 8,
// 16, 24 and 32 bits per pixel, uncompressed, with bit-field masks, or run-length encoded (RLE8,
// RLE4). Every size and offset is checked against the file before a pixel is read, and every run
// against the row and the picture. Rows are read and converted a piece at a time, so no buffer
// grows with the picture's width.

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

// Pixels are converted to BGR in pieces of this many (a multiple of 8, so that a piece of 1- and
// 4-bit pixels starts on a byte).
constexpr int PiecePixels = 4096;

// Reads the bytes of [begin, end) of the input in order, through a block that is refilled on
// demand.
class BlockReader
{
public:
    static constexpr std::size_t BlockSize = 256 * 1024;

    BlockReader(Input &input, std::uint64_t begin, std::uint64_t end)
        : m_input(input)
        , m_begin(begin)
        , m_end(end)
        , m_start(begin)
        , m_block(std::size_t(std::min<std::uint64_t>(BlockSize, end > begin ? end - begin : 0)))
    {
    }

    // The n bytes (n <= BlockSize) at offset; null when they are not all in [begin, end) or cannot
    // be read.
    const std::uint8_t *at(std::uint64_t offset, std::size_t n)
    {
        if (offset < m_start || offset + n > m_start + m_length) {
            if (offset < m_begin || offset > m_end || n > m_end - offset || n > BlockSize)
                return nullptr;
            const std::size_t length
                = std::size_t(std::min<std::uint64_t>(BlockSize, m_end - offset));
            if (!m_input.readAt(offset, m_block.data(), length))
                return nullptr;
            m_start = offset;
            m_length = length;
        }
        return m_block.data() + (offset - m_start);
    }

    // The next byte of a stream that starts at begin; false at its end.
    bool next(std::uint8_t &byte)
    {
        const std::uint8_t *p = at(m_position, 1);
        if (!p)
            return false;
        byte = *p;
        ++m_position;
        return true;
    }
    void startStream(std::uint64_t at) { m_position = at; }

private:
    Input &m_input;
    std::uint64_t m_begin;
    std::uint64_t m_end;
    std::uint64_t m_start;
    std::size_t m_length = 0;
    std::uint64_t m_position = 0;
    std::vector<std::uint8_t> m_block;
};

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

struct BmpLayout
{
    int width = 0;
    int height = 0;
    unsigned bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t pixelOffset = 0;
    std::uint64_t stride = 0;
    Channel blue, green, red;
    std::uint8_t palette[256][3] = {};
};

enum : std::uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3 };

// Uncompressed rows: bottom row first unless the picture is stored top-down.
bool decodeRows(const BmpLayout &bmp, BlockReader &reader, Resampler &resampler,
    const std::atomic<bool> *stop, Report *report)
{
    std::vector<std::uint8_t> bgr(std::size_t(PiecePixels) * 3);
    for (int y = 0; y < bmp.height; ++y) {
        if (stopped(stop))
            return fail(report, "stopped");
        const std::uint64_t rowStart = bmp.pixelOffset + std::uint64_t(y) * bmp.stride;
        for (int x0 = 0; x0 < bmp.width; x0 += PiecePixels) {
            const int n = std::min(PiecePixels, bmp.width - x0);
            const std::uint64_t first = std::uint64_t(x0) * bmp.bits / 8;
            const std::uint64_t last = (std::uint64_t(x0 + n) * bmp.bits + 7) / 8;
            const std::uint8_t *src = reader.at(rowStart + first, std::size_t(last - first));
            if (!src)
                return fail(report, "pixel data past the end of the file");
            std::uint8_t *dst = bgr.data();
            const std::uint8_t *pixels = dst;
            const std::size_t w = std::size_t(n);
            switch (bmp.bits) {
            case 24:
                pixels = src;
                break;
            case 32:
                if (bmp.compression == BiRgb) {
                    for (std::size_t x = 0; x < w; ++x)
                        std::memcpy(dst + 3 * x, src + 4 * x, 3);
                } else {
                    for (std::size_t x = 0; x < w; ++x) {
                        const std::uint32_t p = le32(src + 4 * x);
                        dst[3 * x] = bmp.blue.value(p);
                        dst[3 * x + 1] = bmp.green.value(p);
                        dst[3 * x + 2] = bmp.red.value(p);
                    }
                }
                break;
            case 16:
                for (std::size_t x = 0; x < w; ++x) {
                    const std::uint32_t p = le16(src + 2 * x);
                    dst[3 * x] = bmp.blue.value(p);
                    dst[3 * x + 1] = bmp.green.value(p);
                    dst[3 * x + 2] = bmp.red.value(p);
                }
                break;
            default: { // 1, 4, 8: indices into the palette, most significant bits first
                const unsigned perByte = 8 / bmp.bits;
                const unsigned mask = (1u << bmp.bits) - 1;
                for (std::size_t x = 0; x < w; ++x) {
                    const unsigned shift = (perByte - 1 - unsigned(x % perByte)) * bmp.bits;
                    const unsigned index = (src[x / perByte] >> shift) & mask;
                    std::memcpy(dst + 3 * x, bmp.palette[index], 3);
                }
                break;
            }
            }
            resampler.pushPixels(pixels, n);
        }
        resampler.endRow();
    }
    return true;
}

// The pixels of run-length encoded rows, bottom row first, as palette indices. Pixels that a
// delta or an early end of line or of the bitmap passes over take the palette's first colour.
class RleRows
{
public:
    RleRows(const BmpLayout &bmp, Resampler &resampler)
        : m_bmp(bmp)
        , m_resampler(resampler)
        , m_indices(std::size_t(PiecePixels))
        , m_bgr(std::size_t(PiecePixels) * 3)
    {
    }

    int x() const { return m_x; }
    int y() const { return m_y; }
    bool done() const { return m_y >= m_bmp.height; }

    void put(unsigned index)
    {
        m_indices[std::size_t(m_count++)] = std::uint8_t(index);
        ++m_x;
        if (m_count == PiecePixels)
            flush();
    }

    void skip(int n)
    {
        while (n > 0) {
            const int k = std::min(n, PiecePixels - m_count);
            std::memset(m_indices.data() + m_count, 0, std::size_t(k));
            m_count += k;
            m_x += k;
            n -= k;
            if (m_count == PiecePixels)
                flush();
        }
    }

    // Ends the current row, the pixels left in it passed over.
    void endRow()
    {
        if (m_x == 0 && m_count == 0) {
            m_resampler.pushFlatRow(m_bmp.palette[0]);
        } else {
            skip(m_bmp.width - m_x);
            flush();
            m_resampler.endRow();
        }
        m_x = 0;
        ++m_y;
    }

private:
    void flush()
    {
        for (int i = 0; i < m_count; ++i)
            std::memcpy(m_bgr.data() + 3 * i, m_bmp.palette[m_indices[std::size_t(i)]], 3);
        m_resampler.pushPixels(m_bgr.data(), m_count);
        m_count = 0;
    }

    const BmpLayout &m_bmp;
    Resampler &m_resampler;
    std::vector<std::uint8_t> m_indices;
    std::vector<std::uint8_t> m_bgr;
    int m_count = 0;
    int m_x = 0;
    int m_y = 0;
};

// RLE8 and RLE4: pairs of bytes. A count above 0 repeats the next byte's index (RLE4: its two
// indices in turn); a count of 0 is followed by 0 (end of line), 1 (end of bitmap), 2 (a delta:
// right and up by the next two bytes) or n >= 3 (n indices as they stand, padded to a 16-bit
// boundary). A run or delta that leaves the row or the picture is an error.
bool decodeRle(const BmpLayout &bmp, BlockReader &reader, Resampler &resampler,
    const std::atomic<bool> *stop, Report *report)
{
    const bool four = bmp.compression == BiRle4;
    RleRows rows(bmp, resampler);
    reader.startStream(bmp.pixelOffset);
    std::uint8_t count = 0, value = 0;
    while (!rows.done()) {
        if (rows.x() == 0 && stopped(stop))
            return fail(report, "stopped");
        if (!reader.next(count) || !reader.next(value))
            return fail(report, "run-length data ends before the picture");
        if (count > 0) {
            if (rows.x() + count > bmp.width)
                return fail(report, "run past the end of a row");
            for (unsigned i = 0; i < count; ++i)
                rows.put(four ? (i % 2 == 0 ? value >> 4 : value & 15u) : value);
            continue;
        }
        switch (value) {
        case 0:
            rows.endRow();
            break;
        case 1:
            while (!rows.done()) {
                if (stopped(stop))
                    return fail(report, "stopped");
                rows.endRow();
            }
            break;
        case 2: {
            std::uint8_t right = 0, up = 0;
            if (!reader.next(right) || !reader.next(up))
                return fail(report, "run-length data ends before the picture");
            if (rows.x() + right > bmp.width)
                return fail(report, "delta past the end of a row");
            if (rows.y() + up >= bmp.height && up > 0)
                return fail(report, "delta past the top of the picture");
            const int x = rows.x() + right;
            if (up == 0) {
                rows.skip(right);
                break;
            }
            for (int i = 0; i < up; ++i) {
                if (stopped(stop))
                    return fail(report, "stopped");
                rows.endRow();
            }
            rows.skip(x);
            break;
        }
        default: {
            const unsigned n = value;
            if (rows.x() + int(n) > bmp.width)
                return fail(report, "run past the end of a row");
            const unsigned bytes = four ? (n + 1) / 2 : n;
            std::uint8_t byte = 0;
            for (unsigned i = 0; i < n; ++i) {
                if ((!four || i % 2 == 0) && !reader.next(byte))
                    return fail(report, "run-length data ends before the picture");
                rows.put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15u) : byte);
            }
            if (bytes % 2 == 1 && !reader.next(byte))
                return fail(report, "run-length data ends before the picture");
            break;
        }
        }
    }
    return true;
}

bool decodeBmp(Input &input, int screenWidth, int screenHeight, Bitmap &out, Report *report,
    const std::atomic<bool> *stop)
{
    const std::uint64_t fileSize = input.size();
    std::uint8_t fileHeader[14];
    if (!input.readAt(0, fileHeader, sizeof fileHeader))
        return fail(report, "file too short for a bitmap");
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return fail(report, "not a bitmap file");
    BmpLayout bmp;
    bmp.pixelOffset = le32(fileHeader + 10);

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
        bmp.compression = le32(info + 16);
        colorsUsed = le32(info + 32);
    }
    if (width <= 0 || height == 0)
        return fail(report, "bitmap without pixels");
    const bool bottomUp = height > 0;
    height = std::abs(height);
    if (pictureWork(std::uint64_t(width), std::uint64_t(height)) > MaxPixels)
        return fail(report, "picture larger than the limit");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(report, "unsupported bits per pixel");
    bmp.width = int(width);
    bmp.height = int(height);
    bmp.bits = bits;

    std::uint64_t headersEnd = 14 + std::uint64_t(headerSize);
    const bool rle
        = (bmp.compression == BiRle8 && bits == 8) || (bmp.compression == BiRle4 && bits == 4);
    if (bmp.compression == BiBitfields && (bits == 16 || bits == 32)) {
        std::uint8_t masks[12];
        if (headerSize >= 52) {
            std::memcpy(masks, info + 40, sizeof masks);
        } else {
            if (!input.readAt(headersEnd, masks, sizeof masks))
                return fail(report, "colour masks past the end of the file");
            headersEnd += sizeof masks;
        }
        if (!bmp.red.set(le32(masks)) || !bmp.green.set(le32(masks + 4))
            || !bmp.blue.set(le32(masks + 8)))
            return fail(report, "invalid colour masks");
    } else if (bmp.compression == BiRgb) {
        if (bits == 16) {
            bmp.red.set(0x7C00);
            bmp.green.set(0x03E0);
            bmp.blue.set(0x001F);
        } else if (bits == 32) {
            bmp.red.set(0xFF0000);
            bmp.green.set(0x00FF00);
            bmp.blue.set(0x0000FF);
        }
    } else if (rle) {
        // Run-length rows run from the bottom up; the format has no top-down form of them.
        if (!bottomUp)
            return fail(report, "run-length bitmap stored top-down");
    } else {
        return fail(report, "unsupported compression");
    }

    // The palette lies between the headers and the pixels.
    if (bits <= 8) {
        const std::uint64_t full = std::uint64_t(1) << bits;
        const std::uint64_t declared = colorsUsed ? colorsUsed : full;
        if (declared > 256)
            return fail(report, "palette too large");
        if (headersEnd + declared * paletteEntry > fileSize)
            return fail(report, "palette past the end of the file");
        if (bmp.pixelOffset < headersEnd)
            return fail(report, "pixel offset inside the headers");
        // Some writers declare more colours than they store before the pixels.
        const std::uint64_t count
            = std::min({ declared, full, (bmp.pixelOffset - headersEnd) / paletteEntry });
        std::uint8_t entries[256 * 4];
        if (count && !input.readAt(headersEnd, entries, std::size_t(count * paletteEntry)))
            return fail(report, "palette past the end of the file");
        for (std::uint64_t i = 0; i < count; ++i)
            std::memcpy(bmp.palette[i], entries + i * paletteEntry, 3);
    } else if (bmp.pixelOffset < headersEnd) {
        return fail(report, "pixel offset inside the headers");
    }

    std::uint64_t dataEnd = fileSize;
    if (rle) {
        if (bmp.pixelOffset >= fileSize)
            return fail(report, "pixel data past the end of the file");
    } else {
        bmp.stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
        if (bmp.pixelOffset > fileSize
            || bmp.stride * std::uint64_t(height) > fileSize - bmp.pixelOffset)
            return fail(report, "pixel data past the end of the file");
        dataEnd = bmp.pixelOffset + bmp.stride * std::uint64_t(height);
    }

    // The budget, before any large buffer exists.
    const Size fit = fittedSize(bmp.width, bmp.height, screenWidth, screenHeight);
    const std::uint64_t memory = bitmapMemory(fit) + Resampler::memoryFor(fit, bmp.width)
        + BlockReader::BlockSize + std::uint64_t(PiecePixels) * 4;
    if (report)
        report->memory = memory;
    if (memory > MaxMemory)
        return fail(report, "picture needs more memory than the limit");

    out = Bitmap(fit.width, fit.height);
    Resampler resampler(bmp.width, bmp.height, out, bottomUp);
    BlockReader reader(input, bmp.pixelOffset, dataEnd);
    if (!(rle ? decodeRle(bmp, reader, resampler, stop, report)
              : decodeRows(bmp, reader, resampler, stop, report)))
        return false;
    if (!resampler.complete())
        return fail(report, "picture rows missing");
    if (report)
        report->decoded = { bmp.width, bmp.height };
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

bool render(Input &input, Format format, int screenWidth, int screenHeight, Bitmap &out,
    Report *report, const std::atomic<bool> *stop)
{
    out = Bitmap();
    if (screenWidth <= 0 || screenHeight <= 0
        || std::uint64_t(screenWidth) * std::uint64_t(screenHeight) > MaxPixels)
        return fail(report, "no usable screen size");
    bool ok = false;
    try {
        if (format == Format::Jpeg) {
            JpegDecoder decoder(input);
            ok = decoder.run(screenWidth, screenHeight, out, report, stop);
        } else {
            ok = decodeBmp(input, screenWidth, screenHeight, out, report, stop);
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
