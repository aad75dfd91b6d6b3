#!/usr/bin/env python3
"""Two real patcher windows started together in one game folder, again and
again, one of them killed at a random moment in some rounds.

    two_patchers_test.py <patcher executable> <server root> [rounds]

Each round starts from the old game files and current.cfg "1". Afterwards
every game file is the old or the new version byte for byte, and current.cfg
names version 2 only when every file is new. When neither copy is killed, one
of them updates and the other says that another update is running. A last run
alone completes the update and leaves no part file behind.

The patcher fetches from the server root it was built for, so this script
serves the update on that root's port (taking the demo server's turn, as the
end-to-end tests do). It needs a display in $DISPLAY.
"""
import http.server
import os
import random
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from e2e_test import Failure, check, server_state, signed_release, wait_for  # noqa: E402

FILE_BYTES = 320 * 1024
CHUNK_BYTES = 8 * 1024
CHUNK_PAUSE = 0.02  # about 0.8 s a file, so two copies started together overlap even on a busy machine
GAME_FILES = ["maps/a.bsp", "b.wad", "models/c.mdl", "maps/d.bsp"]  # binary: stored as served
BUSY = "*** Another update is running in this folder - please try again :/"
UPDATED = "Congratulations, your ZP has been updated!"
LAST_LINES = (UPDATED, BUSY, "*** Some files could not be updated - please try again :/",
              "*** There was an error getting the config file - sorry :/")
PART_PREFIX = ".zephyr-part-"
LOCK_FILE = ".zephyr-lock"


def content(seed, size):
    return random.Random(seed).randbytes(size)


OLD = {name: content("old " + name, FILE_BYTES // 3) for name in GAME_FILES}
NEW = {name: content("new " + name, FILE_BYTES) for name in GAME_FILES}


class Handler(http.server.BaseHTTPRequestHandler):
    routes = {}

    def do_GET(self):
        body = self.routes.get(self.path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            slow = self.path.startswith("/f/")
            for start in range(0, len(body), CHUNK_BYTES):
                self.wfile.write(body[start:start + CHUNK_BYTES])
                self.wfile.flush()
                if slow:
                    time.sleep(CHUNK_PAUSE)
        except (BrokenPipeError, ConnectionResetError):
            pass  # a killed patcher

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(root):
    url = urllib.parse.urlsplit(root)
    base = "%s://%s" % (url.scheme, url.netloc)
    lines = ["OK", "", "1 old", "2 new", "-5", "FILES"]
    for name in GAME_FILES:
        lines.append("2 %s/f/%s %s" % (base, name.replace("/", "_"), name.replace("/", "\\")))
        Handler.routes["/f/" + name.replace("/", "_")] = NEW[name]
    lines.append("-5 end end")
    config = ("\n".join(lines) + "\n").encode()
    Handler.routes["/zephyr/1/serverconfig.cfg"] = config
    # Signed with the demo key, which a default build trusts; an unsigned build ignores it.
    files = {"%s/f/%s" % (base, name.replace("/", "_")): NEW[name] for name in GAME_FILES}
    manifest, signature = signed_release(config, files)
    Handler.routes["/zephyr/1/release.manifest"] = manifest
    Handler.routes["/zephyr/1/release.manifest.minisig"] = signature
    Handler.routes["/zephyr/1/status.html"] = b"<html><body>News</body></html>"
    server = Server((url.hostname, url.port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def reset(folder):
    """The old installation; part files that earlier rounds left stay."""
    for name in GAME_FILES:
        write(os.path.join(folder, name), OLD[name])
    write(os.path.join(folder, "current.cfg"), b"1")


def files_below(folder):
    found = []
    for base, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(base, n), folder) for n in names]
    return sorted(found)


class Patcher:
    def __init__(self, executable, folder, name, tmp):
        self.log_path = os.path.join(tmp, name + ".log")
        self.err_path = os.path.join(tmp, name + ".err")
        with open(self.log_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen([executable], cwd=folder, stdout=out, stderr=err,
                                            env=dict(os.environ, NO_AT_BRIDGE="1"))

    def log(self):
        with open(self.log_path, "r", errors="replace") as f:
            return f.read()

    def finished(self):
        return any(line in self.log() for line in LAST_LINES)

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=30)


def check_folder(folder, round_name, killed):
    cfg = read(os.path.join(folder, "current.cfg"))
    check(cfg in (b"1", b"2"), "%s: current.cfg holds %r" % (round_name, cfg))
    for name in GAME_FILES:
        data = read(os.path.join(folder, name))
        check(data in (OLD[name], NEW[name]),
              "%s: %s is neither the old nor the new file (%d bytes, %d of them zero)"
              % (round_name, name, len(data), data.count(0)))
        if cfg == b"2":
            check(data == NEW[name], "%s: current.cfg names 2 but %s is old" % (round_name, name))
    expected = set(GAME_FILES) | {"current.cfg", "serverconfig.cfg", "status.html", LOCK_FILE,
                                  "release.manifest", "release.manifest.minisig"}
    for rel in files_below(folder):
        is_part = os.path.basename(rel).startswith(PART_PREFIX)
        check(rel in expected or (killed and is_part), "%s: unexpected file %s" % (round_name, rel))


def run_round(executable, folder, tmp, number, rng):
    reset(folder)
    kill_one = number % 2 == 1
    name = "round %d (%s)" % (number, "one killed" if kill_one else "no kill")
    copies = [Patcher(executable, folder, "r%d-%s" % (number, c), tmp) for c in "ab"]
    try:
        victim = None
        if kill_one and number % 4 == 1:
            # Either copy, at any moment from its start.
            victim = rng.choice(copies)
            time.sleep(rng.uniform(0.2, 4.0))
            victim.kill()
        elif kill_one:
            # The copy that updates, somewhere in its download.
            wait_for(lambda: any(BUSY in c.log() for c in copies), 60, name + ": the 'another update' notice")
            victim = next(c for c in copies if BUSY not in c.log())
            time.sleep(rng.uniform(0.0, 3.0))
            victim.kill()
        survivors = [c for c in copies if c is not victim]
        wait_for(lambda: all(c.finished() or c.process.poll() is not None for c in survivors), 90,
                 name + ": the end of the runs")
        for c in survivors:
            check(c.finished(), "%s: a patcher ended early (exit %s); log:\n%s\nstderr:\n%s"
                  % (name, c.process.returncode, c.log(), read(c.err_path).decode(errors="replace")))
    finally:
        for c in copies:
            c.kill()
    logs = [c.log() for c in copies]
    check_folder(folder, name, kill_one)
    if not kill_one:
        check(sum(BUSY in log for log in logs) == 1 and sum(UPDATED in log for log in logs) == 1,
              "%s: expected one update and one 'another update' notice; logs:\n%s" % (name, "\n---\n".join(logs)))
        check(read(os.path.join(folder, "current.cfg")) == b"2", "%s: current.cfg not recorded" % name)
    print("%s: %s" % (name, " | ".join(next((line for line in LAST_LINES if line in log), "killed") for log in logs)))


def main(argv):
    if len(argv) < 3:
        print("usage: two_patchers_test.py <patcher executable> <server root> [rounds]", file=sys.stderr)
        return 2
    executable, root = argv[1], argv[2]
    rounds = int(argv[3]) if len(argv) > 3 else 8
    seed = int(os.environ.get("ZEPHYR_TEST_SEED", time.time()))
    print("seed %d (set ZEPHYR_TEST_SEED to repeat)" % seed)
    rng = random.Random(seed)
    try:
        with tempfile.TemporaryDirectory(prefix="zephyr-two-") as tmp, server_state(running=False):
            server = serve(root)
            try:
                folder = os.path.realpath(os.path.join(tmp, "zp"))
                os.makedirs(folder)
                for number in range(rounds):
                    run_round(executable, folder, tmp, number, rng)
                # Alone, a run completes whatever the rounds left behind.
                reset(folder)
                last = Patcher(executable, folder, "last", tmp)
                try:
                    wait_for(last.finished, 90, "the last run")
                finally:
                    last.kill()
                check(UPDATED in last.log(), "the last run did not update:\n" + last.log())
                check_folder(folder, "last run", killed=False)
                check(read(os.path.join(folder, "current.cfg")) == b"2", "the last run recorded no version")
            finally:
                server.shutdown()
    except Failure as error:
        print("FAILED: %s" % error)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
