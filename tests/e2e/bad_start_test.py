#!/usr/bin/env python3
"""Starts the program as cron, su or a launcher may: with its standard
streams closed, standard error a pipe that nobody reads or that is full,
no runtime folder (so Qt has a warning to write), or a scale factor it
cannot honour. Each start either shows the window or ends at once with one
line and status 1; none hangs, dies of a signal or sits there silent.

Run with DISPLAY set to an X server of the test's own (tests/xvfb.sh).
Usage: bad_start_test.py PROGRAM
"""

import os
import socket
import subprocess
import sys
import tempfile

program = sys.argv[1]
work = tempfile.mkdtemp(prefix="kvr305-bad-start-")
runtime = os.path.join(work, "runtime")
os.mkdir(runtime, 0o700)


def environment(**changes):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    # Qt warns of a missing runtime folder and makes one in the temporary
    # folder: this test's own.
    env.pop("XDG_RUNTIME_DIR", None)
    env["TMPDIR"] = work
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def closing(*descriptors):
    def close():
        for descriptor in descriptors:
            os.close(descriptor)
    return close


def full_pipe():
    """A pipe whose reader reads nothing, filled to the last byte. Filled
    through a file of its own opened non-blocking, so that the end the
    program gets still blocks as an ordinary pipe does."""
    reader, writer = os.pipe()
    filler = os.open(f"/proc/self/fd/{writer}", os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(filler, b"x" * 65536)
    except BlockingIOError:
        pass
    # What room a whole page leaves, down to the byte.
    try:
        while True:
            os.write(filler, b"x")
    except BlockingIOError:
        pass
    os.close(filler)
    return reader, writer


def window_of(pid, seconds=30):
    try:
        found = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid), "--name", "^KVR305f1$"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=seconds, text=True)
        return found.stdout.strip()
    except subprocess.TimeoutExpired:
        return ""


failures = 0


def report(ok, what, detail=""):
    global failures
    if ok:
        print(f"ok: {what}{': ' + detail if detail else ''}")
    else:
        failures += 1
        print(f"FAILED: {what}: {detail}", file=sys.stderr)


def shows_its_window(what, env, stderr=None, preexec=None):
    """The program started so shows its window, and still answers: the quit
    key ends it as usual. (Qt maps the window before it first paints, and
    what it writes on the way there may come after.)"""
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=stderr, preexec_fn=preexec)
    try:
        window = window_of(process.pid)
        if not window:
            status = process.poll()
            report(False, what, "no window in 30 s, the program still running" if status is None
                   else f"the program ended with {status} before showing its window")
            return
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "ctrl+q"], timeout=30,
                       stderr=subprocess.DEVNULL)
        try:
            status = process.wait(15)
            report(status == 0, what, f"window {window}, ended by the quit key with status {status}")
        except subprocess.TimeoutExpired:
            report(False, what, "the window shows, but the quit key did not end the program in 15 s")
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# Descriptors closed: the X connection must not become standard error.
shows_its_window("standard input, output and error closed, no runtime folder", environment(),
                 preexec=closing(0, 1, 2))
shows_its_window("standard error closed, no runtime folder", environment(), preexec=closing(2))

# Standard error a pipe whose reader has gone: SIGPIPE at the first warning;
# a full pipe: the first warning would block for good. Written by Qt's
# handler (the runtime folder's warning) and by a library on its own
# (fontconfig, without its configuration).
for warning, changes in [("no runtime folder", {}),
                         ("no fontconfig configuration", {"XDG_RUNTIME_DIR": runtime,
                                                          "FONTCONFIG_FILE": os.path.join(work, "none.conf")})]:
    reader, writer = os.pipe()
    os.close(reader)
    shows_its_window(f"standard error a pipe without a reader, {warning}", environment(**changes), stderr=writer)
    os.close(writer)

    reader, writer = full_pipe()
    shows_its_window(f"standard error a full pipe, {warning}", environment(**changes), stderr=writer)
    os.close(writer)
    os.close(reader)

# A stream socket, as the journal gives services, that nobody reads: it
# cannot be opened anew without blocking, and only Qt's messages are kept
# from blocking there.
ours, theirs = socket.socketpair()
for chunk in (65536, 1):
    try:
        while True:
            theirs.send(b"x" * chunk, socket.MSG_DONTWAIT)
    except BlockingIOError:
        pass
shows_its_window("standard error a full socket, no runtime folder", environment(), stderr=theirs.fileno())
ours.close()
theirs.close()

# Scale factors that no window can be shown at: one line, status 1, and
# soon (a hang is cut off). Qt leaves a value that is not a number at 1.
for factor in ["0", "-1", "-0.5", "nan", "inf", "-inf", "1000"]:
    what = f"QT_SCALE_FACTOR={factor}"
    try:
        ended = subprocess.run([program], env=environment(XDG_RUNTIME_DIR=runtime, QT_SCALE_FACTOR=factor),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        report(False, what, "still running after 30 s")
        continue
    lines = ended.stderr.splitlines()
    ok = (ended.returncode == 1 and len(lines) == 1 and lines[0].startswith("KVR305: ")
          and "QT_SCALE_FACTOR" in lines[0] and not ended.stdout)
    report(ok, what, lines[0] if ok else f"status {ended.returncode}, stderr {ended.stderr!r}")
shows_its_window("QT_SCALE_FACTOR=abc, not a number", environment(XDG_RUNTIME_DIR=runtime, QT_SCALE_FACTOR="abc"))

subprocess.run(["rm", "-rf", work], check=True)
print(f"{failures} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
