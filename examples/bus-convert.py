#!/usr/bin/python3
"""Converts a scan file through the Tervane server on the session bus, as a host would.

usage: bus-convert.py INPUT [/I|/M] OUTPUT
  e.g. bus-convert.py scans/bore-scan.csv /M out/bore-scan.igs

Runs unattended: a message of the command is printed, never shown in a window. Exit 0 when
the file was converted, 1 when the conversion failed or the server cannot be reached, 2 for
wrong arguments."""
import os, sys

USAGE = __doc__.split("\n\n")[1]
HINT = ("is tervane-server installed? From a build tree, start it first: "
        "build/bin/tervane-server &")
args = sys.argv[1:]
if len(args) not in (2, 3) or (len(args) == 3 and args[1].upper() not in ("/I", "/M")):
    sys.stderr.write(USAGE + "\n")
    sys.exit(2)

import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

def fail(text):
    sys.stderr.write("bus-convert: %s\n" % text)
    sys.exit(1)

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
try:
    bus = dbus.SessionBus()
except dbus.exceptions.DBusException as e:
    fail("no session bus (%s); run it inside one, e.g. dbus-run-session -- %s"
         % (e.get_dbus_message(), " ".join(sys.argv)))
loop, result = GLib.MainLoop(), {"errors": []}
H, C, I = "Tervane.HostContext", "Tervane.CommonData", "Tervane._OutputTo"
# The button a message box of this style answers with when nobody presses one.
BUTTONS = {0: [1], 1: [1, 2], 2: [3, 4, 5], 3: [6, 7, 2], 4: [6, 7], 5: [4, 2]}

class Host(dbus.service.Object):  # the host's context, and its common data (millimetres)
    @dbus.service.method(H, out_signature="i")
    def Language(self): return 1033
    @dbus.service.method(H, out_signature="v")
    def CommonDataProcess(self): return dbus.Int32(os.getpid())
    @dbus.service.method(H, out_signature="v")
    def CommonDataHandle(self): return dbus.Int32(1)
    @dbus.service.method(H, in_signature="sbb", out_signature="i")
    def CommandPost(self, command, a, b):  # "PR": the probe is 2 mm; done at once
        GLib.idle_add(lambda: agent.CommandComplete(1, dbus_interface=I) and False)
        return 1
    @dbus.service.method(H, in_signature="i")
    def CommandAbort(self, command): pass
    @dbus.service.method(H, in_signature="b")
    def AgentComplete(self, flag): GLib.idle_add(loop.quit)
    @dbus.service.method(H, out_signature="s")
    def WorkingDirectory(self): return os.getcwd()
    @dbus.service.method(H, in_signature="sis", out_signature="i")
    def Message(self, text, style, title):  # nobody is here to click
        if style & 0x70 in (0x20, 0x40):  # a question or a note
            sys.stderr.write("%s: %s\n" % (title, text))
        else:  # an error: the conversion failed
            result["errors"].append(text)
        choices = BUTTONS.get(style & 7, [1])
        return choices[min((style >> 8) & 3, len(choices) - 1)]
    @dbus.service.method("Tervane.ClassFactory", out_signature="o")
    def CreateInstance(self): return "/DovrinCoreData/DovrinCoreData"
    @dbus.service.method(C, in_signature="vv", out_signature="b")
    def Initialize(self, process, handle): return True
    @dbus.service.method(C, out_signature="b")
    def Inches(self): return False
    @dbus.service.method(C, out_signature="d")
    def s7(self): return 2.0
    @dbus.service.method("Tervane.Unknown")
    def Release(self): pass

host = Host(bus, "/Host")
Host(bus, "/DovrinCoreData/DovrinCoreData")  # both the factory and the object it hands out
try:
    path = bus.get_object("Tervane.OutputTo", "/Tervane/OutputTo").CreateInstance(
        dbus_interface="Tervane.ClassFactory")
    server = bus.get_name_owner("Tervane.OutputTo")
except dbus.exceptions.DBusException as e:
    fail("cannot reach Tervane.OutputTo on the session bus: %s; %s"
         % (e.get_dbus_message(), HINT))
agent = bus.get_object(server, path)

def server_left(name, old, new):
    if name == server and not new:
        result["errors"].append("the server left the bus before the conversion was complete")
        loop.quit()
bus.add_signal_receiver(server_left, "NameOwnerChanged", "org.freedesktop.DBus",
                        "org.freedesktop.DBus", "/org/freedesktop/DBus")

def refused(e):
    result["errors"].append(e.get_dbus_message())
    loop.quit()
command = " ".join(args[:-1]) + "," + args[-1]
agent.Initialize(bus.get_unique_name(), "/Host", command, dbus_interface=I,
                 reply_handler=lambda r: None, error_handler=refused)
loop.run()
if bus.name_has_owner(server):
    # Its window reports once more while it closes: this host must go on answering meanwhile.
    agent.Terminate(dbus_interface=I, reply_handler=loop.quit, error_handler=lambda e: loop.quit())
    loop.run()
if result["errors"]:
    fail(result["errors"][0])
