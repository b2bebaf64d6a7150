#!/usr/bin/python3
"""Saves what KWin shows as a PNG, at the screens' own pixels, through KWin's ScreenShot2 interface
(KWin started with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1).

    kwin_shot.py FILE [OUTPUT]   OUTPUT names one screen; without it, the whole workspace
"""
import os
import subprocess
import sys
import threading

import dbus


def main():
    out = sys.argv[1]
    bus = dbus.SessionBus()
    shot = dbus.Interface(bus.get_object("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2"),
                          "org.kde.KWin.ScreenShot2")
    read_end, write_end = os.pipe()
    data = bytearray()

    def drain():
        while True:
            chunk = os.read(read_end, 1 << 20)
            if not chunk:
                break
            data.extend(chunk)

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    options = {"native-resolution": True}
    fd = dbus.types.UnixFd(write_end)
    # KWin answers once it has drawn the next frame: a screen with nothing to draw yet may never
    # answer, and the caller tries again.
    if len(sys.argv) > 2:
        meta = shot.CaptureScreen(sys.argv[2], options, fd, timeout=10)
    else:
        meta = shot.CaptureWorkspace(options, fd, timeout=10)
    # The bus object holds a copy of the pipe's end: closed with it, the pipe ends when KWin's
    # copy does.
    del fd
    os.close(write_end)
    reader.join(10)
    if reader.is_alive():
        sys.exit("KWin wrote no picture")
    os.close(read_end)
    width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
    # QImage's 32-bit formats: one 0xAARRGGBB word a pixel, B G R A in memory on this machine.
    rows = bytearray()
    for y in range(height):
        rows += data[y * stride:y * stride + width * 4]
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8", "bgra:-",
                    "-alpha", "off", out], input=bytes(rows), check=True)


main()
