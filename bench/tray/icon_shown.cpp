// Waits until a process's tray icon shows (a viewable window of at most 64 pixels that carries the
// process's _NET_WM_PID) and prints, at once, "ms-waited cpu-ms": the processor time of the
// process at that moment, read the way bench/all.sh reads it. Polled every 2 ms in this process,
// so the figure is not the icon's time plus a shell loop's latency.
//   icon_shown PID TIMEOUT-MS
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

bool isIcon(xcb_connection_t *c, xcb_window_t w, xcb_atom_t pidAtom, unsigned pid)
{
    xcb_get_property_reply_t *prop = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    bool ours = prop && xcb_get_property_value_length(prop) == 4
        && *static_cast<uint32_t *>(xcb_get_property_value(prop)) == pid;
    std::free(prop);
    if (!ours)
        return false;
    xcb_get_window_attributes_reply_t *attr
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attr);
    if (!viewable)
        return false;
    xcb_get_geometry_reply_t *geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const bool small = geo && geo->width <= 64;
    std::free(geo);
    return small;
}

bool findIcon(xcb_connection_t *c, xcb_window_t w, xcb_atom_t pidAtom, unsigned pid)
{
    if (isIcon(c, w, pidAtom, pid))
        return true;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (xcb_window_t child : list)
        if (findIcon(c, child, pidAtom, pid))
            return true;
    return false;
}

// The nanoseconds the live threads ran, or the user + system ticks when more (ended threads).
double cpuMs(unsigned pid)
{
    double ns = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *dir = opendir(tasks.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            if (FILE *f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
                double run = 0;
                if (std::fscanf(f, "%lf", &run) == 1)
                    ns += run;
                std::fclose(f);
            }
        }
        closedir(dir);
    }
    double ticksMs = 0;
    if (FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        char buffer[4096];
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        buffer[n] = 0;
        std::fclose(f);
        // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
        if (const char *p = std::strrchr(buffer, ')')) {
            unsigned long long utime = 0, stime = 0;
            if (std::sscanf(
                    p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime)
                == 2)
                ticksMs = double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
        }
    }
    const double schedMs = ns / 1e6;
    return ticksMs > schedMs ? ticksMs : schedMs;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_shown PID TIMEOUT-MS\n");
        return 2;
    }
    const unsigned pid = unsigned(std::strtoul(argv[1], nullptr, 10));
    const auto timeout = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "icon_shown: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const auto start = std::chrono::steady_clock::now();
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    while (std::chrono::steady_clock::now() - start < timeout && access(stat.c_str(), F_OK) == 0) {
        if (findIcon(c, root, pidAtom, pid)) {
            const double cpu = cpuMs(pid);
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            std::printf("%lld %.1f\n", static_cast<long long>(waited.count()), cpu);
            xcb_disconnect(c);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    xcb_disconnect(c);
    std::printf("- -\n");
    return 1;
}
