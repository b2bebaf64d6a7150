"""A minimal desktop notification service (org.freedesktop.Notifications) on the session bus.

  notify_service.py FILE    own the service; append each Notify call to FILE as one JSON line

The test interface org.tockel.TestNotifications at the same path has InvokeDefault(id), which
sends ActionInvoked(id, "default") as a click on the notification would.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST_IFACE = "org.tockel.TestNotifications"


class Service(dbus.service.Object):
    def __init__(self, bus, out):
        super().__init__(bus, PATH)
        self.out = out
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        nid = self.next_id
        self.next_id += 1
        record = {"id": nid, "app": str(app), "icon": str(icon), "summary": str(summary),
                  "body": str(body), "actions": [str(a) for a in actions],
                  "hints": {str(k): str(v) for k, v in hints.items() if k != "image-data"}}
        if "image-data" in hints:
            w, h, stride, alpha, bits, channels, data = hints["image-data"]
            record["image"] = [int(w), int(h), int(stride), bool(alpha), int(bits), int(channels),
                               len(data)]
        with open(self.out, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body", "body-markup", "persistence"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test", "tockel", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.method(TEST_IFACE, in_signature="u", out_signature="")
    def InvokeDefault(self, nid):
        self.ActionInvoked(nid, "default")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = Service(bus, sys.argv[1])
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()
