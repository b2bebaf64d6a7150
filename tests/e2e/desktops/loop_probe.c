/* How long a program's event loop takes to answer: reads a property of its StatusNotifier item on
 * the session bus every 10 ms for the given seconds (the item lives in the GUI thread, so its loop
 * answers) and prints the longest wait for an answer, in milliseconds (-1 when nothing answered).
 *
 *   loop_probe NAME PATH SECONDS
 */
#include <gio/gio.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void pause_ms(long ms)
{
    struct timespec pause = {0, ms * 1000000};
    nanosleep(&pause, NULL);
}

static double probe_dbus(const char *name, const char *path, double seconds)
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
    if (!bus)
        return -1;
    const double end = now_ms() + seconds * 1000.0;
    double worst = -1;
    while (now_ms() < end) {
        const double sent = now_ms();
        GVariant *reply = g_dbus_connection_call_sync(bus, name, path,
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Title"), NULL,
            G_DBUS_CALL_FLAGS_NONE, 5000, NULL, NULL);
        if (reply) {
            if (now_ms() - sent > worst)
                worst = now_ms() - sent;
            g_variant_unref(reply);
        }
        pause_ms(10);
    }
    g_object_unref(bus);
    return worst;
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    printf("%.0f\n", probe_dbus(argv[1], argv[2], atof(argv[3])));
    return 0;
}
