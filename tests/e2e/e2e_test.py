#!/usr/bin/env python3
"""End-to-end runs of the real patcher against the demo update server process.

    e2e_test.py <case> <patcher executable> <artifact folder>

Cases:
  update       a demo game folder is updated from 1 to 1.2, then a second run
               finds nothing newer
  server-down  with the server stopped the error is logged and the folder kept
  wizard       the mod wizard, opened with its keyboard accelerator, lists the
               demo game's mod folders (screenshot: <artifacts>/e2e-wizard-mods.png)
  play-during-download
               "Play" clicked while a slow download runs: the worker stops
               first, the old file and current.cfg stay, no temporary file is
               left, the client starts and the patcher exits with 0

Each case runs under the display in $DISPLAY, starts or stops the demo server
through scripts/demo-server.sh (for the build's server root, given in
$ZEPHYR_SERVER_ROOT), leaves it as it found it, and bounds every wait. Every
run's standard error must hold no GTK warning or critical.
"""
import contextlib
import difflib
import hashlib
import fcntl
import http.server
import re
import threading
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "demo"))
import make_demo_server  # noqa: E402  (the demo's layout for a server root)

SERVER_ROOT = make_demo_server.normal_root(os.environ.get("ZEPHYR_SERVER_ROOT", make_demo_server.DEFAULT_ROOT))
EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected")
SERVER_FILES = os.path.join(ROOT, "demo", "server", "zephyr", "1", "files")
DEMO_SERVER = os.path.join(ROOT, "scripts", "demo-server.sh")
TITLE = "^Zephyr BETA$"
WIZARD_TITLE = "^TarnUpdater!$"
FETCH_ERROR = "*** There was an error getting the config file - sorry :/"

# What a run from version 1 leaves in the add-on folder: relative path -> the
# server file it must equal. maps/zp_harbor.bsp is listed for 1.2 and again for
# 1.1; the first line (1.2) wins. Files of 1.0 that no newer version replaces
# are absent here: the demo game holds none.
UPDATED_FILES = {
    "maps/zp_harbor.bsp": "1.2/maps/zp_harbor.bsp",
    "mapcycle.txt": "1.2/mapcycle.txt",
    "liblist.gam": "1.2/liblist.gam",
    "zephyr_readme.txt": "1.2/zephyr_readme.txt",
    "maps/zp_harbor.txt": "1.1/maps/zp_harbor.txt",
    "zephyr.wad": "1.1/zephyr.wad",
    "models/player/zephyr/zephyr.mdl": "1.1/models/player/zephyr/zephyr.mdl",
    "zp_server.cfg": "1.1/zp_server.cfg",
}
TEXT_EXTENSIONS = ("txt", "cfg", "gam")


DEMO_SECRET_KEY = os.path.join(ROOT, "demo", "signing", "demo-only-secret.key")


def signed_release(config, files):
    """release.manifest and its minisign signature (demo key) for a configuration
    and {url: bytes}, so that a build carrying the demo key trusts the release."""
    def line(data):
        return "%s %d" % (hashlib.sha256(data).hexdigest(), len(data))
    manifest = "zephyr-manifest 1\nconfig %s\n" % line(config)
    manifest += "".join("file %s %s\n" % (line(data), url) for url, data in files.items())
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "release.manifest")
        with open(path, "w") as f:
            f.write(manifest)
        subprocess.run(["minisign", "-S", "-s", DEMO_SECRET_KEY, "-m", path, "-t", "test release"],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
        return manifest.encode(), read(path + ".minisig")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def as_stored(relative, data):
    """The bytes the patcher stores for a served file: text files get CR LF."""
    return data.replace(b"\n", b"\r\n") if relative[-3:] in TEXT_EXTENSIONS else data


def snapshot(folder):
    """Relative path -> bytes of every file below folder."""
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            files[os.path.relpath(path, folder)] = read(path)
    return files


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise Failure("timed out after %d s waiting for %s" % (seconds, what))


def x_client(command, timeout):
    """Runs an X client. The virtual display now and then drops a new client's
    connection at once; such a run is tried again."""
    for attempt in range(20):
        result = subprocess.run(command, capture_output=True, timeout=timeout)
        if not re.search(rb"open display|Can't open|unable to open X server", result.stderr):
            return result
        time.sleep(0.1)
    raise Failure("%s could not open the display: %s" % (command[0], result.stderr.decode(errors="replace")))


def xdotool(*args, timeout=10):
    return x_client(["xdotool", *args], timeout).stdout.decode(errors="replace").split()


def find_window(title_regex, pid):
    """A visible window of the process pid whose title matches."""
    found = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", title_regex)
    return found[0] if found else None


def picture(window):
    """The window's pixels as the display shows them now."""
    result = x_client(["import", "-window", window, "rgb:-"], 30)
    if result.returncode != 0:
        raise Failure("import failed: %s" % result.stderr.decode(errors="replace"))
    return result.stdout


def settled_picture(window, what, before=None, seconds=20):
    """Waits until the window shows a picture that differs from `before` (when
    given) and stays the same across two looks; returns it."""
    last = None
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = picture(window)
        if now == last and now != before:
            return now
        last = now
        time.sleep(0.2)
    raise Failure("timed out after %d s waiting for %s" % (seconds, what))


def screenshot(window, path):
    """Saves the window as the user sees it (with a window manager's frame)."""
    x_client([os.path.join(ROOT, "scripts", "shoot-window.sh"), window, path], 30).check_returncode()
    print("screenshot: %s" % path)


# ----------------------------------------------------------- the demo server

def server_answers():
    return subprocess.run([DEMO_SERVER, "status"], capture_output=True, timeout=15).returncode == 0


def demo_server(action):
    result = subprocess.run([DEMO_SERVER, action], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise Failure("scripts/demo-server.sh %s failed:\n%s%s" % (action, result.stdout, result.stderr))


@contextlib.contextmanager
def server_state(running):
    """Runs the block with the demo server up or down, then restores it.

    The port is fixed, so concurrent runs on this machine (other build trees)
    take turns through a lock file."""
    port = SERVER_ROOT.rsplit(":", 1)[1]
    name = "zephyr-demo-server.lock" if port == "8642" else "zephyr-demo-server-%s.lock" % port
    lock_path = os.path.join(tempfile.gettempdir(), name)
    with open(lock_path, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        was_running = server_answers()
        try:
            demo_server("start" if running else "stop")
            yield
        finally:
            if was_running != running:
                demo_server("start" if was_running else "stop")


# ------------------------------------------------------------ the patcher

class Patcher:
    """The real executable, started in a folder, its standard output in a file."""

    def __init__(self, executable, folder, log_path):
        self.log_path = log_path
        self.log_file = open(log_path, "wb")
        self.stderr_path = log_path + ".stderr"
        self.stderr_file = open(self.stderr_path, "wb")
        env = dict(os.environ, NO_AT_BRIDGE="1")
        self.process = subprocess.Popen([executable], cwd=folder, stdout=self.log_file,
                                        stderr=self.stderr_file, env=env)

    def log(self):
        with open(self.log_path, "r", encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_log(self, done, seconds, what):
        def finished():
            if self.process.poll() is not None:
                raise Failure("the patcher ended early (exit %s) while waiting for %s; log:\n%s%s"
                              % (self.process.returncode, what, self.log(), self.stderr()))
            return done(self.log())
        try:
            wait_for(finished, seconds, what)
        except Failure as error:
            raise Failure("%s; the log so far:\n%s" % (error, self.log()))

    def settled_window(self):
        """The main window once the effects that follow the last log line,
        which run on the GUI thread, have been drawn."""
        window = self.find_window()
        settled_picture(window, "the window to settle")
        return window

    def find_window(self, title=TITLE):
        pid = self.process.pid
        wait_for(lambda: find_window(title, pid) is not None, 15, "the window " + title)
        return find_window(title, pid)

    def window_gone(self, title):
        return find_window(title, self.process.pid) is None

    def close_with_alt_x(self):
        window = self.find_window()
        xdotool("windowfocus", "--sync", window, "key", "alt+x")
        self.expect_exit("Alt-X")

    def expect_exit(self, what):
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end the patcher within 10 s" % what)
        check(code == 0, "the patcher ended with exit code %d after %s" % (code, what))
        toolkit = [line for line in self.stderr().splitlines() if re.search(r"Gtk-(CRITICAL|WARNING)", line)]
        check(not toolkit, "GTK complained on standard error:\n" + "\n".join(toolkit))

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path, "r", encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.log_file.close()
        self.stderr_file.close()


@contextlib.contextmanager
def patcher(executable, folder, log_path):
    p = Patcher(executable, folder, log_path)
    try:
        yield p
    finally:
        p.stop()


def expected_log(name, workdir):
    with open(os.path.join(EXPECTED, name), encoding="utf-8") as f:
        return make_demo_server.config_for_root(f.read().replace("@WORKDIR@", workdir), SERVER_ROOT)


def served(path):
    """The bytes the running server answers for `path` below its root."""
    with urllib.request.urlopen(SERVER_ROOT + "/" + path, timeout=15) as answer:
        return answer.read()


def check_log(actual, expected, what):
    if actual != expected:
        diff = "".join(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                            "expected", "actual"))
        raise Failure("%s: the log differs from the expected one:\n%s" % (what, diff))


def update_finished(log):
    return log.endswith("Congratulations, your ZP has been updated!\n") or "\n*** " in log


def no_update_finished(log):
    return "\nLatest ZP version: " in log or "\n*** " in log


def worker_failed(log):
    return log.count("download status file") == 2 and log.endswith(FETCH_ERROR + "\n")


def make_game(tmp):
    half_life = os.path.join(tmp, "half-life")
    subprocess.run([sys.executable, os.path.join(ROOT, "demo", "prepare_game.py"), half_life],
                   check=True, capture_output=True, timeout=30)
    # The patcher reports its working folder as the system resolves it.
    return os.path.realpath(half_life)


# ----------------------------------------------------------------- cases

def case_update(executable, artifacts, tmp):
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    workdir = zp + "\\"
    others_before = {k: v for k, v in snapshot(half_life).items() if not k.startswith("zp" + os.sep)}

    with server_state(running=True):
        with patcher(executable, zp, os.path.join(tmp, "first.log")) as run:
            run.wait_for_log(update_finished, 60, "the end of the update")
            screenshot(run.settled_window(), os.path.join(artifacts, "e2e-update.png"))
            check_log(run.log(), expected_log("update-run.log", workdir), "update run")
            run.close_with_alt_x()

        after = snapshot(zp)
        expected = {os.path.normpath(rel): as_stored(rel, read(os.path.join(SERVER_FILES, src)))
                    for rel, src in UPDATED_FILES.items()}
        release = os.path.join(ROOT, "demo", "server", "zephyr", "1")
        config = read(os.path.join(release, "serverconfig.cfg")).decode()
        config = make_demo_server.config_for_root(config, SERVER_ROOT).encode()
        check(served("zephyr/1/serverconfig.cfg") == config, "the demo server does not serve the demo for " + SERVER_ROOT)
        expected["serverconfig.cfg"] = as_stored("cfg", config)
        expected["status.html"] = as_stored("txt", read(os.path.join(release, "status.html")))
        expected["current.cfg"] = b"1.2"
        expected[".zephyr-lock"] = b""  # the update lock's file stays, empty
        # A signed build also keeps the release's manifest and signature, as served.
        for name in ("release.manifest", "release.manifest.minisig"):
            if name in after:
                expected[name] = served("zephyr/1/" + name)
        check(sorted(after) == sorted(expected),
              "files in the add-on folder: %s, expected %s" % (sorted(after), sorted(expected)))
        for rel in sorted(expected):
            check(after[rel] == expected[rel], "%s differs from the served file (%d bytes, expected %d)"
                  % (rel, len(after[rel]), len(expected[rel])))
        others_after = {k: v for k, v in snapshot(half_life).items() if not k.startswith("zp" + os.sep)}
        check(others_after == others_before, "the update touched files outside its folder")

        with patcher(executable, zp, os.path.join(tmp, "second.log")) as run:
            run.wait_for_log(no_update_finished, 60, "the end of the second run")
            check_log(run.log(), expected_log("no-update-run.log", workdir), "second run")
            run.close_with_alt_x()
        check(snapshot(zp) == after, "the second run changed the add-on folder")


def case_server_down(executable, artifacts, tmp):
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    before = snapshot(half_life)

    with server_state(running=False):
        with patcher(executable, zp, os.path.join(tmp, "down.log")) as run:
            run.wait_for_log(worker_failed, 60, "the worker's error line")
            check_log(run.log(), expected_log("server-down-run.log", zp + "\\"), "run without server")
            run.close_with_alt_x()

    after = snapshot(half_life)
    # The two server files are emptied before any transfer, so they exist, empty.
    # So does the update lock's file, which every run leaves.
    for name in ("serverconfig.cfg", "status.html", ".zephyr-lock"):
        check(after.pop(os.path.join("zp", name), None) == b"", "zp/%s should exist and be empty" % name)
    check(after == before, "the run without server changed the game folder: %s"
          % sorted(set(after.items()) ^ set(before.items())))


def case_wizard(executable, artifacts, tmp):
    half_life = make_game(tmp)
    zp = os.path.join(half_life, "zp")
    listing = os.path.join(half_life, "zephyr.cfg")

    with server_state(running=True):
        with patcher(executable, zp, os.path.join(tmp, "wizard.log")) as run:
            run.wait_for_log(update_finished, 60, "the end of the update")
            window = run.settled_window()
            xdotool("windowfocus", "--sync", window, "key", "ctrl+w")
            wizard = run.find_window(WIZARD_TITLE)
            welcome = settled_picture(wizard, "the welcome page")
            xdotool("windowfocus", "--sync", wizard, "key", "Return")  # Next: the folder page
            settled_picture(wizard, "the folder page", before=welcome)
            # The folder field has the focus; replace its default text.
            xdotool("windowfocus", "--sync", wizard, "key", "ctrl+a")
            xdotool("type", "--delay", "10", half_life)
            folder_page = settled_picture(wizard, "the typed folder")
            xdotool("key", "alt+n")  # Next: the mod list page, which fetches the listing
            wait_for(lambda: os.path.exists(listing) and os.path.getsize(listing) > 0, 20,
                     "the mod listing in the Half-Life folder")
            list_page = settled_picture(wizard, "the mod list page", before=folder_page)
            screenshot(wizard, os.path.join(artifacts, "e2e-wizard-mods.png"))
            mods = read(os.path.join(ROOT, "demo", "server", "zephyr", "mods.cfg"))
            check(read(listing) == as_stored("cfg", mods), "zephyr.cfg is not the served mod listing")
            check(run.log().endswith("Now attempting to contact DOREZ and download config file...\n"),
                  "the listing fetch was not logged last:\n" + run.log())

            xdotool("key", "alt+n")  # the checkbox page, its box focused
            settled_picture(wizard, "the checkbox page", before=list_page)
            # Tick the box with the space bar (Alt-C is taken by Cancel too), then Finish.
            xdotool("key", "space", "alt+f")
            xdotool("windowfocus", "--sync", run.find_window("^That's all$"), "key", "Return")
            wait_for(lambda: run.window_gone(WIZARD_TITLE), 15, "the wizard to close")
            run.close_with_alt_x()


class FileServer:
    """Stands in for the update server on the build's server root: serves
    `files` (path -> bytes, replaceable between runs) and records the paths
    asked for; the one at `slow_path`, if given, trickles out slowly until the
    server stops."""

    def __init__(self, files, slow_path=None):
        self.files = files
        self.slow_path = slow_path
        self.slow_bytes_sent = 0
        self.requests = []
        self.stopping = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requests.append(self.path)
                body = server.files.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    if self.path != server.slow_path:
                        self.wfile.write(body)
                        return
                    for at in range(0, len(body), 1000):
                        if server.stopping.wait(0.02):
                            return
                        self.wfile.write(body[at:at + 1000])
                        server.slow_bytes_sent += 1000
                except OSError:
                    pass  # the patcher hung up

        host, port = SERVER_ROOT[len("http://"):].split(":")
        self.httpd = http.server.ThreadingHTTPServer((host, int(port)), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def close(self):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


def case_play_during_download(executable, artifacts, tmp):
    work = os.path.join(tmp, "zp")
    os.makedirs(os.path.join(work, "maps"))
    os.makedirs(os.path.join(work, "mud"))
    with open(os.path.join(work, "current.cfg"), "wb") as f:
        f.write(b"1.0")
    with open(os.path.join(work, "maps", "big.bsp"), "wb") as f:
        f.write(b"the old map")
    client_ran = os.path.join(tmp, "client-ran")
    client = os.path.join(work, "mud", "devov.exe")
    with open(client, "w") as f:
        f.write("#!/bin/sh\npwd -P > '%s'\n" % client_ran)
    os.chmod(client, 0o755)

    big_url = SERVER_ROOT + "/f/big.bsp"
    big = b"n" * 2000000  # 40 s at the trickle's pace
    config = ("OK\nNews\n1.1 Big map\n-5\nFILES\n1.1 %s maps\\big.bsp\n-5 end end\n" % big_url).encode()
    manifest, signature = signed_release(config, {big_url: big})
    files = {"/zephyr/1/serverconfig.cfg": config, "/zephyr/1/status.html": b"<p>news</p>",
             "/zephyr/1/release.manifest": manifest, "/zephyr/1/release.manifest.minisig": signature,
             "/f/big.bsp": big}

    with server_state(running=False), FileServer(files, "/f/big.bsp") as server:
        with patcher(executable, work, os.path.join(tmp, "play.log")) as run:
            window = run.find_window()
            wait_for(lambda: server.slow_bytes_sent >= 20000, 30, "the download to get going")
            # "Play" sits at (184, 10), 46 x 30, in the frame's inside, below the 25-pixel menu bar.
            xdotool("mousemove", "--window", window, "207", "50", "click", "1")
            run.expect_exit("Play")
            check(server.slow_bytes_sent < len(big), "the download ran to its end")
        wait_for(lambda: os.path.exists(client_ran) and os.path.getsize(client_ran) > 0, 15, "the client to start")
    check(read(client_ran).decode().strip() == os.path.realpath(os.path.join(work, "mud")),
          "the client did not start in the mud folder")
    check(read(os.path.join(work, "maps", "big.bsp")) == b"the old map", "the old map was replaced")
    check(read(os.path.join(work, "current.cfg")) == b"1.0", "current.cfg changed")
    check(sorted(os.listdir(os.path.join(work, "maps"))) == ["big.bsp"],
          "files left beside the map: %s" % sorted(os.listdir(os.path.join(work, "maps"))))


CASES = {"update": case_update, "server-down": case_server_down, "wizard": case_wizard,
         "play-during-download": case_play_during_download}


def main(argv):
    if len(argv) != 4 or argv[1] not in CASES:
        sys.stderr.write(__doc__)
        return 2
    if not os.environ.get("DISPLAY"):
        print("FAILED: no display; run under scripts/test.sh or set DISPLAY")
        return 1
    artifacts = os.path.abspath(argv[3])
    os.makedirs(artifacts, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="zephyr-e2e-")
    try:
        CASES[argv[1]](os.path.abspath(argv[2]), artifacts, tmp)
    except (Failure, subprocess.TimeoutExpired) as error:
        print("FAILED: %s" % error)
        return 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
