#!/usr/bin/env python3
"""The real zephyr-update of a build that carries the demo release key, against
a real HTTP server on the demo address serving releases signed by the real
minisign program: a valid release updates, every tampered or unverifiable one
is refused with the game folder left as it was.

    signed_release_test.py <zephyr-update executable>
"""
import hashlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import e2e_test as e2e  # noqa: E402

from e2e_test import Failure, check  # noqa: E402

PORT = 8642
BASE = "http://127.0.0.1:%d" % PORT
NOT_VERIFIED = "*** The server config file could not be verified - sorry :/\n"
FAILED = "*** Some files could not be updated - please try again :/\n"
UPDATED = "Congratulations, your ZP has been updated!\n"
OLD = {"maps/a.bsp": b"OLD MAP\x00\x01", "readme.txt": b"old readme\r\n"}
NEW = {"maps/a.bsp": bytes(range(256)) * 64, "readme.txt": b"new readme\nline two\n"}
STORED_NEW = {"maps/a.bsp": NEW["maps/a.bsp"], "readme.txt": b"new readme\r\nline two\r\n"}
URLS = {"maps/a.bsp": BASE + "/f/2/a.bsp", "readme.txt": BASE + "/f/2/readme.txt"}
OLDER_URL = BASE + "/f/1/a.bsp"  # listed for version 1: not fetched by a version 1 client


def digest(data):
    return "%s %d" % (hashlib.sha256(data).hexdigest(), len(data))


def sign(manifest, key, tmp, comment="zephyr test release"):
    path = os.path.join(tmp, "release.manifest")
    with open(path, "wb") as f:
        f.write(manifest)
    subprocess.run(["minisign", "-S", "-s", key, "-m", path, "-t", comment], check=True,
                   capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
    return e2e.read(path + ".minisig")


class Release:
    """What the publisher puts on the server, before an attacker changes it."""

    def __init__(self, tmp, expires=None, cover_older=True):
        self.config = ("OK\n\n1 old\n2 new\n-5\nFILES\n"
                       "2 %s maps\\a.bsp\n2 %s readme.txt\n1 %s maps\\a.bsp\n-5 end end\n"
                       % (URLS["maps/a.bsp"], URLS["readme.txt"], OLDER_URL)).encode()
        self.files = {"/f/2/a.bsp": NEW["maps/a.bsp"], "/f/2/readme.txt": NEW["readme.txt"],
                      "/f/1/a.bsp": OLD["maps/a.bsp"]}
        manifest = "zephyr-manifest 1\nconfig %s\n" % digest(self.config)
        if expires is not None:
            manifest += "expires %d\n" % expires
        for path, data in self.files.items():
            if cover_older or path != "/f/1/a.bsp":
                manifest += "file %s %s\n" % (digest(data), BASE + path)
        self.manifest = manifest.encode()
        self.signature = sign(self.manifest, e2e.DEMO_SECRET_KEY, tmp)

    def routes(self):
        routes = {"/zephyr/1/serverconfig.cfg": self.config,
                  "/zephyr/1/status.html": b"<html><body>News</body></html>",
                  "/zephyr/1/release.manifest": self.manifest,
                  "/zephyr/1/release.manifest.minisig": self.signature}
        routes.update(self.files)
        return {k: v for k, v in routes.items() if v is not None}


def make_game(tmp):
    game = os.path.join(tmp, "game")
    for rel, data in OLD.items():
        path = os.path.join(game, "zp", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    with open(os.path.join(game, "zp", "current.cfg"), "wb") as f:
        f.write(b"1")
    return game


def run(executable, folder):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([executable], cwd=folder, env=env, capture_output=True, timeout=120)


def game_files(game):
    """Everything below the game folder except what any run fetches for itself."""
    run_files = {"serverconfig.cfg", "status.html", ".zephyr-lock", "release.manifest",
                 "release.manifest.minisig"}
    return {k: v for k, v in e2e.snapshot(game).items()
            if not (k.startswith("zp" + os.sep) and k[3:] in run_files)}


def refused_cases(tmp):
    other_key = os.path.join(tmp, "other.key")
    subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(tmp, "other.pub"), "-s", other_key],
                   check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=30)

    def tampered_config(r):
        r.config = r.config.replace(b"2 new", b"2 NEW")

    def tampered_manifest(r):
        r.manifest = r.manifest.replace(b"config ", b"config 0", 1)[:-1]

    def tampered_comment(r):
        r.signature = r.signature.replace(b"\ntrusted comment: ", b"\ntrusted comment: x", 1)

    def other_key_signs(r):
        r.signature = sign(r.manifest, other_key, tmp)

    def no_signature(r):
        r.signature = None

    def empty_signature(r):
        r.signature = b""

    return [
        ("tampered configuration", tampered_config, {}),
        ("tampered manifest", tampered_manifest, {}),
        ("tampered trusted comment", tampered_comment, {}),
        ("signed with another key", other_key_signs, {}),
        ("missing signature", no_signature, {}),
        ("empty signature", empty_signature, {}),
        ("expired manifest", lambda r: None, {"expires": 1000}),
        ("address missing from the manifest", lambda r: None, {"cover_older": False}),
    ]


def main(argv):
    if len(argv) != 2:
        print("usage: signed_release_test.py <zephyr-update>")
        return 2
    executable = argv[1]
    with tempfile.TemporaryDirectory() as tmp, e2e.server_state(running=False):
        server = e2e.FileServer({}).start()
        try:
            # Every refused release: nothing fetched, nothing changed.
            for name, attack, options in refused_cases(tmp):
                case_dir = tempfile.mkdtemp(dir=tmp)
                game = make_game(case_dir)
                before = e2e.snapshot(case_dir)
                release = Release(tmp, **options)
                attack(release)
                server.files = release.routes()
                server.requests = []
                result = run(executable, os.path.join(game, "zp"))
                log = result.stdout.decode(errors="replace")
                check(result.returncode == 1, "%s: exit %d, expected 1" % (name, result.returncode))
                check(log.endswith(NOT_VERIFIED), "%s: log does not end in the refusal:\n%s" % (name, log))
                check(not [p for p in server.requests if p.startswith("/f/")],
                      "%s: files were fetched: %s" % (name, server.requests))
                after = {k: v for k, v in e2e.snapshot(case_dir).items()}
                check(game_files(game) == {k[len("game" + os.sep):]: v for k, v in before.items()},
                      "%s: the game folder changed" % name)
                check(set(after) - set(before) <= {os.path.join("game", "zp", n) for n in
                                                   ("serverconfig.cfg", "status.html", ".zephyr-lock",
                                                    "release.manifest", "release.manifest.minisig")},
                      "%s: files outside the working folder: %s" % (name, sorted(set(after) - set(before))))
                print("refused as expected: %s" % name)

            # File cases: one byte changed, and a file larger than listed, fail alone.
            for name, served, line in (
                    ("tampered file", NEW["maps/a.bsp"][:-1] + b"\x00", "   Finished! ERROR=checksum\n"),
                    ("file larger than listed", NEW["maps/a.bsp"] + b"x" * (4 << 20), "   Finished! ERROR=63\n")):
                game = make_game(tempfile.mkdtemp(dir=tmp))
                release = Release(tmp)
                release.files["/f/2/a.bsp"] = served
                server.files = release.routes()
                result = run(executable, os.path.join(game, "zp"))
                log = result.stdout.decode(errors="replace")
                check(result.returncode == 1, "%s: exit %d, expected 1" % (name, result.returncode))
                check(line + "   Finished! GOOD\n" in log and log.endswith(FAILED), "%s: log:\n%s" % (name, log))
                zp = os.path.join(game, "zp")
                check(e2e.read(os.path.join(zp, "maps", "a.bsp")) == OLD["maps/a.bsp"], "%s: map replaced" % name)
                check(e2e.read(os.path.join(zp, "current.cfg")) == b"1", "%s: version recorded" % name)
                print("failed alone as expected: %s" % name)

            # A valid release updates; with the version reset, a rerun fetches no file.
            game = make_game(tempfile.mkdtemp(dir=tmp))
            zp = os.path.join(game, "zp")
            server.files = Release(tmp, expires=4102444800).routes()
            result = run(executable, zp)
            log = result.stdout.decode(errors="replace")
            check(result.returncode == 0 and log.endswith(UPDATED), "valid release: exit %d, log:\n%s"
                  % (result.returncode, log))
            for rel, data in STORED_NEW.items():
                check(e2e.read(os.path.join(zp, rel)) == data, "valid release: %s is not the new file" % rel)
            check(e2e.read(os.path.join(zp, "current.cfg")) == b"2", "valid release: version not recorded")
            with open(os.path.join(zp, "current.cfg"), "wb") as f:
                f.write(b"1")
            server.requests = []
            result = run(executable, zp)
            log = result.stdout.decode(errors="replace")
            check(result.returncode == 0 and log.count("   Finished! GOOD (unchanged)\n") == 2,
                  "rerun: exit %d, log:\n%s" % (result.returncode, log))
            check(not [p for p in server.requests if p.startswith("/f/")],
                  "rerun fetched files: %s" % server.requests)
            print("valid release updated; the rerun fetched nothing")
        finally:
            server.close()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
