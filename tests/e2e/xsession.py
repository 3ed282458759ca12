"""An X session of its own for one end-to-end test: Xvfb on a display it picks itself
(-displayfd, so parallel tests never share one), openbox as the window manager, a fresh
temporary HOME, and every process it started ended by its pid when it closes.

    with XSession() as x:
        app = x.start_program([path], name="Helmora")
        x.tool("xprop", "-id", app.window, "WM_NAME")
        x.keys("alt+h", "x")

Keys go through keys(), which presses and releases every key of a chord in an xdotool run of
its own: a run that ends early (its window went away under it, as Alt+F4 makes it) would leave
the rest of its keys held in the server, where they go on to the next program started on the
display. The display does not repeat keys, so a release that comes late under load is not
taken for more presses. A program is started, and the session ends, only with no key and no
mouse button held; otherwise the test fails, naming them.
"""
import ctypes
import os
import queue
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time


class Failure(Exception):
    pass


class Program:
    """A started program: its process, its output lines as they come, its window id."""

    def __init__(self, process):
        self.process = process
        self.lines = queue.Queue()
        self.seen = []
        self.window = None
        if process.stdout is not None:
            threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def expect(self, predicate, timeout=10.0, what="a line"):
        """The first coming line that the predicate accepts (a string: the line's start)."""
        if isinstance(predicate, str):
            prefix = predicate
            predicate = lambda line: line.startswith(prefix)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("timed out waiting for %s; last lines: %s" % (what, self.seen[-12:]))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure("the program ended while waiting for %s; last lines: %s" % (what, self.seen[-12:]))
            self.seen.append(line)
            if predicate(line):
                return line

    def lines_until(self, predicate, timeout=10.0, what="a line"):
        """The coming lines up to and with the first that the predicate accepts (a string:
        the line's start)."""
        if isinstance(predicate, str):
            prefix = predicate
            predicate = lambda line: line.startswith(prefix)
        start = len(self.seen)
        self.expect(predicate, timeout, what)
        return self.seen[start:]

    def drain(self, settle=0.3):
        """The lines that come within `settle` seconds."""
        out = []
        deadline = time.monotonic() + settle
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return out
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return out
            if line is None:
                return out
            self.seen.append(line)
            out.append(line)


class _XlibDisplay:
    """A connection of its own to the display through libX11, for what the X tools do not
    tell: the keys and buttons held."""
    _lib = None

    def __init__(self, name):
        if _XlibDisplay._lib is None:
            lib = ctypes.CDLL("libX11.so.6")
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XkbKeycodeToKeysym.restype = ctypes.c_ulong
            lib.XKeysymToString.restype = ctypes.c_char_p
            _XlibDisplay._lib = lib
        self.lib = _XlibDisplay._lib
        self.display = ctypes.c_void_p(self.lib.XOpenDisplay(name.encode()))
        if not self.display.value:
            raise Failure("cannot open the display %s" % name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.lib.XCloseDisplay(self.display)

    def held(self):
        """The keys held down (keycode and key name, "70 F4") and the mouse buttons (1 to 5)
        held."""
        keymap = (ctypes.c_char * 32)()
        self.lib.XQueryKeymap(self.display, keymap)
        raw = bytes(keymap)
        keys = []
        for code in range(8, 256):
            if raw[code // 8] >> (code % 8) & 1:
                name = self.lib.XKeysymToString(ctypes.c_ulong(self.lib.XkbKeycodeToKeysym(
                    self.display, ctypes.c_ubyte(code), 0, 0)))
                keys.append("%d %s" % (code, name.decode() if name else "?"))
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        rx, ry, wx, wy = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        mask = ctypes.c_uint()
        self.lib.XQueryPointer(self.display, ctypes.c_ulong(self.lib.XDefaultRootWindow(self.display)),
                               ctypes.byref(root), ctypes.byref(child), ctypes.byref(rx), ctypes.byref(ry),
                               ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(mask))
        buttons = [b for b in range(1, 6) if mask.value & (1 << (7 + b))]
        return keys, buttons


class XSession:
    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="helmora-e2e-")
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY", "XAUTHORITY", "SESSION_MANAGER"):
            env.pop(name, None)
        env["HOME"] = self.home
        for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                          ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        env["QT_QPA_PLATFORM"] = "xcb"
        # libxkbcommon-x11 reads a keymap name with strndup past its end, which the address
        # sanitizer's strict string checks report on every start under X: not ours.
        if "ASAN_OPTIONS" in env:
            options = [o for o in env["ASAN_OPTIONS"].split(":") if not o.startswith("strict_string_checks")]
            env["ASAN_OPTIONS"] = ":".join(options + ["strict_string_checks=0"])
        self.env = env

    def __enter__(self):
        try:
            self._start_display()
            self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, *exc):
        try:
            if kind is None:
                self.check_nothing_held("at the end of the test")
        finally:
            self.close()

    def _spawn(self, argv, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(argv, **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size,
                     "-nolisten", "tcp", "-r"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                os.close(read_end)
                raise Failure("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                os.close(read_end)
                raise Failure("Xvfb ended before it gave its display")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_window_manager(self):
        # openbox announces itself on the root window before it has read its configuration,
        # grabbed its keys (Alt+F4) and begun to manage windows: a window mapped meanwhile
        # shows late and keys pressed meanwhile miss it. Its startup command runs once all
        # that is done, so the session waits for the file that command makes.
        log_path = os.path.join(self.home, "openbox.log")
        ready = os.path.join(self.home, "openbox-ready")
        deadline = time.monotonic() + 30
        attempts = 0
        wm = None
        while time.monotonic() < deadline:
            if wm is None or wm.poll() is not None:
                # A window manager that could not start (the display busy starting up) is
                # started again.
                attempts += 1
                if attempts > 5:
                    break
                log = open(log_path, "ab")
                wm = self._spawn(["openbox", "--startup", "touch " + shlex.quote(ready)], stdout=log, stderr=log)
                log.close()
            if os.path.exists(ready):
                return
            time.sleep(0.05)
        with open(log_path, "rb") as f:
            raise Failure("openbox did not finish starting: %s" % f.read().decode(errors="replace")[-500:])

    def held(self):
        """The keys held down in the server ("70 F4") and the mouse buttons held."""
        with _XlibDisplay(self.env["DISPLAY"]) as display:
            return display.held()

    def check_nothing_held(self, when, wait=5.0):
        # A window manager acting on a chord may hold the keyboard a moment before the server
        # takes the release it has queued: what is held is looked at again for `wait` seconds.
        deadline = time.monotonic() + wait
        keys, buttons = self.held()
        while (keys or buttons) and time.monotonic() < deadline:
            time.sleep(0.1)
            keys, buttons = self.held()
        if keys or buttons:
            raise Failure("%s, held in the X server: keys %s, mouse buttons %s (pressed and never released)"
                          % (when, keys or "none", buttons or "none"))

    def keys(self, *chords, delay=0.0):
        """Presses each chord ("alt+F4", "Return") and releases it, its keys down in order and
        up in the reverse order, each in an xdotool run of its own, and the releases made
        whatever became of the presses; then waits `delay` seconds."""
        for chord in chords:
            parts = chord.split("+")
            pressed = []
            try:
                for part in parts:
                    self.tool("xdotool", "keydown", part)
                    pressed.append(part)
            finally:
                for part in reversed(pressed):
                    self.tool("xdotool", "keyup", part)
            if delay:
                time.sleep(delay)

    def tool(self, *argv, check=True, timeout=30):
        """Runs an X tool (xdotool, xprop, xwininfo, import) on this display; its output.
        A window search that ends on BadWindow (a window, often a menu's, went away while
        it was being looked at) is run again."""
        deadline = time.monotonic() + timeout
        while True:
            left = max(deadline - time.monotonic(), 1)
            try:
                result = subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=left)
            except subprocess.TimeoutExpired:
                raise Failure("%s did not end within %d s" % (" ".join(argv), timeout))
            racing = argv[:2] == ("xdotool", "search") and "BadWindow" in result.stderr
            if result.returncode == 0 or not racing or time.monotonic() >= deadline:
                break
            time.sleep(0.1)
        if check and result.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(argv), result.returncode, result.stderr.strip()))
        return result.stdout

    def start_program(self, argv, name=None, interactive=False, timeout=60, env=None):
        """Starts a program; with a window name, waits until that window is visible. `env`
        changes the session's environment for this program alone (a value None removes the
        variable)."""
        self.check_nothing_held("before %s started" % os.path.basename(argv[0]))
        kwargs = {}
        if env:
            kwargs["env"] = {k: v for k, v in {**self.env, **env}.items() if v is not None}
        process = self._spawn(argv, **kwargs, stdin=subprocess.PIPE if interactive else subprocess.DEVNULL,
                              stdout=subprocess.PIPE if interactive else subprocess.DEVNULL,
                              stderr=None, text=True, bufsize=1)
        program = Program(process)
        if name:
            # Looked for until it shows, or the program ends without it.
            deadline = time.monotonic() + timeout
            while True:
                out = self.tool("xdotool", "search", "--onlyvisible", "--name", name, check=False).split()
                if out:
                    program.window = out[0]
                    break
                if process.poll() is not None:
                    raise Failure("%s ended with exit code %d before a window named %s showed"
                                  % (os.path.basename(argv[0]), process.returncode, name))
                if time.monotonic() > deadline:
                    raise Failure("no window named %s showed within %d s" % (name, timeout))
                time.sleep(0.1)
        return program

    def close(self):
        # Every process this session started, newest first, by its pid.
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    process.send_signal(signal.SIGTERM)
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdin, process.stdout):
                if stream:
                    try:
                        stream.close()
                    except OSError:
                        pass
        self.processes.clear()
        shutil.rmtree(self.home, ignore_errors=True)


def run_test(main, *args):
    """Runs a test's main on its arguments: a Failure is printed and ends the run with 1."""
    try:
        main(*args)
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
