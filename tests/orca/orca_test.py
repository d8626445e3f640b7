#!/usr/bin/python3
"""The program with the real screen reader: Orca, as Debian ships it, with
none of its settings changed, in the test's own X server and D-Bus session
(tests/xvfb.sh around this script; the session is started here). Keys are typed
with xdotool as a blind user would type them, and what Orca says is heard
through a speech server of the test's own (speechserver.py), which records
every text with its time. The dots' words are checked against the colours
of the independent reference.

PROGRAM is the desktop program, or the page (index.html), which Debian's
Chromium opens as a window of its own; for the page Orca's one setting for
web pages that a user of such a program turns off is off: reading the
whole page aloud as it loads.

usage: orca_test.py PROGRAM REFERENCE_COLOURS
"""

import fcntl
import html
import pwd
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 20
# What a flat review of a line may cost in calls to the program: Orca
# reads every object of the window for it, and a table that offered its
# 8,192 cells among its children made the review take 6-9 s. Measured
# 1,011 on Orca 43 and 874 on Orca 48 for the line with the buttons,
# some 50,000 on both with the cells among the children.
MOST_CALLS_FLAT_REVIEW = 3000
# What a held cursor key may cost in calls to the program for each repeat,
# beyond what the two dots told of a hold cost (each as much as one move
# told alone): beyond some 20 it outruns a screen reader on a modest
# machine. The dots told are Orca's to read, some 400-575 calls each on
# Orca 43, and a busy machine sends fewer repeats in the same 3 s (22 of
# some 60), so the calls of the whole hold a key would be a count of the
# load. Measured 2.9 on Orca 43; a name and description changed each
# repeat cost 27, each repeat told 48-700.
MOST_CALLS_PER_MOVE = 20
# Repeats enough to tell a hold from two presses, on a busy machine too.
FEWEST_HELD_KEYS = 10
# Longer than anything but a stall: Orca 43 took 25-90 s to speak a key
# after a held key when each repeat was reported at once.
STALL_SECONDS = 20
# How long another Orca of this user is waited for, and the status that
# tells ctest the test was skipped.
OTHER_ORCA_WAIT = 300
# Orca runs once a user: another run of this test, another developer's, or
# a desktop's Orca would make it refuse to start, and its --replace would
# end theirs. As root the test is run by a user of its own, made for the
# run and removed after it (D-Bus wants an account): a number that no
# account and no process has, held by a lock for the whole run.
OWN_USER_IDS = range(61000, 62000)
OWN_USER_FLAG = "--own-user"
# Button2 on the screen: the window where the program puts it (there is no
# window manager), the button in its client area.
BUTTON2 = (426 + 103, 166 + 312, 75, 25)
SKIPPED = 77
# X's keysym of Right, as AT-SPI reports a key.
RIGHT_KEYVAL = 0xff53

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class Speech:
    """What the speech server has been asked to say, as plain words."""

    def __init__(self, path):
        self.path = path
        self.entries = []
        self.read = 0

    def poll(self):
        try:
            with open(self.path, encoding="utf-8") as record:
                record.seek(self.read)
                for line in record:
                    if not line.endswith("\n"):
                        break
                    self.read += len(line.encode("utf-8"))
                    entry = json.loads(line)
                    if entry["kind"] == "speak":
                        # Orca sends SSML with a mark before every word.
                        entry["words"] = html.unescape(re.sub(r"<[^>]*>", "", entry["text"])).strip()
                        self.entries.append(entry)
        except FileNotFoundError:
            pass

    def mark(self):
        self.poll()
        return len(self.entries)

    def since(self, mark):
        self.poll()
        return self.entries[mark:]

    def wait_for(self, pattern, mark, seconds=TIMEOUT):
        """The first text since the mark that matches the pattern, waiting
        for it at most that long; None if none came."""
        deadline = time.monotonic() + seconds
        while True:
            for entry in self.since(mark):
                if re.search(pattern, entry["words"]):
                    return entry
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def wait_for_all(self, patterns, mark, seconds=TIMEOUT):
        """Whether everything said since the mark, joined by " | ", comes
        to match every pattern within that many seconds."""
        deadline = time.monotonic() + seconds
        while True:
            said = self.said(mark)
            if all(re.search(pattern, said) for pattern in patterns):
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)

    def quiet(self, seconds=1.0, most=10):
        """Waits until nothing new has been said for that long."""
        last = self.mark()
        for _ in range(int(most / 0.1)):
            time.sleep(seconds)
            now = self.mark()
            if now == last:
                return
            last = now

    def said(self, mark):
        return " | ".join(entry["words"] for entry in self.since(mark))


class AtspiCalls:
    """Counts the calls made to the program on the accessibility bus from
    now until stop(), and the presses of Right it reports."""

    # The program's name on the bus, once a count has seen it report a key:
    # Orca 48 takes its own commands (flat review's) from the X server, so
    # the program reports none of those.
    program = None

    def __init__(self, folder):
        address = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=True, capture_output=True,
                                 text=True).stdout.strip()
        os.makedirs(folder, exist_ok=True)
        self.path = os.path.join(folder, "monitor.txt")
        with open(self.path, "w", encoding="utf-8") as output:
            self.monitor = subprocess.Popen(["dbus-monitor", "--address", address], stdout=output,
                                            stderr=subprocess.DEVNULL)
        # Listening once it has said so.
        deadline = time.monotonic() + TIMEOUT
        while os.path.getsize(self.path) == 0 and time.monotonic() < deadline:
            time.sleep(0.05)

    def stop(self, until=float("inf"), per_key=True):
        """The cursor keys the program reported pressed (each a move, or a
        move held back), the calls to the program for each (or in all), the
        most asked members, and the focus events the program sent before
        that time (seconds since the epoch), the calls too."""
        self.monitor.terminate()
        self.monitor.wait()
        calls, keys, members, focus_events = 0, 0, {}, 0
        program = AtspiCalls.program
        with open(self.path, encoding="utf-8", errors="replace") as monitored:
            lines = iter(monitored)
            for line in lines:
                # The program is whoever reports the keys to the registry;
                # the calls to it are Orca's, of every interface.
                sender = re.search(r"sender=(\S+)", line)
                sent = re.search(r"time=([0-9.]+)", line)
                if line.startswith("signal") and "interface=org.a11y.atspi.Event.Focus; member=Focus" in line:
                    if program and sender and sender.group(1) == program and sent and float(sent.group(1)) < until:
                        focus_events += 1
                elif line.startswith("method call") and "member=NotifyListenersSync" in line:
                    program = sender.group(1) if sender else program
                    AtspiCalls.program = program
                    next(lines, "")
                    kind = next(lines, "").split()
                    keyval = next(lines, "").split()
                    if kind[-1:] == ["0"] and keyval[-1:] == [str(RIGHT_KEYVAL)]:
                        keys += 1
                elif line.startswith("method call") and program and "destination=%s " % program in line \
                        and sent and float(sent.group(1)) < until:
                    calls += 1
                    member = re.search(r"interface=(?:org\.a11y\.atspi\.|org\.freedesktop\.DBus\.)(\S+?); member=(\S+)", line)
                    if member:
                        name = "%s.%s" % member.groups()
                        members[name] = members.get(name, 0) + 1
        busiest = ", ".join("%s %d" % item for item in sorted(members.items(), key=lambda item: -item[1])[:6])
        if not per_key:
            return keys, calls, busiest, focus_events
        return keys, calls / keys if keys else float("inf"), busiest, focus_events


def check_ends(program, what):
    try:
        check(program.wait(timeout=TIMEOUT) == 0, what)
    except subprocess.TimeoutExpired:
        check(False, what)


def read_reference(path):
    colours = {}
    with open(path, encoding="ascii") as lines:
        for line in lines:
            presses, column, row, red, green, blue = map(int, line.split())
            colours[presses, column, row] = (red, green, blue)
    return colours


def dot_words(colour, column, row):
    return "Red %d, green %d, blue %d" % colour, "Column %d, row %d" % (column, row)


def page_settings(home):
    """Orca's settings file as its preferences dialog writes it, with
    sayAllOnLoad off."""
    folder = os.path.join(home, ".local", "share", "orca")
    os.makedirs(folder)
    with open(os.path.join(folder, "user-settings.conf"), "w", encoding="utf-8") as settings:
        json.dump({"general": {"sayAllOnLoad": False}, "pronunciations": {}, "keybindings": {},
                   "profiles": {"default": {"profile": ["Default", "default"]}}}, settings)


def start_page(path, environment, scratch):
    """The page as an app window (one that Quit may close), in a profile of
    the test's own."""
    command = ["chromium", "--app=file://" + os.path.abspath(path), "--user-data-dir=" + os.path.join(scratch, "chromium"),
               "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
               "--disable-background-networking"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    with open(os.path.join(scratch, "chromium.log"), "w", encoding="utf-8") as log:
        return subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT)


def click_on_button2(speech, place):
    """A press with the mouse, in the middle of Button2 at PLACE (x, y,
    width, height on the screen): Orca says what it changed."""
    x, y, width, height = place
    mark = speech.mark()
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=True)
    heard = speech.wait_for_all(["Red raised by 5"], mark)
    speech.quiet(0.5)
    check(heard, "a click on Button2: Orca says %r" % speech.said(mark))


def page_steps(speech, key, dot, reference, environment, program, orca_major, started):
    """The page's keys and presses, and what Orca must say to each."""

    def move(name, presses, column, row):
        """A move of the cursor: the dot it reaches is said, and no other
        (a stale name said first would tell the user the wrong dot); its
        colour and place once each, and no row or column of Orca's own
        counting (which is one more than the dots' and was said of another
        cell) beside them."""
        what = "the cursor moves to (%d, %d)" % (column, row)
        mark = speech.mark()
        key(name, dot(presses, column, row), what)
        said = speech.said(mark)
        named = set(re.findall(r"[Cc]olumn (\d+), row (\d+)", said))
        others = sorted(named - {(str(column), str(row))})
        check(not others, "%s: no other dot said%s" % (what, ", but Orca names %s" % others if others else ""))
        times = (said.count("Red %d, green %d, blue %d" % reference[presses, column, row]),
                 len(re.findall(r"[Cc]olumn %d, row %d\b" % (column, row), said)))
        stray = re.findall(r"\b(?:[Rr]ow|[Cc]olumn) \d+", re.sub(r"[Cc]olumn \d+, row \d+", "", said))
        check(times == (1, 1) and not stray, "%s: its colour and place said once each (%d, %d times)%s"
              % (what, times[0], times[1], ", and Orca's own %s" % stray if stray else ""))

    # A page opens with nothing focused: the first Tab reaches Button1.
    speech.quiet()
    key("Tab", ["Button1 push button"], "Tab to Button1")
    # Orca 43 names the grid and its size as the focus comes into it; 48
    # says the cell alone.
    entering = ["Dot-matrix display", "table with 64 rows (and )?128 columns"] if orca_major < 48 else []
    key("F6", entering + dot(0, 0, 0), "F6 into the picture")
    column, row = 0, 0
    for name, column, row in [("Right", 1, 0), ("Down", 1, 1), ("Next", 1, 9), ("End", 127, 9), ("Left", 126, 9)]:
        move(name, 0, column, row)
    key("F6", ["Button1 push button"], "F6 back to Button1")
    key("Tab", ["Quit push button"], "Tab to Quit")
    key("Tab", ["Button2 push button"], "Tab to Button2")
    key("space", ["Red raised by 5"], "Space on Button2")
    key("F6", dot(1, column, row), "F6 into the picture after the red step")
    for _ in range(3):
        row += 1
        move("Down", 1, column, row)
    # Orca's own press of a button: Chromium gives the button the focus
    # first, and the press is said.
    mark = speech.mark()
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "press.py"), "Button2", "Chromium"], check=True,
                   env=environment)
    heard = speech.wait_for_all(["Button2 (push )?button", "Red raised by 5"], mark)
    speech.quiet(0.5)
    check(heard, "Button2 pressed by Orca with the picture focused: Orca says %r" % speech.said(mark))
    key("Tab", ["Button1 push button"], "Tab to Button1")
    key("space", ["Gradient fill"], "Space on Button1")
    key("F6", entering[:1] + [r"Red 252, green 48, blue \d+[.,]( \|)? [Cc]olumn 126, row 12\b"],
        "F6 into the gradient: red 2 a column, green 4 a row")
    key("Escape", ["Button1 push button"], "Escape back to Button1")
    # A click on Button2 where Chromium says it is: red past 250 falls back to 0.
    extents = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "press.py"), "--extents", "Button2", "Chromium"],
                             check=True, capture_output=True, text=True, env=environment).stdout
    click_on_button2(speech, [int(value) for value in extents.split()])
    key("F6", [r"Red 0, green 48, blue \d+[.,]( \|)? [Cc]olumn 126, row 12\b"],
        "F6 into the picture after the click: red past 250 falls back to 0")
    key("Escape", ["Button2 push button"], "Escape back to Button2")
    key("Tab", ["Button1 push button"], "Tab to Button1")
    key("Tab", ["Quit push button"], "Tab to Quit")
    subprocess.run(["xdotool", "key", "space"], check=True)
    check_ends(program, "Quit ends the program")
    # What a listener heard, for the record.
    print("\nWhat Orca said, seconds since Chromium started:", flush=True)
    for entry in speech.since(0):
        if entry["time"] >= started:
            print("%7.2f  %s" % (entry["time"] - started, entry["words"]), flush=True)


def user_has_processes(uid):
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/status" % entry, encoding="ascii", errors="replace") as status:
                for line in status:
                    if line.startswith("Uid:"):
                        if int(line.split()[1]) == uid:
                            return True
                        break
        except (OSError, ValueError):
            continue
    return False


def in_own_session(arguments):
    """Runs this test again in a D-Bus session of its own, as a user of its
    own where it runs as root; returns its status."""
    command = ["dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(__file__), OWN_USER_FLAG] + arguments
    if os.getuid() != 0:
        return subprocess.call(command)
    for uid in OWN_USER_IDS:
        lock = open("/tmp/kvr305-orca-user-%d.lock" % uid, "w", encoding="ascii")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        name = "kvr305orca%d" % uid
        try:
            left = pwd.getpwuid(uid).pw_name == name
        except KeyError:
            left = False
        # One that a run ended by force left behind is taken again.
        if (not left and subprocess.call(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                          "--shell", "/usr/sbin/nologin", "--user-group", "--uid", str(uid), name],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 0) \
                or user_has_processes(uid):
            lock.close()
            continue
        home = tempfile.mkdtemp(prefix="kvr305-orca-user-")
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        for path in (home, runtime):
            os.chown(path, uid, uid)
        # The user may not reach into root's checkout (a clone under /root
        # is closed to others): the test, the program and its reference
        # come along into the user's own folder.
        staged = os.path.join(home, "test")
        shutil.copytree(HERE, staged)
        for index, argument in enumerate(arguments):
            if os.path.isfile(argument):
                arguments[index] = shutil.copy2(argument, staged)
        for folder, _, files in os.walk(staged):
            for path in [folder] + [os.path.join(folder, name) for name in files]:
                os.chown(path, uid, uid)
        command = ["dbus-run-session", "--", "/usr/bin/python3", os.path.join(staged, os.path.basename(__file__)),
                   OWN_USER_FLAG] + arguments
        environment = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=home, USER=str(uid),
                           LOGNAME=str(uid))
        try:
            print("      as user %d" % uid, flush=True)
            return subprocess.call(["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"] + command,
                                   env=environment)
        finally:
            # Whatever the session left running goes with the user, whose
            # processes are all this run's.
            subprocess.call(["pkill", "-KILL", "-U", str(uid)])
            subprocess.call(["userdel", name], stderr=subprocess.DEVNULL)
            shutil.rmtree(home, ignore_errors=True)
            lock.close()
    print("no free user id for Orca among %s" % OWN_USER_IDS, flush=True)
    return 1


def main():
    if sys.argv[1:2] != [OWN_USER_FLAG]:
        return in_own_session(sys.argv[1:])
    del sys.argv[1]
    program_path, reference_path = sys.argv[1], sys.argv[2]
    page = program_path.endswith(".html")
    reference = read_reference(reference_path)
    started = time.monotonic()

    scratch = tempfile.mkdtemp(prefix="kvr305-orca-")
    processes = []
    whole_bus = None
    try:
        # Orca's settings, caches and speech in folders of the test's own:
        # without settings it starts with its defaults and no set-up wizard.
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        if page:
            page_settings(home)
        socket_path = os.path.join(scratch, "speech.sock")
        record_path = os.path.join(scratch, "speech.jsonl")
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"),
                           SPEECHD_ADDRESS="unix_socket:" + socket_path)
        environment.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        environment.pop("QT_ACCESSIBILITY", None)
        processes.append(subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "speechserver.py"), socket_path,
                                           record_path], env=environment))
        for _ in range(100):
            if os.path.exists(socket_path):
                break
            time.sleep(0.05)
        speech = Speech(record_path)
        # Where a run's whole record is kept when asked for (a folder named
        # by KVR305_ORCA_KEEP): the accessibility bus from the program's
        # start, the held key's part of it, the speech, and with
        # KVR305_ORCA_DEBUG=1 Orca's own log of what it received and did
        # (which costs calls of its own).
        kept = os.environ.get("KVR305_ORCA_KEEP")

        # Orca refuses to start while another Orca of the same user runs,
        # in any session: another run of this test, or a desktop's. It is
        # waited for a while, then the test is skipped, saying why.
        orca_output = os.path.join(scratch, "orca.out")
        waited_for_other = time.monotonic()
        while True:
            with open(orca_output, "w", encoding="utf-8") as output:
                orca = subprocess.Popen(["orca"] + (["--debug-file", os.path.join(kept, "orca-debug.txt")]
                                                    if kept and os.environ.get("KVR305_ORCA_DEBUG") else []),
                                        env=environment, stdout=output, stderr=subprocess.STDOUT)
            processes.append(orca)
            if speech.wait_for(r"^Screen reader on", 0, seconds=60):
                break
            with open(orca_output, encoding="utf-8", errors="replace") as output:
                said = output.read()
            if orca.poll() is not None and "already running" in said:
                if time.monotonic() - waited_for_other < OTHER_ORCA_WAIT:
                    time.sleep(5)
                    continue
                print("SKIP: another Orca of this user kept running for %d s:\n%s" % (OTHER_ORCA_WAIT, said),
                      flush=True)
                return SKIPPED
            check(False, "Orca starts and speaks")
            print("Orca %s:\n%s" % ("ended with status %s" % orca.poll() if orca.poll() is not None
                                     else "still runs", said[-3000:]), flush=True)
            return 1
        check(True, "Orca starts and speaks")
        version = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout.strip()
        print("      %s" % version, flush=True)

        # The program as a user starts it: Qt turns its bridge on because a
        # screen reader runs.
        whole_bus = AtspiCalls(kept) if kept else None
        mark = speech.mark()
        program_started = time.monotonic()
        if page:
            program = start_page(program_path, environment, scratch)
        else:
            program = subprocess.Popen([program_path], env=dict(environment, QT_QPA_PLATFORM="xcb"))
        processes.append(program)
        # Chromium's window is its browser process's, not the one started:
        # on the test's own X server, the one window of that name.
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible"]
                               + ([] if page else ["--pid", str(program.pid)]) + ["--name", "^KVR305f1$"],
                               capture_output=True, text=True, timeout=TIMEOUT)
        if found.returncode != 0:
            if page:
                with open(os.path.join(scratch, "chromium.log"), encoding="utf-8", errors="replace") as log:
                    print("xdotool said %r; Chromium said:\n%s" % (found.stderr, log.read()[-3000:]), flush=True)
            found.check_returncode()
        window_id = found.stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True)
        if not page:
            # Button1's words tell the way to the dots, which Tab passes by.
            check(speech.wait_for_all([r"KVR305f1 frame", r"Button1 (push )?button",
                                       r"F6 takes the keyboard to the dots"], mark),
                  "the window opens on Button1, which says how to reach the dots: %r" % speech.said(mark))
            speech.quiet()

        def heard_after(mark, started):
            """What was said since the mark, each with its time after the key."""
            return " | ".join("%s (%.2f s)" % (entry["words"], entry["time"] - started)
                              for entry in speech.since(mark))

        def key(name, expected, what, seconds=TIMEOUT, unexpected=()):
            """Types a key and waits until everything said since matches each
            expected pattern, and none of the unexpected ones; a button's
            role is "push button" to Orca 43, "button" to 48."""
            mark = speech.mark()
            typed = time.monotonic()
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
            patterns = [pattern.replace("push button", "(push )?button") for pattern in expected]
            heard = speech.wait_for_all(patterns, mark, seconds)
            speech.quiet(0.5)
            said = speech.said(mark)
            wrong = [pattern for pattern in unexpected if re.search(pattern, said)]
            check(heard and not wrong, "%s (%s): Orca says %r%s%s" % (
                what, name, heard_after(mark, typed), "" if heard else ", expected %s" % (patterns,),
                ", not %s" % wrong if wrong else ""))
            return heard

        def dot(presses, column, row):
            """A dot's words as Orca says them: the cell's name and its
            description, "Red 5, green 141, blue 150." and "Column 1, row 0."."""
            return [r"Red %d, green %d, blue %d[.,]( \|)? [Cc]olumn %d, row %d\b"
                    % (reference[presses, column, row] + (column, row))]

        def sentence(presses, column, row):
            return r"Red %d, green %d, blue %d, column %d, row %d\b" % (reference[presses, column, row] + (column, row))

        orca_major = int(re.search(r"\d+", version).group())
        if page:
            page_steps(speech, key, dot, reference, environment, program, orca_major, program_started)
            return summary(started)

        def times(words, said):
            return len(re.findall(words, said))

        # Into the picture with the pane key: its name, the table's size and
        # the cursor's dot. Orca 48 says the dot alone: its speech
        # generator's _generate_table_cell generates the context of a cell
        # entered (the table's name and size) and then assigns the row
        # header's words over it, for every table cell of every toolkit.
        # Its Where am I says the size, below.
        entering = ["Dot-matrix display", "table with 64 rows (and )?128 columns"] if orca_major < 48 else []
        key("F6", entering + dot(0, 0, 0), "F6 into the picture",
            unexpected=[] if entering else ["Dot-matrix display", "table with"])
        # A key at an edge says so, and the dot again.
        key("Left", ["Left edge. " + sentence(0, 0, 0)], "Left at the left edge")
        # The cursor's moves, each spoken as the dot it reaches, one dot
        # even when the move enters another row of the table.
        column, row = 0, 0
        for name, column, row in [("Right", 1, 0), ("Down", 1, 1), ("Next", 1, 9), ("End", 127, 9),
                                  ("Left", 126, 9)]:
            key(name, dot(0, column, row), "the cursor moves to (%d, %d)" % (column, row),
                unexpected=[r"(Red [^|]*\|.*){3}"])
        # Where am I speaks the dot and where it lies in the table's size;
        # the table's own commands know the cell. Orca 48 says the dot twice:
        # its _generate_table_cell_in_row, for Where am I, first runs the
        # column header's generator on the cell itself (its name and
        # description), then the cell's own.
        mark = speech.mark()
        key("KP_Enter", [r"Red %d, green %d, blue %d" % reference[0, column, row], r"Column %d, row %d\b" % (column, row),
                         r"column %d of 128 row %d of 64" % (column + 1, row + 1)], "Where am I in the picture")
        said_times = times(r"Red %d, green %d, blue %d\b" % reference[0, column, row], speech.said(mark))
        check(said_times == (1 if orca_major < 48 else 2),
              "Where am I says the dot %d time(s), %s" % (said_times, "once" if orca_major < 48 else "twice, as Orca 48 says any cell"))
        key("Insert+F11", ["."], "Insert+F11 in the picture", unexpected=["Not in a table"])

        # A held key: Orca keeps up, and the key after it is heard once Orca
        # has caught up. What the program controls is held to a bound: the
        # calls its events cost Orca for each key it reports; the wait for
        # the Tab only to one that a stall alone would pass, and shown.
        mark = speech.mark()
        calls = AtspiCalls(os.path.join(kept, "told") if kept else scratch)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Home"], check=True)
        speech.wait_for_all(dot(0, 0, row), mark)
        speech.quiet(0.5)
        _, told_move, _, _ = calls.stop(per_key=False)
        mark = speech.mark()
        calls = AtspiCalls(os.path.join(kept, "held") if kept else scratch)
        subprocess.run(["xdotool", "keydown", "Right"], check=True)
        time.sleep(3)
        subprocess.run(["xdotool", "keyup", "Right"], check=True)
        released = time.monotonic()
        tab_typed = time.time()
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Tab"], check=True)
        tab = speech.wait_for(r"^Button1 (push )?button", mark, seconds=STALL_SECONDS)
        waited = tab["time"] - released if tab else None
        speech.quiet(0.5)
        said = speech.said(mark)
        spoken = len(re.findall(r"[Cc]olumn \d+, row %d\b" % row, said))
        keys, held_calls, busiest, focus_events = calls.stop(until=tab_typed, per_key=False)
        per_key = max(0, held_calls - focus_events * told_move) / keys if keys else float("inf")
        check(tab is not None,
              "Right held for 3 s (%d keys, %d dots spoken), then Tab: Button1 is spoken %s after the key-up"
              % (keys, spoken, "%.2f s" % waited if waited is not None else "not within %d s" % STALL_SECONDS))
        # The program tells the focus twice a hold, at the press and at the
        # release; what each costs is Orca's (some 575 calls by Orca 43, 130
        # of them for the row it shows in braille), and whether it speaks
        # the release's dot before the Tab is a race of its own.
        check(focus_events <= 2,
              "the held key's dot is told at its press and its release: %d focus events before the Tab"
              % focus_events)
        check(keys >= FEWEST_HELD_KEYS and per_key <= MOST_CALLS_PER_MOVE,
              "%.1f calls to the program a key of the %d held beyond its %d dots told (%d calls in all, %d for a "
              "move told alone), at most %d (most asked: %s)"
              % (per_key, keys, focus_events, held_calls, told_move, MOST_CALLS_PER_MOVE, busiest))

        key("Tab", ["Quit push button"], "Tab to Quit")
        key("Tab", ["Button2 push button"], "Tab to Button2")

        # A press by keyboard: its words, and the dot the cursor left shows
        # the new red when the picture is entered again.
        key("space", ["Red raised by 5"], "Space on Button2")
        column, row = 0, 1
        mark = speech.mark()
        # A click on a dot brings the keyboard there.
        x, y = 426 + 16 + 4 * column + 1, 166 + 16 + 4 * row + 1
        clicked = time.monotonic()
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
        # Orca 43 speaks the click's dot only if it handles the press before
        # the program has focused it (its mouse handler then takes the
        # focused dot under the mouse for the focus, silently): on a busy
        # machine it seldom does. Where am I tells where the focus is.
        speech.wait_for_all(dot(1, column, row), mark, seconds=3)
        speech.quiet(0.5)
        print("      the click itself: Orca says %r" % heard_after(mark, clicked), flush=True)
        key("KP_Enter", [r"Red %d, green %d, blue %d" % reference[1, column, row], r"Column %d, row %d\b" % (column, row)],
            "a click on dot (%d, %d) focuses it: Where am I" % (column, row))
        # Four dots down a column lie in the four cells of a 16-byte word of
        # the grid: each must have had its own step.
        for _ in range(3):
            row += 1
            key("Down", dot(1, column, row), "after the red step the cursor moves to (%d, %d)" % (column, row))
        # A press while the keyboard stays in the picture (a screen reader's
        # own press of the button): the words and the cursor's new colour,
        # once. Orca 48 also speaks the focused dot again when it is renamed
        # (its on_name_changed sets the locus of focus anew), which Orca 43
        # passes by ("redundant notification for this role"); without the
        # rename Orca 48 would keep the old colour, as Where am I then tells.
        mark = speech.mark()
        pressed = time.monotonic()
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "press.py"), "Button2"], check=True, env=environment)
        heard = speech.wait_for_all(["Red raised by 5. " + sentence(2, column, row)], mark)
        speech.quiet(0.5)
        said = speech.said(mark)
        colour = r"Red %d, green %d, blue %d\b" % reference[2, column, row]
        check(heard and times("Red raised by 5", said) == 1 and times(colour, said) == (1 if orca_major < 48 else 2),
              "Button2 pressed with the picture focused: Orca says %r, the new colour %d time(s), %s" % (
                  heard_after(mark, pressed), times(colour, said),
                  "once" if orca_major < 48 else "twice, as Orca 48 says a renamed focus"))
        key("KP_Enter", [colour, r"Column %d, row %d\b" % (column, row)], "Where am I after that press: the new colour")

        key("F6", ["Button2 push button"], "F6 back to Button2")
        key("Tab", ["Button1 push button"], "Tab to Button1")
        key("space", ["Gradient fill"], "Space on Button1")
        key("F6", entering[:1] + [r"Red 0, green 16, blue \d+[.,]( \|)? [Cc]olumn 0, row 4\b"],
            "F6 into the gradient: red 2 a column, green 4 a row")
        key("Escape", ["Button1 push button"], "Escape back to Button1")

        # A press with the mouse, on Button2.
        click_on_button2(speech, BUTTON2)
        key("F6", [r"Red 5, green 16, blue \d+[.,]( \|)? [Cc]olumn 0, row 4\b"],
            "F6 into the picture after the click")
        key("Escape", ["Button2 push button"], "Escape back to Button2")

        # Flat review: the line with the focus, then the picture's last row,
        # each within the time a user waits; its click on the row takes the
        # keyboard into the picture, on that row.
        # What the program decides is what Orca must ask of it for a
        # review, not the time it takes on a machine that may be busy.
        # Qt's AT-SPI bridge waits 100 ms for Orca to claim a key and then
        # gives it to the program: on a busy machine the review's KP_Up
        # may come to Button2 as Up and move the focus, which Orca then
        # speaks. Escape below goes back to wherever the focus was.
        focused_button = "Button2"
        for name, expected in [("KP_Up", "Button1 Button2 Quit"), ("KP_Home", "Row 63, columns 0 to 127")]:
            mark = speech.mark()
            calls = AtspiCalls(os.path.join(kept, "review-" + name) if kept else scratch)
            typed = time.monotonic()
            subprocess.run(["xdotool", "key", name], check=True)
            heard = speech.wait_for(re.escape(expected), mark, seconds=60)
            waited = heard["time"] - typed if heard else None
            speech.quiet(0.5)
            _, asked, busiest, _ = calls.stop(until=time.time(), per_key=False)
            check(heard is not None and AtspiCalls.program is not None and asked <= MOST_CALLS_FLAT_REVIEW,
                  "flat review (%s) says %r after %s s, with %d calls to the program, at most %d (most asked: %s)"
                  % (name, speech.said(mark), "%.2f" % waited if waited is not None else "more than 60", asked,
                     MOST_CALLS_FLAT_REVIEW, busiest))
            moved = re.findall(r"\b(Button1|Button2|Quit) push button", speech.said(mark))
            if moved:
                focused_button = moved[-1]
                print("      Qt gave Orca's %s to the program after its 100 ms wait: the focus went to %s"
                      % (name, focused_button), flush=True)
        # Its click is a click of the mouse: Orca may take the dot for the
        # focus without a word, as above.
        mark = speech.mark()
        clicked = time.monotonic()
        subprocess.run(["xdotool", "key", "KP_Divide"], check=True)
        speech.wait_for_all([r"[Cc]olumn \d+, row 63\b"], mark, seconds=3)
        speech.quiet(0.5)
        print("      flat review's click itself: Orca says %r" % heard_after(mark, clicked), flush=True)
        key("KP_Enter", [r"Red \d+, green \d+, blue \d+", r"[Cc]olumn \d+, row 63\b"],
            "flat review's click on the last row focuses a dot of it: Where am I")
        key("Escape", ["%s push button" % focused_button], "Escape back to %s" % focused_button)

        subprocess.run(["xdotool", "key", "ctrl+q"], check=True)
        check_ends(program, "Ctrl+Q ends the program")
    finally:
        if whole_bus:
            whole_bus.stop()
            shutil.copy(record_path, kept)
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if failures and os.path.exists(os.path.join(scratch, "speech.jsonl")):
            print("\nEverything Orca said:", flush=True)
            with open(os.path.join(scratch, "speech.jsonl"), encoding="utf-8") as record:
                sys.stdout.write(record.read())
        shutil.rmtree(scratch, ignore_errors=True)

    return summary(started)


def summary(started):
    print("\n%d failure(s); %.1f s" % (len(failures), time.monotonic() - started), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
