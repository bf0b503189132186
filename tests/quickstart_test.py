#!/usr/bin/env python3
"""Checks the quick start's package list against the README, and the set-up
path that cannot install.

    python3 quickstart_test.py SOURCE

Every package of packages.txt in the demo or test group must be named in one
row of the README's package table, with "yes" under exactly the commands
whose group lists it; the table may name no package that the list lacks.
Then quickstart runs as an unprivileged user without sudo against a copy of
the list that holds a package that is surely absent: it must print the one
apt-get line to run and exit 1 without starting a build.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

source = sys.argv[1]
failures = []

packages = {}
with open(os.path.join(source, "packages.txt")) as f:
    for line in f:
        words = line.split("#", 1)[0].split()
        if words:
            packages[words[0]] = set(words[1:])

# The rows of the table that follows the "| package | why |" head.
table = {}
in_table = False
with open(os.path.join(source, "README.md")) as f:
    for line in f:
        if line.startswith("| package | why |"):
            in_table = True
        elif not line.startswith("|"):
            in_table = False
        if not in_table or not line.startswith("| `"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        for name in re.findall(r"`([^`]+)`", cells[0]):
            table[name] = (cells[2] == "yes", cells[3] == "yes")

for name, groups in packages.items():
    want = ("demo" in groups, "test" in groups)
    if not any(want):
        continue
    if name not in table:
        failures.append(f"{name} of packages.txt is not in the README's table")
    elif table[name] != want:
        failures.append(f"{name}: README says (demo, test) = {table[name]}, "
                        f"packages.txt says {want}")
for name in table:
    if name not in packages:
        failures.append(f"the README's table names {name}, packages.txt does not")

# A group that packages.txt does not hold (a typo of "test") is a usage
# error, before anything is installed.
result = subprocess.run(["sh", os.path.join(source, "quickstart"), "install",
                         "tests"], capture_output=True, text=True)
if result.returncode != 2 or "no group 'tests'" not in result.stderr:
    failures.append("quickstart install tests: exit "
                    f"{result.returncode}, {result.stderr!r}")

# The path without root and without sudo, on a scratch copy whose list
# holds one package that no machine has.
if os.geteuid() == 0 and shutil.which("sudo") is None:
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(os.path.join(source, "quickstart"), scratch)
        with open(os.path.join(scratch, "packages.txt"), "w") as f:
            f.write("cmake demo test\nchartkit-no-such-package test\n")
        os.chmod(scratch, 0o755)
        result = subprocess.run(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
             "sh", os.path.join(scratch, "quickstart"), "test"],
            capture_output=True, text=True, cwd="/")
        want_line = ("  apt-get install -y --no-install-recommends "
                     "chartkit-no-such-package")
        if result.returncode != 1:
            failures.append(f"without root or sudo: exit {result.returncode}")
        if want_line not in result.stderr.splitlines():
            failures.append("without root or sudo, stderr lacks the apt-get "
                            f"line: {result.stderr!r}")
        if os.path.exists(os.path.join(scratch, "build")):
            failures.append("without root or sudo, a build was started")
else:
    print("skipping the no-root path: needs root to drop to an unprivileged "
          "user, and no sudo")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
