#!/usr/bin/python3
"""Converts a scan file through the Tervane server on the session bus, as a host would:
bus-convert.py INPUT OUTPUT (e.g. scans/bore-scan.csv /M out/bore-scan.igs)."""
import os, sys, dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus, loop, result = dbus.SessionBus(), GLib.MainLoop(), {}
H, C, I = "Tervane.HostContext", "Tervane.CommonData", "Tervane._OutputTo"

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
    @dbus.service.method(H, in_signature="b")
    def AgentComplete(self, flag): GLib.idle_add(loop.quit)
    @dbus.service.method(H, out_signature="s")
    def WorkingDirectory(self): return os.getcwd()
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
path = bus.get_object("Tervane.OutputTo", "/Tervane/OutputTo").CreateInstance(
    dbus_interface="Tervane.ClassFactory")
agent = bus.get_object("Tervane.OutputTo", path)
agent.Initialize(bus.get_unique_name(), "/Host", " ".join(sys.argv[1:-1]) + "," + sys.argv[-1],
                 dbus_interface=I, reply_handler=lambda r: None,
                 error_handler=lambda e: (result.update(error=e), loop.quit()))
loop.run()
# Its window reports once more while it closes: this host must go on answering meanwhile.
agent.Terminate(dbus_interface=I, reply_handler=loop.quit, error_handler=lambda e: loop.quit())
loop.run()
sys.exit(str(result["error"]) if "error" in result else 0)
