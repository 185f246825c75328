#!/usr/bin/env python3
"""Runs a program on a connection to the compositor made beforehand, as
swaylock-plugin starts its background programs: connects to the socket that
WAYLAND_DISPLAY names (in XDG_RUNTIME_DIR), hands the connected descriptor
over in WAYLAND_SOCKET and unsets WAYLAND_DISPLAY.

  wayland_socket.py PROGRAM [ARGUMENT...]
"""
import os
import socket
import sys

display = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
path = display if display.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], display)
connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
connection.connect(path)
fd = connection.detach()
os.set_inheritable(fd, True)
environment = dict(os.environ)
environment.pop("WAYLAND_DISPLAY", None)
environment["WAYLAND_SOCKET"] = str(fd)
os.execvpe(sys.argv[1], sys.argv[1:], environment)
