"""An X session of its own for one end-to-end test: Xvfb on a display it picks itself
(-displayfd, so parallel tests never share one), openbox as the window manager, a fresh
temporary HOME, and every process it started ended by its pid when it closes.

    with XSession() as x:
        app = x.start_program([path], name="Helmora")
        x.tool("xprop", "-id", app.window, "WM_NAME")
"""
import os
import queue
import select
import shutil
import signal
import subprocess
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


class XSession:
    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="helmora-e2e-")
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "SESSION_MANAGER"):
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

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size,
                     "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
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
        log_path = os.path.join(self.home, "openbox.log")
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
                wm = self._spawn(["openbox"], stdout=log, stderr=log)
                log.close()
            out = self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            if "window id" in out:
                return
            time.sleep(0.1)
        with open(log_path, "rb") as f:
            raise Failure("openbox did not announce itself: %s" % f.read().decode(errors="replace")[-500:])

    def tool(self, *argv, check=True, timeout=30):
        """Runs an X tool (xdotool, xprop, xwininfo, import) on this display; its output.
        A window search that ends on BadWindow (a window, often a menu's, went away while
        it was being looked at) is run again."""
        deadline = time.monotonic() + timeout
        while True:
            left = max(deadline - time.monotonic(), 1)
            result = subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=left)
            racing = argv[:2] == ("xdotool", "search") and "BadWindow" in result.stderr
            if result.returncode == 0 or not racing or time.monotonic() >= deadline:
                break
            time.sleep(0.1)
        if check and result.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(argv), result.returncode, result.stderr.strip()))
        return result.stdout

    def start_program(self, argv, name=None, interactive=False, timeout=60):
        """Starts a program; with a window name, waits until that window is visible."""
        process = self._spawn(argv, stdin=subprocess.PIPE if interactive else subprocess.DEVNULL,
                              stdout=subprocess.PIPE if interactive else subprocess.DEVNULL,
                              stderr=None, text=True, bufsize=1)
        program = Program(process)
        if name:
            out = self.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", name, timeout=timeout)
            program.window = out.split()[0]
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
