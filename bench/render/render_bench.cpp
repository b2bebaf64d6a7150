// Benchmark helper for the wallpaper rendering (driven by bench/render.sh):
//   gen-jpeg W H QUALITY PROGRESSIVE OUT   photographic test picture as JPEG
//   gen-bmp W H OUT                         the same content as a 24-bit bitmap
//   gen-huge OUT.jpg OUT.bmp                small files whose headers claim 65000 x 65000
//   render FILE SW SH OUT                   render as the program does; prints the decode size,
//                                           the output size and the peak memory above baseline
//   refuse FILE COUNT                       mean time to refuse a picture, in microseconds
//   time COUNT CMD ARGS...                  runs a command COUNT times; prints the median wall
//                                           time and the median CPU time (user + system) in ms,
//                                           and the largest peak RSS of a run in KB
#include "core/Picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

using namespace tockel::picture;

namespace {

// Mixes the coordinates and the seed into one 32-bit value by multiplying each one and folding
// high bits down. Unsigned arithmetic wraps, so every input gives a defined result and equal
// inputs give equal outputs, which makes each generated picture reproducible.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise on a lattice of the given cell size, in [0, 1).
float valueNoise(int x, int y, int cell, std::uint32_t seed)
{
    // cx and cy pick the lattice cell, and fx and fy give the position inside it in [0, 1). With
    // cell 24 and x 50, cx is 2 and fx is 2/24. cell must be positive; photoRow passes at least 2.
    const int cx = x / cell, cy = y / cell;
    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
    // The smoothstep 3t² − 2t³ eases the blend so neighbouring cells join without creases. At fx
    // 0.5 the weight is 0.5; at 0.25 it is about 0.156.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto v = [&](int i, int j) {
        // Each corner keeps the low 16 bits of its hash divided by 65536, so it lies in [0, 1),
        // and a bilinear mix of four such corners does too.
        return float(hash(std::uint32_t(cx + i), std::uint32_t(cy + j), seed) & 0xFFFF) / 65536.0f;
    };
    // Blends along x on the top and bottom edges of the cell, then along y between those two
    // results.
    const float top = v(0, 0) + (v(1, 0) - v(0, 0)) * sx;
    const float bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// A row of a photograph-like picture: soft light, textured surfaces at several scales, hard
// edges, and sensor grain, so that the JPEG carries the detail a real photograph does.
void photoRow(int y, int width, int height, std::uint8_t *rgb)
{
    // The largest texture scale is a sixth of the width but at least 8, so big / 4 is at least 2
    // and no cell is zero. A 1920-wide picture gets cells of 320, 80, 24 and 5 pixels.
    const int big = std::max(8, width / 6);
    for (int x = 0; x < width; ++x) {
        // Light rises from 0.55 on the top row to just under 1.0 on the last row, so the picture
        // brightens downward.
        const float light = 0.55f + 0.45f * float(y) / float(height);
        // The weights 0.5, 0.25, 0.15 and 0.10 sum to 1, so the texture stays in [0, 1) until the
        // shapes below reshape it.
        float texture = 0.5f * valueNoise(x, y, big, 1) + 0.25f * valueNoise(x, y, big / 4, 2)
            + 0.15f * valueNoise(x, y, 24, 3) + 0.10f * valueNoise(x, y, 5, 4);
        // Hard-edged shapes: a horizon and a few bands.
        if (y > height * 0.62f + 40.0f * std::sin(float(x) / float(width) * 9.0f))
            texture = 0.35f + 0.5f * texture;
        // The width is cut into columns of width / 11 pixels (at least 1). Every column whose
        // index is a multiple of 3 is lifted toward white in the top third, which gives hard
        // brightness steps for the encoder to keep.
        if ((x / std::max(1, width / 11)) % 3 == 0 && y < height / 3)
            texture = texture * 0.6f + 0.4f;
        const float tint = valueNoise(x, y, big / 2, 5);
        // One hash per pixel feeds the grain of all three channels: bits 0-3, 4-7 and 8-11 each
        // give an offset from -8 to 7.
        const std::uint32_t g = hash(std::uint32_t(x), std::uint32_t(y), 9);
        auto channel = [&](float base, int shift) {
            const int grain = int((g >> shift) & 15) - 8;
            // The red and blue factors reach 1.2, so the scaled value plus grain can pass 255 or
            // fall below 0; the clamp keeps it a byte.
            return std::uint8_t(std::clamp(int(base * 255.0f * light) + grain, 0, 255));
        };
        // The tint raises red where it lowers blue and the reverse, giving warm and cool patches.
        // The output is in RGB order, which both writers read.
        rgb[3 * x] = channel(texture * (0.8f + 0.4f * tint), 0);
        rgb[3 * x + 1] = channel(texture * 0.95f, 4);
        rgb[3 * x + 2] = channel(texture * (1.2f - 0.4f * tint), 8);
    }
}

// Writes a width x height RGB JPEG through libjpeg's stdio destination, generating each scanline
// just before it is written, so only one row is held. Returns 1 when the file can't be opened or
// closed. Fatal libjpeg errors go to its standard error manager, which ends the process.
int genJpeg(int width, int height, int quality, bool progressive, const char *path)
{
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return 1;
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space and component count must be set
    // before it.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to the baseline range.
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    // next_scanline advances by one on each jpeg_write_scanlines call, so it serves both as the
    // loop counter and as the y passed to photoRow.
    while (cinfo.next_scanline < cinfo.image_height) {
        photoRow(int(cinfo.next_scanline), width, height, row.data());
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // fclose flushes the last compressed bytes, so a failure here also counts as a failed write.
    return std::fclose(file) == 0 ? 0 : 1;
}

// Stores v little-endian, the byte order bitmap headers use for their numbers.
void put32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Writes the same photoRow content as an uncompressed, bottom-up, 24-bit bitmap with a 14-byte
// file header and a 40-byte info header.
int genBmp(int width, int height, const char *path)
{
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return 1;
    // Each bitmap row is padded to a multiple of 4 bytes: a width of 6 gives 18 bytes of pixels
    // and a stride of 20.
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    // Header bytes not set below stay zero, which means no compression, no stated resolution and
    // no palette.
    std::uint8_t header[54] = { 'B', 'M' };
    put32(header + 2, std::uint32_t(54 + stride * std::size_t(height)));
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, std::uint32_t(width));
    put32(header + 22, std::uint32_t(height));
    // Planes is 1 and bits per pixel is 24. Each is a 16-bit field whose high byte stays zero.
    header[26] = 1;
    header[28] = 24;
    put32(header + 34, std::uint32_t(stride * std::size_t(height)));
    std::fwrite(header, 1, sizeof header, file);
    std::vector<std::uint8_t> rgb(std::size_t(width) * 3), row(stride, 0);
    // Bitmap rows run from the bottom up, so y counts down, and each pixel is swapped from RGB
    // into the BGR order the file holds.
    for (int y = height - 1; y >= 0; --y) {
        photoRow(y, width, height, rgb.data());
        for (int x = 0; x < width; ++x) {
            row[3 * std::size_t(x)] = rgb[3 * std::size_t(x) + 2];
            row[3 * std::size_t(x) + 1] = rgb[3 * std::size_t(x) + 1];
            row[3 * std::size_t(x) + 2] = rgb[3 * std::size_t(x)];
        }
        // The padding bytes were zeroed once when row was made and are never overwritten, because
        // the loop fills only the first 3 * width bytes.
        std::fwrite(row.data(), 1, stride, file);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

// Small valid pictures whose size fields are then changed to 65000 x 65000.
int genHuge(const char *jpegPath, const char *bmpPath)
{
    // Both files are written complete, the JPEG at 64 x 48 and the bitmap at 6 x 4, before their
    // size fields are rewritten.
    const char *tmp = jpegPath;
    if (genJpeg(64, 48, 90, false, tmp) != 0 || genBmp(6, 4, bmpPath) != 0)
        return 1;
    // patch reads up to 64 KiB, lets change edit the bytes in memory and writes the same number of
    // bytes back from the start, so the file length never changes.
    auto patch = [](const char *path, auto change) {
        FILE *f = std::fopen(path, "r+b");
        if (!f)
            return false;
        std::vector<std::uint8_t> bytes(1 << 16);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        change(bytes);
        std::rewind(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        return std::fclose(f) == 0;
    };
    const bool jpegOk = patch(jpegPath, [](std::vector<std::uint8_t> &b) {
        // Finds the first FF C0 start-of-frame marker. After it come a two-byte length and a
        // precision byte, so bytes 5-6 hold the height and 7-8 the width, both big-endian. The
        // bound i + 9 keeps i + 8 inside the buffer.
        for (std::size_t i = 0; i + 9 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                // 65000 >> 8 is 253 and 65000 & 0xFF is 232, so both size fields read 65000.
                b[i + 5] = b[i + 7] = 65000 >> 8;
                b[i + 6] = b[i + 8] = 65000 & 0xFF;
                return;
            }
    });
    const bool bmpOk = patch(bmpPath, [](std::vector<std::uint8_t> &b) {
        // Offsets 18 and 22 are the info header's width and height. The pixel data stays sized for
        // 6 x 4, so only the header claims the huge size.
        put32(b.data() + 18, 65000);
        put32(b.data() + 22, 65000);
    });
    return jpegOk && bmpOk ? 0 : 1;
}

// Returns the number after "field:" on the last matching line of this process's status file, or -1
// when the file or field is missing. strtol stops before the trailing kB unit. The check on
// line[n] keeps a field from matching a longer name that starts with the same letters.
long statusKb(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            value = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return value;
}

// Picks the decoder by the path alone. ".jpg" anywhere in it, in any case, means JPEG; every other
// path, ".jpeg" included, is read as a bitmap.
Format formatOf(const std::string &path)
{
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    return upper.find(".JPG") != std::string::npos ? Format::Jpeg : Format::Bmp;
}

int renderFile(const char *path, int sw, int sh, const char *outPath)
{
    // VmHWM is the process's peak resident size so far. The figure printed is therefore how far
    // the render pushed that peak, and it is 0 when the render stayed under an earlier peak.
    const long baseline = statusKb("VmHWM");
    const auto start = std::chrono::steady_clock::now();
    FileInput input(path);
    Bitmap out;
    Report report;
    // When the file doesn't open, render is skipped, and the line prints whatever report.error
    // already holds.
    if (!input.isOpen() || !render(input, formatOf(path), sw, sh, out, &report)) {
        std::printf("failed: %s\n", report.error.c_str());
        return 1;
    }
    FILE *file = std::fopen(outPath, "wb");
    if (!file)
        return 1;
    // The output file is the header from fileHeader followed by the pixel bytes, written as they
    // are.
    const auto header = out.fileHeader();
    std::fwrite(header.data(), 1, header.size(), file);
    std::fwrite(out.pixels().data(), 1, out.pixels().size(), file);
    if (std::fclose(file) != 0)
        return 1;
    // The time covers opening, decoding, rendering and writing the output.
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
    std::printf("decoded %dx%d output %dx%d time_ms %.1f peak_above_baseline_kb %ld\n",
        report.decoded.width, report.decoded.height, out.width(), out.height(), ms,
        statusKb("VmHWM") - baseline);
    return 0;
}

// Runs the render count times on a picture that should be refused and prints the mean time per
// attempt. A single successful render stops the loop and returns 1. Each attempt opens its own
// FileInput.
int refuse(const char *path, int count)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        FileInput input(path);
        Bitmap out;
        // The 1920 x 1080 screen size is fixed here, and no report is requested.
        if (render(input, formatOf(path), 1920, 1080, out)) {
            std::printf("not refused\n");
            return 1;
        }
    }
    const double us
        = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count();
    std::printf("refused_us %.1f\n", us / count);
    return 0;
}

// Runs argv as a child process count times, with its standard output sent to /dev/null. Any run
// that is killed or exits non-zero, including a failed exec, stops the timing and returns 1.
int timeCommand(int count, char **argv)
{
    std::vector<double> times, cpuTimes;
    long maxRss = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
            execvp(argv[0], argv);
            // Reached only when execvp fails. 127 is the shell's code for a command not found, and
            // it makes the parent report a failure.
            _exit(127);
        }
        int status = 0;
        rusage usage {};
        // wait4 fills usage with the resource use of that one child, so the CPU and memory figures
        // are for this run only.
        if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "command failed: %s\n", argv[0]);
            return 1;
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // User plus system time: seconds times 1000 plus microseconds over 1000, so 1 s and 250000
        // us give 1250 ms.
        cpuTimes.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
        // ru_maxrss is in kilobytes on Linux. The largest value over all runs is kept, not a
        // median.
        maxRss = std::max(maxRss, usage.ru_maxrss);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    // Index size / 2 is the median for an odd count and the upper middle for an even one: with 4
    // runs it prints the third smallest.
    std::printf("%.2f %.2f %ld\n", times[times.size() / 2], cpuTimes[cpuTimes.size() / 2], maxRss);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Each mode needs an exact argument count ("time" needs at least one command word); anything
    // else prints the usage line and exits with 2. Numbers go through atoi, so text that isn't a
    // number reads as 0.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gen-jpeg" && argc == 7)
        return genJpeg(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
            std::atoi(argv[5]) != 0, argv[6]);
    if (mode == "gen-bmp" && argc == 5)
        return genBmp(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "gen-huge" && argc == 4)
        return genHuge(argv[2], argv[3]);
    if (mode == "render" && argc == 6)
        return renderFile(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (mode == "refuse" && argc == 4)
        return refuse(argv[2], std::atoi(argv[3]));
    if (mode == "time" && argc >= 4)
        return timeCommand(std::atoi(argv[2]), argv + 3);
    std::fprintf(stderr, "usage: see the head of render_bench.cpp\n");
    return 2;
}
