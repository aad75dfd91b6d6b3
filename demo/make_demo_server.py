#!/usr/bin/env python3
"""Lays out the demo update server's document root for a build's server root.

    make_demo_server.py ROOT OUT [--publisher ZEPHYR_PUBLISH]

Copies demo/server to OUT (replacing what was there) with the file addresses
in serverconfig.cfg on ROOT (scheme://host:port) instead of the default
http://127.0.0.1:8642. For the default root the committed, signed release is
copied as it is. For another root the release is signed again with the demo
key when the publisher tool is given; without it the signature files are
left out, and only an unsigned build (-DZEPHYR_RELEASE_KEY=) accepts the demo.
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "server")
RELEASE = os.path.join("zephyr", "1")
DEFAULT_ROOT = "http://127.0.0.1:8642"
DEMO_KEY = os.path.join(HERE, "signing", "demo-only-secret.key")
SIGNATURE_FILES = ("release.manifest", "release.manifest.minisig")


def normal_root(root):
    return root.rstrip("/")


def config_for_root(config, root):
    """The demo's serverconfig.cfg text with its file addresses on `root`."""
    return config.replace(DEFAULT_ROOT + "/", normal_root(root) + "/")


def make(root, out, publisher=None):
    root = normal_root(root)
    # Laid out beside OUT and swapped in, so a server serving OUT never sees
    # a half-written demo.
    new = "%s.new-%d" % (out, os.getpid())
    shutil.rmtree(new, ignore_errors=True)
    shutil.copytree(SERVER, new)
    if root != DEFAULT_ROOT:
        adapt(new, root, publisher)
    old = "%s.old-%d" % (out, os.getpid())
    if os.path.exists(out):
        os.rename(out, old)
    os.rename(new, out)
    shutil.rmtree(old, ignore_errors=True)


def adapt(out, root, publisher):
    config_path = os.path.join(out, RELEASE, "serverconfig.cfg")
    with open(config_path, "rb") as f:
        config = f.read().decode("utf-8")
    with open(config_path, "wb") as f:
        f.write(config_for_root(config, root).encode("utf-8"))
    for name in SIGNATURE_FILES:
        path = os.path.join(out, RELEASE, name)
        if os.path.exists(path):
            os.remove(path)
    if publisher:
        subprocess.run([publisher, "manifest", "--sign", DEMO_KEY, "--comment", "Zephyr demo release 1.2",
                        os.path.join(out, RELEASE), root + "/", out],
                       check=True, stdout=subprocess.DEVNULL)
    else:
        sys.stderr.write("make_demo_server.py: no publisher given, so the demo for %s is unsigned\n" % root)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("out")
    parser.add_argument("--publisher")
    args = parser.parse_args(argv[1:])
    make(args.root, os.path.abspath(args.out), args.publisher)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
