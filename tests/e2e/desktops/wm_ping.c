/* How long a program's event loop takes to answer: sends _NET_WM_PING to one of its windows every
 * 10 ms for the given seconds and prints the longest wait for the answer, in milliseconds (-1 when
 * no ping was answered). Toolkits answer the ping from their event loop, so a stalled loop shows.
 *
 *   wm_ping WINDOW SECONDS
 */
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    /* The answer goes to the root window, to clients that listen for its children's changes. */
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    const double end = now_ms() + seconds * 1000.0;
    double worst = -1;
    uint32_t serial = 1;
    while (now_ms() < end) {
        xcb_client_message_event_t event;
        memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial;
        event.data.data32[2] = window;
        const double sent = now_ms();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&event);
        xcb_flush(c);
        int answered = 0;
        /* Waits for this ping's answer, at most until the end of the run plus a second. */
        while (!answered && now_ms() < end + 1000) {
            xcb_generic_event_t *e = xcb_poll_for_event(c);
            if (!e) {
                if (xcb_connection_has_error(c))
                    return 1;
                struct timespec pause = {0, 1000000};
                nanosleep(&pause, NULL);
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t *m = (const xcb_client_message_event_t *)e;
                if (m->type == protocols && m->data.data32[0] == ping
                    && m->data.data32[1] == serial)
                    answered = 1;
            }
            free(e);
        }
        if (answered && now_ms() - sent > worst)
            worst = now_ms() - sent;
        ++serial;
        struct timespec pause = {0, 10000000};
        nanosleep(&pause, NULL);
    }
    printf("%.0f\n", worst);
    xcb_disconnect(c);
    return 0;
}
