#!/usr/bin/python3
"""The running program found again by a screen reader started after the
accessibility registry (at-spi2-registryd) has been restarted.

The registry keeps the list of applications a screen reader finds on the
desktop; each application tells it that it is there when it starts. A new
registry knows of none, and the program must tell it again. Runs in an X
server and a D-Bus session of the test's own (tests/xvfb.sh and
dbus-run-session around this script): starts the program, asks a fresh
AT-SPI client for it, kills the registry of this session, and asks another
fresh client, a new process as a screen reader started afterwards is, which
starts a new registry by asking.

usage: atspi_registry_restart_test.py PROGRAM
       atspi_registry_restart_test.py --find   (the fresh client itself)
"""

import os
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

REGISTRY = "org.a11y.atspi.Registry"
# The registry's desktop, and each application's root.
ROOT = "/org/a11y/atspi/accessible/root"
APPLICATION, WINDOW = "KVR305", "KVR305f1"
TIMEOUT = 20
# A first start on a fresh, busy machine (fonts to cache, the accessibility
# bus just started) has taken longer than 20 s.
FIRST_START_TIMEOUT = 60

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


# ---- the fresh client -----------------------------------------------------

def find(seconds):
    """As a screen reader starting now: listens for applications coming and
    going, and looks on the desktop until the program is there with its
    window. Prints what it found, one application a line; status 0 when
    the program is there exactly once."""
    import pyatspi

    def seen():
        found = []
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == APPLICATION:
                found.append([application.getChildAtIndex(index).name for index in range(application.childCount)])
        return found

    result = {"found": []}

    def ask(*_):
        try:
            result["found"] = seen()
        except Exception as error:  # an application going away while asked
            result["error"] = error
            return True
        if any(WINDOW in windows for windows in result["found"]):
            pyatspi.Registry.stop()
            return False
        return True

    def give_up():
        pyatspi.Registry.stop()
        return False

    # What a screen reader listens for: the desktop's children changing.
    pyatspi.Registry.registerEventListener(lambda event: ask(), "object:children-changed")
    GLib.idle_add(ask)
    GLib.timeout_add(100, ask)
    GLib.timeout_add(int(seconds * 1000), give_up)
    pyatspi.Registry.start()
    for windows in result["found"]:
        print("%s %s" % (APPLICATION, windows))
    if "error" in result and not result["found"]:
        print("last error: %s" % result["error"])
    if not any(WINDOW in windows for windows in result["found"]):
        return 1
    times = listed_times()
    print("listed %d time(s)" % times)
    return 0 if times == 1 else 1


def listed_times():
    """How often the registry lists the program, read from the registry
    itself after a round trip to each application it lists: what the
    program sent the registry before it answered has arrived by then, so a
    second telling cannot come after the count."""
    bus = accessibility_bus()

    def children():
        return [tuple(reference) for reference in bus.call_sync(
            REGISTRY, ROOT, "org.a11y.atspi.Accessible", "GetChildren", None, GLib.VariantType.new("(a(so))"),
            Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]]

    def name(reference):
        try:
            return bus.call_sync(reference[0], reference[1], "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")),
                                 GLib.VariantType.new("(v)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        except GLib.Error:  # gone meanwhile
            return None

    names = {reference: name(reference) for reference in children()}
    return sum(1 for reference in children() if (names[reference] if reference in names else name(reference))
               == APPLICATION)


def fresh_client_finds(what, seconds=TIMEOUT):
    client = subprocess.run([sys.executable, os.path.abspath(__file__), "--find", str(seconds)],
                            capture_output=True, text=True, timeout=seconds + 30)
    answer = " ".join(client.stdout.split("\n")).strip() or "nothing"
    if client.stderr.strip():
        print(client.stderr.strip(), flush=True)
    return check(client.returncode == 0, "%s: a fresh client finds %s with its window %s once (found: %s)"
                 % (what, APPLICATION, WINDOW, answer))


# ---- the registry ---------------------------------------------------------

def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address, = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                 GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def bus_call(bus, method, argument, reply):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                         GLib.Variant("(s)", (argument,)), GLib.VariantType.new(reply),
                         Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]


def registry_process(bus):
    """The registry's process on this session's accessibility bus, or None
    while the name has no owner."""
    if not bus_call(bus, "NameHasOwner", REGISTRY, "(b)"):
        return None
    return bus_call(bus, "GetConnectionUnixProcessID", REGISTRY, "(u)")


def wait_for_registry(bus, running, seconds):
    """Runs the loop until the registry's name has an owner (running) or
    none: True, or False after that many seconds."""
    context = GLib.MainContext.default()
    state = {"running": None, "timed out": False}

    def appeared(*_):
        state["running"] = True

    def vanished(*_):
        state["running"] = False

    def give_up():
        state["timed out"] = True
        return False

    watch = Gio.bus_watch_name_on_connection(bus, REGISTRY, Gio.BusNameWatcherFlags.NONE, appeared, vanished)
    timer = GLib.timeout_add(int(seconds * 1000), give_up)
    while state["running"] is not running and not state["timed out"]:
        context.iteration(True)
    Gio.bus_unwatch_name(watch)
    if not state["timed out"]:
        GLib.source_remove(timer)
    return state["running"] is running


def main():
    program_path = sys.argv[1]
    started = time.monotonic()
    bus = accessibility_bus()

    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([program_path], env=environment)
    try:
        # Nobody else asks for it: the registry that starts is the one the
        # program has asked for, and told that it is there.
        if not check(wait_for_registry(bus, True, FIRST_START_TIMEOUT), "the program starts the registry"):
            return 1
        if not fresh_client_finds("before the registry restarts"):
            return 1
        first = registry_process(bus)
        if not check(first is not None, "the registry runs, as process %s" % first):
            return 1
        # As it ends when it crashes: no chance to say goodbye.
        os.kill(first, signal.SIGKILL)
        if not check(wait_for_registry(bus, False, TIMEOUT), "the registry (process %d) has left the bus" % first):
            return 1
        check(program.poll() is None, "the program still runs")

        # The fresh client's first call starts a new registry.
        fresh_client_finds("after the registry restarted")
        second = registry_process(bus)
        check(second is not None and second != first, "a new registry runs, as process %s" % second)
        check(program.poll() is None, "the program still runs")
    finally:
        if program.poll() is None:
            program.terminate()
            try:
                program.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()

    print("\n%d failure(s); %.1f s" % (len(failures), time.monotonic() - started), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--find":
        sys.exit(find(float(sys.argv[2])))
    sys.exit(main())
