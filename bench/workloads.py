#!/usr/bin/env python3
"""Workloads of bench/download.sh: makes the served files and the two clients'
inputs, and checks what a client stored.

    workloads.py make <data folder> <server root> <minisign secret key>
                                                    every workload, once (kept when present)
    workloads.py names                              the workload names, one a line
    workloads.py check <www folder> <stored folder> exit 0 when every file arrived whole
    workloads.py time <folder> <log> <command...>   runs the command in the folder, output
                                                    to the log; prints "<wall s> <cpu s>"

A workload folder <data>/<name>/www is a document root: files/ holds the
payload, zephyr/1/ the update server's files listing every payload file as
version 2 (stored below data\\ in the add-on folder), with release.manifest and
its minisign signature for a signed build, and <data>/<name>/curl.cfg is one
curl config with every address and its output below data/.
"""
import filecmp
import hashlib
import os
import resource
import subprocess
import sys
import time

KIB = 1024
MIB = 1024 * KIB
GIB = 1024 * MIB

# name -> [(count, size in bytes)]
WORKLOADS = {
    "2000x32KiB+256MiB": [(2000, 32 * KIB), (1, 256 * MIB)],
    "20000x4KiB": [(20000, 4 * KIB)],
    "1x1GiB": [(1, GIB)],
}


def payload_names(groups):
    names = []
    for group, (count, size) in enumerate(groups):
        for i in range(count):
            names.append(("g%d-%05d.bin" % (group, i), size))
    return names


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 8 * MIB)
            f.write(os.urandom(n))
            left -= n


def digest_line(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(8 * MIB), b""):
            h.update(block)
    return "%s %d" % (h.hexdigest(), os.path.getsize(path))


def sign_release(config, files, server_root, secret_key):
    """release.manifest over the configuration and every payload file, signed."""
    manifest = "zephyr-manifest 1\nconfig %s\n" % digest_line(os.path.join(config, "serverconfig.cfg"))
    manifest += "".join("file %s %s/files/%s\n" % (digest_line(os.path.join(files, n)), server_root, n)
                        for n in sorted(os.listdir(files)))
    path = os.path.join(config, "release.manifest")
    with open(path, "w") as f:
        f.write(manifest)
    subprocess.run(["minisign", "-S", "-s", secret_key, "-m", path, "-t", "benchmark release"],
                   check=True, capture_output=True, stdin=subprocess.DEVNULL)


def make(data, server_root, secret_key):
    for name, groups in WORKLOADS.items():
        folder = os.path.join(data, name)
        done = os.path.join(folder, ".complete")
        if os.path.exists(done):
            continue
        files = os.path.join(folder, "www", "files")
        config = os.path.join(folder, "www", "zephyr", "1")
        os.makedirs(files, exist_ok=True)
        os.makedirs(config, exist_ok=True)
        names = payload_names(groups)
        lines = ["OK", "benchmark " + name, "2 benchmark release", "-5", "FILES"]
        curl = []
        for file_name, size in names:
            write_random(os.path.join(files, file_name), size)
            url = "%s/files/%s" % (server_root, file_name)
            lines.append("2 %s data\\%s" % (url, file_name))
            curl.append('url = "%s"\noutput = "data/%s"\n' % (url, file_name))
        lines.append("-5 end end")
        with open(os.path.join(config, "serverconfig.cfg"), "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(os.path.join(config, "status.html"), "w") as f:
            f.write("<html><body>benchmark</body></html>\n")
        with open(os.path.join(folder, "curl.cfg"), "w") as f:
            f.write("".join(curl))
        sign_release(config, files, server_root, secret_key)
        # The web server's worker may run as another user: everything readable.
        for base, dirs, file_list in os.walk(folder):
            os.chmod(base, 0o755)
            for n in file_list:
                os.chmod(os.path.join(base, n), 0o644)
        open(done, "w").close()


def check(www, stored):
    expected = sorted(os.listdir(os.path.join(www, "files")))
    got_folder = os.path.join(stored, "data")
    got = sorted(os.listdir(got_folder)) if os.path.isdir(got_folder) else []
    if got != expected:
        print("check: %d files stored, %d served" % (len(got), len(expected)), file=sys.stderr)
        return 1
    match, mismatch, errors = filecmp.cmpfiles(os.path.join(www, "files"), got_folder, expected,
                                               shallow=False)
    if mismatch or errors:
        print("check: differs from the served file: %s" % (mismatch + errors)[:5], file=sys.stderr)
        return 1
    return 0


def timed(folder, log_path, command):
    """Wall-clock and processor time (user + system) of one run of command."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(log_path, "wb") as log:
        start = time.monotonic()
        code = subprocess.run(command, cwd=folder, stdout=log, stderr=subprocess.STDOUT).returncode
        wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    print("%.3f %.3f" % (wall, cpu))
    return code


def main(argv):
    if len(argv) == 5 and argv[1] == "make":
        make(argv[2], argv[3], argv[4])
        return 0
    if len(argv) == 2 and argv[1] == "names":
        print("\n".join(WORKLOADS))
        return 0
    if len(argv) == 4 and argv[1] == "check":
        return check(argv[2], argv[3])
    if len(argv) >= 5 and argv[1] == "time":
        return timed(argv[2], argv[3], argv[4:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
