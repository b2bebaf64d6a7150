"""A stand-in for the session manager on the session bus: owns org.gnome.SessionManager, answers
IsSessionRunning true and emits SessionRunning once it owns the name (and again twice a second,
for a program that starts listening later), as a desktop's settings daemon expects at login.

  session_manager.py
"""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"


class SessionManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)

    @dbus.service.method(NAME, in_signature="", out_signature="b")
    def IsSessionRunning(self):
        return True

    @dbus.service.method(NAME, in_signature="ss", out_signature="")
    def Setenv(self, variable, value):
        pass

    @dbus.service.method(NAME, in_signature="susu", out_signature="u")
    def Inhibit(self, app, toplevel, reason, flags):
        return dbus.UInt32(1)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def Uninhibit(self, cookie):
        pass

    @dbus.service.method(NAME, in_signature="ss", out_signature="o")
    def RegisterClient(self, app, startup_id):
        return dbus.ObjectPath(PATH + "/Client1")

    @dbus.service.signal(NAME, signature="")
    def SessionRunning(self):
        pass

    def announce(self):
        self.SessionRunning()
        return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = SessionManager(bus)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    manager.announce()
    GLib.timeout_add(500, manager.announce)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
