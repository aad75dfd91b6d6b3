#!/usr/bin/env python3
"""End-to-end runs of zephyr-update, with no display, against a real HTTP server.

    updater_test.py <case> <zephyr-update executable>

Cases:
  update       the demo game folder is updated from 1 to 1.2 with the window's
               log, exit 0, nothing on standard error; a second run fetches
               nothing, exit 0
  server-down  the error lines of the window's log, exit 1, the folder kept
  busy         another update holds the folder: its line, exit 1, nothing touched
  outdated     the server declares the client outdated: the notice on standard
               error, the window's log, exit 1, nothing fetched
  stop         SIGINT and SIGTERM in the middle of a download: exit 130 and 1,
               the old file and current.cfg as before, no file left behind
  kill         SIGKILL in the middle of a download: the old file and current.cfg
               stay, only a part file is left, and the next run completes
  linkage      no window toolkit or X library among the libraries it loads
  usage        wrong options, a missing or unwritable folder: one line on
               standard error, exit 2 (1 for an unwritable folder), nothing
               written; --help and --version
  progress     with standard error on a terminal, a progress line is drawn
               and cleared; the log on standard output is unchanged

The demo server (lighttpd) and the scripted servers of the stop and outdated
cases share the demo address, so every case holds the demo server lock of the
window's end-to-end tests while it runs.
"""
import fcntl
import http.server
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import e2e_test as e2e  # noqa: E402  the demo server, game folder and expected logs

from e2e_test import Failure, check, check_log, expected_log, make_game, read, snapshot  # noqa: E402

PROGRAM = "zephyr-update"
DEMO_PORT = 8642
SERVER_FILES = ("serverconfig.cfg", "status.html")
# What every run leaves in the folder, empty when the server is down: the server
# files and the update lock's file.
LOCK_FILE = ".zephyr-lock"
RUN_FILES = SERVER_FILES + (LOCK_FILE,)
BUSY_LINE = "*** Another update is running in this folder - please try again :/"
# What a signed build also fetches, as served.
RELEASE_FILES = ("release.manifest", "release.manifest.minisig")


def environment():
    """No display of any kind: the program must not need one."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    env["LC_ALL"] = "C"
    return env


def run(executable, args, cwd, timeout=120):
    return subprocess.run([executable, *args], cwd=cwd, env=environment(), capture_output=True,
                          timeout=timeout)


def expect_exit(result, code, what):
    check(result.returncode == code, "%s: exit %d, expected %d; stderr:\n%s"
          % (what, result.returncode, code, result.stderr.decode(errors="replace")))


def without_server_files(files, folder="zp"):
    return {k: v for k, v in files.items()
            if k not in [os.path.join(folder, n) for n in RUN_FILES + RELEASE_FILES]}


# ----------------------------------------------------------------- cases

def case_update(executable, tmp):
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    others_before = {k: v for k, v in snapshot(half_life).items() if not k.startswith("zp" + os.sep)}

    with e2e.server_state(running=True):
        first = run(executable, [], cwd=zp)
        expect_exit(first, 0, "first run")
        check(first.stderr == b"", "a redirected run wrote to standard error: %r" % first.stderr)
        check_log(first.stdout.decode(), expected_log("update-run.log", zp + "\\"), "first run")

        after = snapshot(zp)
        for rel, src in e2e.UPDATED_FILES.items():
            served = read(os.path.join(e2e.SERVER_FILES, src))
            check(after.get(os.path.normpath(rel)) == e2e.as_stored(rel, served),
                  "%s is not the served file" % rel)
        check(after["current.cfg"] == b"1.2", "current.cfg holds %r" % after["current.cfg"])
        others_after = {k: v for k, v in snapshot(half_life).items() if not k.startswith("zp" + os.sep)}
        check(others_after == others_before, "the update touched files outside its folder")

        # From another folder, with --dir: nothing newer, nothing fetched.
        second = run(executable, ["--dir", zp], cwd=tmp)
        expect_exit(second, 0, "second run")
        check_log(second.stdout.decode(), expected_log("no-update-run.log", zp + "\\"), "second run")
        check(snapshot(zp) == after, "the second run changed the add-on folder")


def case_server_down(executable, tmp):
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    before = snapshot(half_life)

    with e2e.server_state(running=False):
        result = run(executable, [], cwd=zp)
    expect_exit(result, 1, "run without server")
    check_log(result.stdout.decode(), expected_log("server-down-run.log", zp + "\\"), "run without server")

    after = snapshot(half_life)
    # As in the window: the two server files are emptied before any transfer.
    for name in RUN_FILES:
        check(after.pop(os.path.join("zp", name), None) == b"", "zp/%s should exist and be empty" % name)
    check(after == before, "the run without server changed the game folder")


def case_busy(executable, tmp):
    """Another update holds the folder's lock: its line, exit 1, nothing touched."""
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    with open(os.path.join(zp, LOCK_FILE), "wb") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        before = snapshot(half_life)
        with e2e.server_state(running=True):
            result = run(executable, [], cwd=zp)
        after = snapshot(half_life)
    expect_exit(result, 1, "second run in a locked folder")
    check(result.stdout.decode() == BUSY_LINE + "\n", "the log was %r" % result.stdout)
    check(after == before, "the second run touched the folder")


class ScriptedServer:
    """The demo address answering with a given server configuration (signed
    for the demo key) and, when `slow` is set, one newer file replacing
    liblist.gam that arrives slowly enough to be interrupted."""

    BIG = 8 * 1024 * 1024
    SLOW_URL = "http://127.0.0.1:%d/slow/liblist.gam" % DEMO_PORT
    SLOW_CONFIG = ("OK\nslow server\n2 A slow release\n-5\nFILES\n"
                   "2 %s liblist.gam\n-5 end end\n" % SLOW_URL)

    def __init__(self, config=SLOW_CONFIG, slow=True):
        self.started_body = threading.Event()
        self.fast = False  # set: the slow file is sent at full speed
        outer = self
        config = config.encode()
        routes = {"/zephyr/1/serverconfig.cfg": config,
                  "/zephyr/1/status.html": b"<html><body>scripted</body></html>\n"}
        routes["/zephyr/1/release.manifest"], routes["/zephyr/1/release.manifest.minisig"] = \
            e2e.signed_release(config, {self.SLOW_URL: b"x" * self.BIG} if slow else {})

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path in routes:
                    self.answer(routes[self.path])
                elif slow and self.path == "/slow/liblist.gam":
                    self.send_response(200)
                    self.send_header("Content-Length", str(outer.BIG))
                    self.end_headers()
                    chunk = b"x" * 16384
                    try:
                        for _ in range(outer.BIG // len(chunk)):
                            self.wfile.write(chunk)
                            self.wfile.flush()
                            outer.started_body.set()
                            if not outer.fast:
                                time.sleep(0.05)
                    except (BrokenPipeError, ConnectionResetError):
                        pass
                else:
                    self.send_error(404)

            def answer(self, body):
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", DEMO_PORT), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def case_outdated(executable, tmp):
    """The server declares the client outdated: the window's log on standard
    output, the notice as a block on standard error, exit 1, nothing fetched."""
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    before = without_server_files(snapshot(half_life))
    with e2e.server_state(running=False), ScriptedServer("X\nthis client is too old\n", slow=False):
        result = run(executable, [], cwd=zp)
    expect_exit(result, 1, "outdated client")
    fetch = ("Now attempting to contact VEDIVU and download config file...\n"
             "Now attempting to contact VEDIVU and download status file...\n"
             "Config file downloaded!\n")
    log = result.stdout.decode()
    check(log.startswith(fetch + fetch + "------------------------\n") and
          log.endswith("------------------------\nUpdates you need:\nFiles to update:\n"),
          "outdated client: the log was\n" + log)
    err = result.stderr.decode()
    check(err.startswith("Your version is outdated!\n Try getting a new version!\n") and err.count("\n") == 6,
          "outdated client: standard error was %r" % err)
    check(without_server_files(snapshot(half_life)) == before, "outdated client: the folder changed")


def case_stop(executable, tmp):
    for sig, expected_code in ((signal.SIGINT, 130), (signal.SIGTERM, 1)):
        game = os.path.join(tmp, sig.name)
        os.makedirs(game)
        half_life = make_game(game)
        zp = os.path.join(half_life, "zp")
        before = without_server_files(snapshot(half_life))
        with e2e.server_state(running=False), ScriptedServer() as server:
            log_path = os.path.join(game, "stop.log")
            with open(log_path, "wb") as log:
                process = subprocess.Popen([executable], cwd=zp, env=environment(), stdout=log,
                                           stderr=subprocess.PIPE)
                try:
                    check(server.started_body.wait(60), "the download never started")
                    time.sleep(0.3)
                    process.send_signal(sig)
                    code = process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    raise Failure("%s: the run did not end within 15 s" % sig.name)
        with open(log_path, encoding="utf-8") as f:
            log_text = f.read()
        check(code == expected_code, "%s: exit %d, expected %d; log:\n%s" % (sig.name, code, expected_code, log_text))
        check(log_text.endswith("*** Some files could not be updated - please try again :/\n"),
              "%s: the log does not end with the failed-update line:\n%s" % (sig.name, log_text))
        after = without_server_files(snapshot(half_life))
        check(after == before, "%s: the folder changed: %s" % (sig.name, sorted(set(after) ^ set(before))
                                                                 or "file contents differ"))


def case_kill(executable, tmp):
    """Killed outright mid-download: the old file and current.cfg stay, only a
    part file of ours may be left, and the next run completes and removes it."""
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    before = without_server_files(snapshot(half_life))
    with e2e.server_state(running=False), ScriptedServer() as server:
        process = subprocess.Popen([executable], cwd=zp, env=environment(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            check(server.started_body.wait(60), "the download never started")
            time.sleep(1.0)
        finally:
            process.kill()
            process.wait(timeout=15)
        after = without_server_files(snapshot(half_life))
        leftovers = sorted(set(after) - set(before))
        check(all(os.path.basename(k).startswith(".zephyr-part-") for k in leftovers),
              "the killed run left %s" % leftovers)
        check({k: v for k, v in after.items() if k not in leftovers} == before,
              "the killed run changed the game files")

        server.fast = True
        rerun = run(executable, [], cwd=zp)
        expect_exit(rerun, 0, "the run after the kill")
    final = snapshot(zp)
    check(final["liblist.gam"] == b"x" * ScriptedServer.BIG and final["current.cfg"] == b"2",
          "the run after the kill did not install the release")
    check(not [k for k in final if k.startswith(".zephyr-part-")], "a part file is left: %s" % sorted(final))


def case_linkage(executable, tmp):
    """No window toolkit or X library is needed to start the program."""
    libraries = subprocess.run(["ldd", executable], capture_output=True, text=True, timeout=30).stdout
    check("libcurl" in libraries, "ldd shows no libcurl, so it tells nothing:\n" + libraries)
    toolkit = [line.strip() for line in libraries.splitlines()
               if any(name in line for name in ("libwx_", "libgtk", "libgdk", "libX11", "libxcb", "libwayland"))]
    check(not toolkit, "zephyr-update needs toolkit libraries: %s" % toolkit)


def case_usage(executable, tmp):
    missing = os.path.join(tmp, "no-such-folder")
    help_result = run(executable, ["--help"], cwd=tmp)
    expect_exit(help_result, 0, "--help")
    text = help_result.stdout.decode()
    for needle in ("Usage: zephyr-update", "--dir FOLDER", "Exit status", "  130 "):
        check(needle in text, "--help does not mention %r:\n%s" % (needle, text))
    check(help_result.stderr == b"", "--help wrote to standard error")
    version = run(executable, ["--version"], cwd=tmp)
    expect_exit(version, 0, "--version")
    check(version.stdout.decode().startswith(PROGRAM + " "), "--version printed %r" % version.stdout)

    cases = [
        (["--bogus"], 2, "unknown option '--bogus'"),
        (["-x"], 2, "unknown option '-x'"),
        (["somewhere"], 2, "unexpected argument 'somewhere'"),
        (["--dir"], 2, "'--dir' needs a folder"),
        (["--dir="], 2, "'--dir' needs a folder"),
        (["--dir", missing], 2, "no such folder"),
        (["--dir", tmp, "--dir", tmp], 2, "given twice"),
    ]
    workdir = os.path.join(tmp, "cwd")
    os.makedirs(workdir)
    for args, code, problem in cases:
        result = run(executable, args, cwd=workdir)
        what = " ".join(args)
        expect_exit(result, code, what)
        err = result.stderr.decode()
        check(err.count("\n") == 1 and err.startswith(PROGRAM + ": ") and problem in err
              and "try --help" in err, "%s: standard error was %r" % (what, err))
        check(result.stdout == b"", "%s wrote the log: %r" % (what, result.stdout))
        check(os.listdir(workdir) == [], "%s wrote files: %s" % (what, os.listdir(workdir)))

    with unwritable_folder(tmp) as folder:
        if folder is None:
            print("skipped: no unwritable folder can be made here (root without mount)")
            return
        result = run(executable, ["--dir", folder], cwd=workdir)
        expect_exit(result, 1, "unwritable folder")
        err = result.stderr.decode()
        check(err.count("\n") == 1 and err.startswith(PROGRAM + ": ") and folder in err,
              "unwritable folder: standard error was %r" % err)
        check(result.stdout == b"", "unwritable folder: the log was written: %r" % result.stdout)
        check(os.listdir(folder) == [] and os.listdir(workdir) == [], "unwritable folder: files written")


class unwritable_folder:
    """An empty folder this process cannot write in: a mode for a normal user,
    a read-only mount for root (who may write whatever the mode)."""

    def __init__(self, tmp):
        self.path = os.path.join(tmp, "read-only")
        self.mounted = False

    def __enter__(self):
        os.makedirs(self.path)
        if os.geteuid() != 0:
            os.chmod(self.path, 0o555)
            return self.path
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", self.path],
                               capture_output=True)
        self.mounted = mount.returncode == 0
        return self.path if self.mounted else None

    def __exit__(self, *exc):
        if self.mounted:
            subprocess.run(["umount", self.path], check=False)
        os.chmod(self.path, 0o755)


def case_progress(executable, tmp):
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    log_path = os.path.join(tmp, "progress.log")
    with e2e.server_state(running=True):
        master, slave = pty.openpty()
        with open(log_path, "wb") as log:
            process = subprocess.Popen([executable], cwd=zp, env=environment(), stdout=log,
                                       stderr=slave, stdin=subprocess.DEVNULL)
        os.close(slave)
        shown = b""
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:  # the terminal closed with the program
                    data = b""
                if not data:
                    break
                shown += data
            elif process.poll() is not None:
                break
        os.close(master)
        code = process.wait(timeout=30)
    check(code == 0, "exit %d with progress on a terminal" % code)
    with open(log_path, encoding="utf-8") as f:
        check_log(f.read(), expected_log("update-run.log", zp + "\\"), "run with progress")
    check(b"\rFile 1 of 8: " in shown and b" of 8: " in shown,
          "no progress line on the terminal: %r" % shown)
    check(shown.endswith(b"\r\x1b[K"), "the progress line was not cleared at the end: %r" % shown[-80:])


CASES = {"update": case_update, "server-down": case_server_down, "busy": case_busy,
         "outdated": case_outdated, "stop": case_stop, "kill": case_kill, "linkage": case_linkage,
         "usage": case_usage, "progress": case_progress}


def main(argv):
    if len(argv) != 3 or argv[1] not in CASES:
        sys.stderr.write(__doc__)
        return 2
    tmp = os.path.realpath(tempfile.mkdtemp(prefix="zephyr-update-test-"))
    try:
        CASES[argv[1]](os.path.abspath(argv[2]), tmp)
    except (Failure, subprocess.TimeoutExpired) as error:
        print("FAILED: %s" % error)
        return 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
