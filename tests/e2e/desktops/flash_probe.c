/* Watches one pixel of the screen while the wallpaper changes between two solid colours: reads it
 * every 3 ms until it went from one colour to the other the given number of times (or the seconds
 * ran out), and counts the frames that showed anything else. A frame on the straight line between
 * the two colours is a cross-fade from one to the other and is not counted.
 *
 *   flash_probe X Y RRGGBB RRGGBB CHANGES SECONDS
 *
 * Prints "changes N frames F runs R colour RRGGBB": F frames of another colour in R runs, the
 * first such colour last (000000 when none).
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static int channel(unsigned long rgb, int shift)
{
    return (int)((rgb >> shift) & 0xff);
}

/* True when c lies between a and b on each channel at one common blend, within a few levels; the
 * blend is read on the channel where a and b differ most. */
static int is_blend(unsigned long c, unsigned long a, unsigned long b)
{
    int widest = 0;
    for (int shift = 8; shift <= 16; shift += 8) {
        if (abs(channel(b, shift) - channel(a, shift))
            > abs(channel(b, widest) - channel(a, widest)))
            widest = shift;
    }
    const int span = channel(b, widest) - channel(a, widest);
    if (span == 0)
        return 0;
    const double t = (double)(channel(c, widest) - channel(a, widest)) / span;
    if (t < -0.02 || t > 1.02)
        return 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = channel(a, shift), cb = channel(b, shift), cc = channel(c, shift);
        if (abs(cc - (int)(ca + t * (cb - ca) + 0.5)) > 6)
            return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: flash_probe X Y RRGGBB RRGGBB CHANGES SECONDS\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    const unsigned long first = strtoul(argv[3], NULL, 16), second = strtoul(argv[4], NULL, 16);
    const int wanted = atoi(argv[5]);
    const double end = now_ms() + atof(argv[6]) * 1000.0;
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "flash_probe: no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    unsigned long last = 0, other = 0;
    int seen = 0, changes = 0, frames = 0, runs = 0, inRun = 0;
    const struct timespec pause = { 0, 3 * 1000 * 1000 };
    while (changes < wanted && now_ms() < end) {
        XImage *image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            break;
        const unsigned long rgb = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        if (rgb == first || rgb == second) {
            if (seen && rgb != last)
                ++changes;
            last = rgb;
            seen = 1;
            inRun = 0;
        } else if (seen && !is_blend(rgb, first, second)) {
            /* Before the first of the two colours, the desktop's own background is fine. */
            ++frames;
            if (!inRun)
                ++runs;
            inRun = 1;
            if (!other)
                other = rgb;
        }
        nanosleep(&pause, NULL);
    }
    printf("changes %d frames %d runs %d colour %06lx\n", changes, frames, runs, other);
    XCloseDisplay(display);
    return 0;
}
