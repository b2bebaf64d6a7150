"""A minimal StatusNotifier watcher and host on the session bus, and the checks made on an item.

  sni_host.py serve FILE          own the watcher and a host; append each registered item to FILE
  sni_host.py menu ITEM           print the labels of the item's exported menu, "-" for separators
  sni_host.py click ITEM LABEL    send the menu event "clicked" to the item with that label
  sni_host.py activate ITEM       call Activate (a left click) and print "answered" when it returns
  sni_host.py context ITEM        call ContextMenu (what hosts without menu support do)

ITEM is "service path" as written by serve.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS = "org.freedesktop.DBus.Properties"
# A call that gets no answer within this time counts as held.
CALL_TIMEOUT = 5
# Items read the watcher's properties through its introspection data.
WATCHER_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="data" type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, out):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []
        self.out = out

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = "/StatusNotifierItem"
        if service.startswith("/"):
            service, path = sender, service
        entry = "%s %s" % (service, path)
        if entry not in self.items:
            self.items.append(entry)
        with open(self.out, "a") as f:
            f.write(entry + "\n")
        self.StatusNotifierItemRegistered(entry)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="",
                         out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()


def serve(out):
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus, out)
    host = dbus.service.BusName("org.kde.StatusNotifierHost-%d" % __import__("os").getpid(), bus)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    watcher.StatusNotifierHostRegistered()
    GLib.MainLoop().run()
    del host, name


def item_object(bus, item):
    service, path = item.split(" ", 1)
    return service, bus.get_object(service, path, introspect=False)


def menu_layout(bus, item):
    service, obj = item_object(bus, item)
    menu_path = obj.Get(ITEM_IFACE, "Menu", dbus_interface=PROPS, timeout=CALL_TIMEOUT)
    menu = bus.get_object(service, menu_path, introspect=False)
    _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU_IFACE,
                               timeout=CALL_TIMEOUT)
    entries = []
    for child in layout[2]:
        ident, props, _ = child
        if props.get("type") == "separator":
            entries.append((int(ident), "-"))
        elif props.get("visible", True):
            entries.append((int(ident), str(props.get("label", ""))))
    return menu, entries


def main():
    mode = sys.argv[1]
    if mode == "serve":
        serve(sys.argv[2])
        return 0
    bus = dbus.SessionBus()
    item = sys.argv[2]
    if mode == "menu":
        _, entries = menu_layout(bus, item)
        for _, label in entries:
            print(label)
        return 0
    if mode == "click":
        menu, entries = menu_layout(bus, item)
        ids = [ident for ident, label in entries if label == sys.argv[3]]
        if not ids:
            print("no item labelled %s" % sys.argv[3])
            return 1
        menu.Event(ids[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface=MENU_IFACE, signature="isvu", timeout=CALL_TIMEOUT)
        print("answered")
        return 0
    if mode in ("activate", "context"):
        _, obj = item_object(bus, item)
        method = obj.Activate if mode == "activate" else obj.ContextMenu
        try:
            method(dbus.Int32(10), dbus.Int32(10), dbus_interface=ITEM_IFACE, timeout=CALL_TIMEOUT)
            print("answered")
        except dbus.DBusException as error:
            print("no answer: %s" % error.get_dbus_name())
            return 1
        return 0
    print("unknown mode %s" % mode)
    return 2


if __name__ == "__main__":
    sys.exit(main())
