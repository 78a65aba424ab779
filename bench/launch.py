#!/usr/bin/env python3
"""How soon the launcher is up: exec -> launcher window mapped, and a click on MENU in the
game -> the new process's launcher window mapped, for several programs in turn under one Xvfb +
evilwm (started as the end-to-end cases start theirs, by tests/e2e/with-x.sh), so that each is
measured beside the others on the same machine state.

    bench/launch.py [--runs N] [--size WxH] [--no-relaunch] PROGRAM [PROGRAM ...]

Each PROGRAM is a pelk binary (or, for the floor, any program that maps a window whose title
contains "Luncher", such as build/test/bench/bare_qt; give it as floor:PATH to skip the game and
the relaunch; sdl:PATH is a program that shows a "Form1" window at once, such as
build/test/bench/bare_sdl, timed from exec to its first frame). Prints, per program, the min /
median / max of each figure over N runs (default 15): the times in ms (exec -> launcher mapped,
Space -> the game's first frame on the screen, MENU -> the new process's launcher mapped) and
the launcher's peak memory (VmHWM once it is up, before the game opens) in kB; with an sdl:
program, the median of each run's ratio of Space -> first frame and MENU -> new launcher to its
exec -> first frame beside it; with a floor, the median of each run's ratio to the floor's run. The first
floor:PATH is the floor; further ones (the steps between it and the launcher, such as
build/test/bench/bare_qt_sdl and bare_qt_text) are timed to their map only, as it is, and given
as ratios to it like the pelk binaries.

The map is seen as an X event (StructureNotify on each new top-level window, selected as soon
as it is created; a window that maps before that selection reaches the server is found mapped
when the selection is made, and counted from then), and the click is sent with XTest from this
process: no polling and no helper process inside the timed spans. A first frame is the first
moment, its window mapped, at which a pixel of the frame's background (frame pixel (60, 200),
the wall) on the screen is neither black nor what it was before: each drawing on the screen is
an event (DAMAGE on the root window), after which that pixel is read. Only a window of the process
just started (its _NET_WM_PID) counts as its launcher.
"""
import argparse
import ctypes
import ctypes.util
import math
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                   ctypes.c_long, ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage"))
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(XWindowAttributes)]
x11.XSetErrorHandler.restype = ctypes.c_void_p
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte

CREATE_NOTIFY, MAP_NOTIFY = 16, 19
DAMAGE_REPORT_RAW, Z_PIXMAP, ALL_PLANES = 0, 2, 0xFFFFFFFF
IS_UNMAPPED = 0
STRUCTURE_NOTIFY, SUBSTRUCTURE_NOTIFY = 1 << 17, 1 << 19
XK_SPACE = 0x20

# Windows that go away between the event and a look at them are no error here.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


class Screen:
    def __init__(self, name):
        self.name = name
        self.dpy = x11.XOpenDisplay(self.name.encode())
        if not self.dpy:
            raise SystemExit(f"cannot open display {self.name}")
        x11.XSetErrorHandler(ERROR_HANDLER)
        self.root = x11.XDefaultRootWindow(self.dpy)
        self.net_wm_name = x11.XInternAtom(self.dpy, b"_NET_WM_NAME", 0)
        self.net_wm_pid = x11.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        x11.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY)
        # Every drawing on the screen, as an event: where a frame may have been shown.
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base),
                                             ctypes.byref(error_base)):
            raise SystemExit(f"{self.name} has no DAMAGE extension")
        self.damage_notify = event_base.value
        xdamage.XDamageCreate(self.dpy, self.root, DAMAGE_REPORT_RAW)
        x11.XSync(self.dpy, 0)
        self.fd = x11.XConnectionNumber(self.dpy)
        self.event = (ctypes.c_long * 24)()

    def property(self, window, atom, bits):
        """The window's property as bytes (8-bit items) or a list of numbers (32-bit)."""
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        if x11.XGetWindowProperty(self.dpy, window, atom, 0, 1024, 0, 0, ctypes.byref(kind),
                                  ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                  ctypes.byref(data)) != 0 or not data:
            return None
        try:
            if fmt.value != bits:
                return None
            if bits == 8:
                return bytes(data[: count.value])
            # 32-bit items come as C longs.
            return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[: count.value])
        finally:
            x11.XFree(data)

    def title(self, window):
        """The window's _NET_WM_NAME (UTF-8), else its WM_NAME, as bytes."""
        for atom in (self.net_wm_name, 39):  # 39: XA_WM_NAME
            value = self.property(window, atom, 8)
            if value:
                return value
        return b""

    def pid(self, window):
        value = self.property(window, self.net_wm_pid, 32)
        return value[0] if value else None

    def mapped_already(self, window):
        """Selects the window's own map events; true if it was mapped before they were."""
        x11.XSelectInput(self.dpy, window, STRUCTURE_NOTIFY)
        attributes = XWindowAttributes()
        # A window gone by now fails the request and counts as unmapped.
        if not x11.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state != IS_UNMAPPED

    def pixel(self, x, y):
        image = x11.XGetImage(self.dpy, self.root, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            return x11.XGetPixel(image, 0, 0) & 0xFFFFFF
        finally:
            x11.XDestroyImage(image)

    def wait_map(self, word, deadline, pid=None, not_pid=None, shown=None):
        """The time (monotonic) a window whose title holds `word` is mapped (of process `pid`,
        or of a process other than `not_pid`), or None. With `shown` = (x, y, before), the time
        that, such a window mapped, the screen's pixel at (x, y) is first neither black nor
        `before`: the window's first frame, not its map before it or a black window."""
        def wanted(window):
            if word not in self.title(window):
                return False
            owner = self.pid(window)
            return (pid is None or owner == pid) and (not_pid is None or owner != not_pid)

        mapped = False

        def seen():
            if shown is None:
                return True
            x, y, before = shown
            return self.pixel(x, y) not in (None, 0, before)

        while True:
            while x11.XPending(self.dpy):
                x11.XNextEvent(self.dpy, self.event)
                now = time.monotonic()
                kind = ctypes.c_int.from_buffer(self.event).value
                window = ctypes.c_ulong.from_buffer(self.event, 40).value
                if kind == CREATE_NOTIFY:
                    if not mapped and self.mapped_already(window) and wanted(window):
                        mapped = True
                        if seen():
                            return time.monotonic()
                elif kind == MAP_NOTIFY and not mapped and wanted(window):
                    mapped = True
                    if seen():
                        return now
                elif kind == self.damage_notify and mapped and seen():
                    return now
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            x11.XFlush(self.dpy)
            select.select([self.fd], [], [], left)

    def click(self, x, y):
        xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        x11.XFlush(self.dpy)
        time.sleep(0.2)
        xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        x11.XFlush(self.dpy)
        at = time.monotonic()
        xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        x11.XFlush(self.dpy)
        return at

    def key_space(self):
        code = x11.XKeysymToKeycode(self.dpy, XK_SPACE)
        xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        x11.XFlush(self.dpy)


def pids_on(display, exe):
    """Processes running `exe` with DISPLAY=display."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") != exe:
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"DISPLAY={display}".encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def end_all(display, exe):
    for pid in pids_on(display, exe):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    deadline = time.monotonic() + 5
    while pids_on(display, exe) and time.monotonic() < deadline:
        time.sleep(0.01)


def frame_point(w, h, x, y):
    """Where the frame's pixel (x, y) is on a w x h screen."""
    s = min(w / 640, h / 480)
    return int((w - int(640 * s)) / 2 + x * s), int((h - int(480 * s)) / 2 + y * s)


def menu_point(w, h):
    return frame_point(w, h, 565.5, 437.5)


def peak_kb(pid):
    """VmHWM of the process in kB, nan once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return float(line.split()[1])
    except OSError:
        pass
    return float("nan")


def one_run(screen, exe, size, kind, relaunch, work):
    """One run's figures: [exec -> launcher, its VmHWM] (+ [Space -> first game frame, MENU ->
    new launcher] for pelk); for kind "sdl", [exec -> first frame]."""
    env = dict(os.environ, DISPLAY=screen.name)
    # A pixel of the game's background (the wall at the left), never black, and away from the
    # cursor square at the middle: where the first frame is seen.
    middle = frame_point(*size, 60.5, 200.5)
    before = screen.pixel(*middle)
    start = time.monotonic()
    first = subprocess.Popen([exe], cwd=work, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    if kind == "sdl":
        shown = screen.wait_map(b"Form1", start + 10, pid=first.pid, shown=(*middle, before))
        if shown is None:
            raise SystemExit(f"{exe}: no frame")
        end_all(screen.name, exe)
        first.wait()
        return [1000 * (shown - start)]
    mapped = screen.wait_map(b"Luncher", start + 10, pid=first.pid)
    if mapped is None:
        raise SystemExit(f"{exe}: no launcher")
    result = [1000 * (mapped - start)]
    time.sleep(0.3)  # up and idle: the peak so far is the launcher's own
    result.append(peak_kb(first.pid))
    if kind == "pelk" and relaunch:
        game = None
        before = screen.pixel(*middle)
        for _ in range(5):  # focus starts on the start button: Space opens the game
            pressed = time.monotonic()
            screen.key_space()
            game = screen.wait_map(b"Form1", time.monotonic() + 2, pid=first.pid,
                                   shown=(*middle, before))
            if game is not None:
                break
        if game is None:
            raise SystemExit(f"{exe}: no game")
        result.append(1000 * (game - pressed))
        time.sleep(1)
        clicked = screen.click(*menu_point(*size))
        again = screen.wait_map(b"Luncher", clicked + 10, not_pid=first.pid)
        result.append(1000 * (again - clicked) if again is not None else float("nan"))
    end_all(screen.name, exe)
    first.wait()
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--size", default="1280x1024")
    ap.add_argument("--no-relaunch", action="store_true")
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    size = tuple(int(v) for v in args.size.split("x"))
    if os.environ.get("PELK_LAUNCH_SCREEN") != args.size:
        # Once more on a screen of its own of that size, with the window manager.
        with_x = os.path.join(os.path.dirname(os.path.realpath(__file__)), "../tests/e2e/with-x.sh")
        env = dict(os.environ, E2E_SIZE=args.size, PELK_LAUNCH_SCREEN=args.size)
        os.execve(with_x, [with_x, os.path.realpath(__file__), *sys.argv[1:]], env)
    name = os.environ["DISPLAY"]
    programs = []
    for p in args.programs:
        kind, _, path = p.partition(":") if p.startswith(("floor:", "sdl:")) else ("pelk", "", p)
        programs.append((os.path.realpath(path), kind))
    work = tempfile.mkdtemp(prefix="pelk-launch-")
    try:
        screen = Screen(name)
        figures = {p: [] for p in programs}
        for _ in range(args.runs):  # interleaved: each run of each program beside the others
            for exe, kind in programs:
                figures[(exe, kind)].append(
                    one_run(screen, exe, size, kind, not args.no_relaunch, work))
                time.sleep(0.2)
        print(f"{args.runs} runs each at {args.size}: min / median / max")
        heads = ("exec -> launcher, ms", "launcher VmHWM, kB", "Space -> first frame, ms",
                 "MENU -> new launcher, ms")
        print(f"{'program':<40}" + "".join(f"{h:>26}" for h in heads))
        for (exe, kind), runs in figures.items():
            if kind == "sdl":
                v = [r[0] for r in runs]
                print(f"{('sdl: ' + exe)[-40:]:<40}{'exec -> first frame, ms':>52}"
                      f"{f'{min(v):.0f} / {statistics.median(v):.0f} / {max(v):.0f}':>26}")
                continue
            cols = []
            for i in range(len(heads)):
                v = [r[i] for r in runs if len(r) > i and not math.isnan(r[i])]
                cols.append(f"{min(v):.0f} / {statistics.median(v):.0f} / {max(v):.0f}"
                            if v else "-")
            label = ("floor: " if kind == "floor" else "") + exe
            print(f"{label[-40:]:<40}" + "".join(f"{c:>26}" for c in cols))
        sdl = [key for key in figures if key[1] == "sdl"]
        if sdl:
            base = figures[sdl[0]]
            print("ratio to the SDL program's exec -> first frame, median of the runs side by "
                  f"side ({sdl[0][0]}): Space -> first frame, MENU -> new launcher")
            for (exe, kind), runs in figures.items():
                if kind != "pelk":
                    continue
                cols = []
                for i in (2, 3):
                    ratios = [r[i] / b[0] for r, b in zip(runs, base)
                              if len(r) > i and not math.isnan(r[i]) and b[0] > 0]
                    cols.append(f"{statistics.median(ratios):.2f}" if ratios else "-")
                print(f"{exe[-40:]:<40}" + "".join(f"{c:>26}" for c in cols))
        floors = [key for key in figures if key[1] == "floor"]
        if floors:
            base = figures[floors[0]]
            print(f"ratio to the floor, median of the runs side by side ({floors[0][0]})")
            for (exe, kind), runs in figures.items():
                if (exe, kind) == floors[0] or kind == "sdl":
                    continue
                cols = []
                for i in range(2):
                    ratios = [r[i] / b[i] for r, b in zip(runs, base)
                              if not math.isnan(r[i]) and not math.isnan(b[i]) and b[i] > 0]
                    cols.append(f"{statistics.median(ratios):.2f}" if ratios else "-")
                print(f"{exe[-40:]:<40}" + "".join(f"{c:>26}" for c in cols))
    finally:
        for exe, _ in programs:
            end_all(name, exe)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
