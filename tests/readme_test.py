#!/usr/bin/env python3
"""Runs what the README shows, as a reader would.

    python3 readme_test.py text   SOURCE
    python3 readme_test.py coast  SOURCE BUILD
    python3 readme_test.py worked SOURCE BUILD
    python3 readme_test.py ortho  SOURCE BUILD OUT.tif

text: the quick start holds exactly the two commands `quickstart` knows,
each the name of a CMake workflow preset; every local link and image of the
README names a file that is there (and a heading that is there); the flow
picture renders with rsvg-convert and names every program.

coast and worked: the build is installed into a scratch prefix, whose bin
folder alone of the toolkit is on PATH, and the sh blocks of "Your own
coast in ten minutes" (or "The worked example", with /usr read as the
prefix) run in an empty folder; they must end with status 0 and make one
chart per planned sheet, each read by GDAL and placed within a pixel
(check_charts.py).  For "Your own coast" the folder holds ortho.tif, a
GeoTIFF of stand-in imagery over the README's box (the reader's own
orthophoto), the output the README shows must be what the commands print,
times aside, and a second `chartkit make` must fetch and make nothing.

ortho writes that GeoTIFF alone, for tests/debootstrap_test.sh.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_blocks  # noqa: E402

PROGRAMS = ["chartkit", "gridplan", "sheetfetch", "gridrun", "kapmake",
            "tplfill"]
failures = []


def fail(message):
    failures.append(message)


def read_readme(source):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        return f.read()


def check_text(source):
    readme = read_readme(source)
    blocks = readme_blocks.shell_blocks(readme, "Quick start")
    if blocks != ["./quickstart demo\n./quickstart test\n"]:
        fail("the quick start's commands are %r" % blocks)
    # quickstart hands its word to `cmake --workflow --preset WORD`.
    listed = subprocess.run(["cmake", "--workflow", "--list-presets"],
                            cwd=source, capture_output=True, text=True)
    presets = re.findall(r'^\s+"?(\w+)"?', listed.stdout, re.MULTILINE)
    for word in ("demo", "test"):
        if word not in presets:
            fail("no workflow preset '%s': %s" % (word, listed.stdout))

    anchors = {readme_blocks.anchor(h) for h in readme_blocks.headings(readme)}
    for target in re.findall(r"\]\(([^)\s]+)\)", readme):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, fragment = target.partition("#")
        if path:
            full = os.path.join(source, path)
            if not os.path.exists(full):
                fail("the README links to %s, which is not there" % path)
            elif fragment and path.endswith(".md"):
                with open(full, encoding="utf-8") as f:
                    theirs = {readme_blocks.anchor(h)
                              for h in readme_blocks.headings(f.read())}
                if fragment not in theirs:
                    fail("%s has no heading #%s" % (path, fragment))
        elif fragment not in anchors:
            fail("the README links to #%s, which no heading makes" % fragment)

    svg = os.path.join(source, "docs", "flow.svg")
    if "](docs/flow.svg)" not in readme:
        fail("the README does not show docs/flow.svg")
    with tempfile.TemporaryDirectory() as scratch:
        png = os.path.join(scratch, "flow.png")
        result = subprocess.run(["rsvg-convert", svg, "-o", png],
                                capture_output=True, text=True)
        if result.returncode != 0 or result.stderr:
            fail("rsvg-convert docs/flow.svg: %s" % result.stderr)
        else:
            from osgeo import gdal
            picture = gdal.Open(png)
            if (picture.RasterXSize, picture.RasterYSize) != (760, 600):
                fail("flow.svg renders at %dx%d" %
                     (picture.RasterXSize, picture.RasterYSize))
            # Not blank: the drawing leaves dark pixels (its text, arrows).
            stats = picture.GetRasterBand(1).ComputeRasterMinMax(False)
            if stats[0] > 100:
                fail("flow.svg renders without dark pixels: %r" % (stats,))
    with open(svg, encoding="utf-8") as f:
        words = set(re.findall(r"[\w.-]+", " ".join(
            re.findall(r"<text[^>]*>([^<]*)</text>", f.read()))))
    for name in PROGRAMS + ["skysheet.ini", "terrafetcher.txt"]:
        if name not in words:
            fail("flow.svg does not name %s" % name)


def install(build, prefix):
    result = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                            cwd=prefix.rsplit(os.sep, 1)[0],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("FAIL: cmake --install: " + result.stdout +
                         result.stderr)


def reader_env(prefix):
    """PATH with the installed programs first and no build folder on it."""
    env = dict(os.environ)
    env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env["PATH"]
    env.pop("SHEETIMAGE", None)
    env["LC_ALL"] = "C"
    return env


def run_blocks(blocks, folder, env):
    """Runs the blocks as one script, stopping at the first failing
    command; its standard output, or None when it failed."""
    script = "set -e\n" + "".join(blocks)
    result = subprocess.run(["sh", "-c", script], cwd=folder, env=env,
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail("the README's commands ended with status %d:\n%s%s\n%s" %
             (result.returncode, script, result.stdout, result.stderr))
        return None
    return result.stdout


def check_charts(source, project):
    tiles = os.path.join(project, "work", "terrafetcher.txt")
    with open(tiles) as f:
        names = sorted(line.split()[0][:-len(".jpg")] + ".kap" for line in f)
    charts = sorted(name for name in os.listdir(os.path.join(project, "charts"))
                    if not name.startswith("."))
    if charts != names:
        fail("%s: charts %s for the sheets %s" % (project, charts, names))
    result = subprocess.run(
        [sys.executable, os.path.join(source, "tests", "check_charts.py"),
         tiles, os.path.join(project, "charts"), "3000", "2000", "N"],
        capture_output=True, text=True)
    if result.returncode != 0:
        fail("%s: the charts are not right:\n%s" % (project, result.stdout))
    return names


def make_ortho(box, prefix, env, path):
    """A GeoTIFF in UTM of stand-in imagery over the sheets planned for
    BOX: the pictures that the installed make-imagery.sh draws."""
    from osgeo import gdal
    gdal.UseExceptions()
    with tempfile.TemporaryDirectory() as scratch:
        plan = os.path.join(scratch, "plan")
        for command in (["chartkit", "new", plan, "--box=" + box, "--type=us"],
                        ["sh", "-c", "cd %s/run && gridplan" % plan],
                        ["sh", os.path.join(prefix, "share", "chartkit",
                                            "examples", "make-imagery.sh"),
                         plan]):
            subprocess.run(command, env=env, check=True, capture_output=True)
        gdal.Translate(path, os.path.join(plan, "imagery", "mosaic.vrt"),
                       format="GTiff",
                       creationOptions=["COMPRESS=JPEG", "TILED=YES"])


def normalised(text):
    """TEXT with times (1.4 s) made alike."""
    return re.sub(r"\d+(\.\d+)? s\b", "T s", text)


COAST = "Your own coast in ten minutes"


def coast_commands(readme):
    """The section's sh blocks, its box and its project folder."""
    blocks = readme_blocks.shell_blocks(readme, COAST)
    commands = "".join(blocks)
    box = re.search(r"--box=(\S+)", commands)
    folder = re.search(r"chartkit new (\S+)", commands)
    if not box or not folder or "--source=ortho.tif" not in commands:
        raise SystemExit("FAIL: '%s' shows no chartkit new with --box and "
                         "--source=ortho.tif: %r" % (COAST, commands))
    return blocks, box.group(1), folder.group(1)


def write_ortho(source, build, path):
    _, box, _ = coast_commands(read_readme(source))
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        install(build, prefix)
        make_ortho(box, prefix, reader_env(prefix), path)


def check_coast(source, build):
    readme = read_readme(source)
    blocks, box, project = coast_commands(readme)
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        install(build, prefix)
        env = reader_env(prefix)
        reader = os.path.join(scratch, "reader")
        os.mkdir(reader)
        make_ortho(box, prefix, env, os.path.join(reader, "ortho.tif"))
        out = run_blocks(blocks, reader, env)
        if out is None:
            return
        names = check_charts(source, os.path.join(reader, project))
        # What the README says the commands print.
        shown = [body for language, body in
                 readme_blocks.sections(readme)[COAST]
                 if language == "text"]
        printed = set(normalised(out).splitlines())
        for body in shown[:2]:
            for line in body.splitlines():
                if normalised(line) not in printed:
                    fail("the README shows '%s'; the commands printed:\n%s" %
                         (line, out))
        if shown[2].split() != names:
            fail("the README lists the charts %s; they are %s" %
                 (shown[2].split(), names))
        # Run again, nothing changed: every step keeps what it made.
        again = run_blocks(["chartkit make %s\n" % project], reader, env)
        n = len(names)
        for line in ("Fetched 0, kept %d, failed 0 of %d sheets" % (n, n),
                     "0 made, %d up to date, 0 failed (%d sheets)" % (n, n)):
            if again is not None and line not in again:
                fail("a second chartkit make printed no '%s':\n%s" %
                     (line, again))


def check_worked(source, build):
    readme = read_readme(source)
    blocks = readme_blocks.shell_blocks(readme, "The worked example")
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        install(build, prefix)
        blocks = [b.replace("/usr/", prefix + "/") for b in blocks]
        reader = os.path.join(scratch, "reader")
        os.mkdir(reader)
        if run_blocks(blocks, reader, reader_env(prefix)) is None:
            return
        names = check_charts(source, os.path.join(reader, "presque-isle"))
        if len(names) != 30:
            fail("the worked example planned %d sheets, not 30" % len(names))


def main():
    what, source = sys.argv[1], sys.argv[2]
    if what == "text":
        check_text(source)
    elif what == "coast":
        check_coast(source, sys.argv[3])
    elif what == "worked":
        check_worked(source, sys.argv[3])
    elif what == "ortho":
        write_ortho(source, sys.argv[3], sys.argv[4])
    else:
        raise SystemExit("usage: readme_test.py text|coast|worked|ortho SOURCE [BUILD [OUT]]")
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
