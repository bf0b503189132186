"""The one command line of every built program, as a user types it: each
form of an option, "--", an unknown option, a missing value, --help,
--version, the exit statuses and the one wording of a usage error.

    python3 command_line_programs_test.py CHARTKIT GRIDPLAN TPLFILL KAPMAKE
                                          SHEETFETCH GRIDRUN

Each program runs in run/ below a settings file that holds only
Hemisphere=S, so a command line that is read well goes on to the work and
fails there with exit status 1 and "PROGRAM: error: ..." (or, for kapmake
--setting, prints the setting), while a wrong one ends with status 2
before anything is read or written.
"""

import os
import re
import subprocess
import sys
import tempfile

FAILURES = []


def fail(message):
    FAILURES.append(message)
    print("FAIL: " + message, file=sys.stderr)


def usage(program, what):
    return ("%s: usage error: %s\nTry '%s --help' for more information.\n" %
            (program, what, program))


# (program, arguments, status, standard output, standard error): an
# expected text is matched whole, or, given as ("prefix", TEXT), as the
# start.
def cases():
    table = []
    for p in ["chartkit", "gridplan", "tplfill", "kapmake", "sheetfetch",
              "gridrun"]:
        table += [
            (p, ["--help"], 0, ("prefix", "usage: " + p), ""),
            (p, ["-h"], 0, ("prefix", "usage: " + p), ""),
            (p, ["--version"], 0, ("prefix", p + " (chartkit) "), ""),
        ]
        if p != "chartkit":
            table += [
                (p, ["--bogus"], 2, "", usage(p, "unknown option '--bogus'")),
                (p, ["--bogus=1"], 2, "",
                 usage(p, "unknown option '--bogus'")),
                (p, ["-Z"], 2, "", usage(p, "unknown option '-Z'")),
                (p, ["--help=x"], 2, "",
                 usage(p, "option '--help' takes no value")),
            ]
    jobs = "option '--jobs' takes a whole number from 1 to 256, not '0'"
    table += [
        ("chartkit", ["make", "--help"], 0, ("prefix", "usage: chartkit"),
         ""),
        ("chartkit", ["new", "x", "-h"], 0, ("prefix", "usage: chartkit"),
         ""),
        ("chartkit", ["make", "--bogus"], 2, "",
         usage("chartkit", "unknown option '--bogus'")),
        ("chartkit", ["make", "-j"], 2, "",
         usage("chartkit", "option '-j' needs a value")),
        ("chartkit", ["make", "--jobs", "0"], 2, "", usage("chartkit", jobs)),
        ("chartkit", ["make", "-q", "-v"], 2, "",
         usage("chartkit",
               "options '--quiet' and '--verbose' exclude each other")),
        ("chartkit", ["new", "x", "--box"], 2, "",
         usage("chartkit", "option '--box' needs a value")),
        ("gridplan", ["--preview=1"], 2, "",
         usage("gridplan", "option '--preview' takes no value")),
        # After "--" an option is an argument, which gridplan takes none of.
        ("gridplan", ["--", "--preview"], 2, "",
         usage("gridplan", "unexpected argument '--preview'")),
        ("gridplan", ["--preview"], 1, "", ("prefix", "gridplan: error: ")),
        ("tplfill", ["--", "-h"], 2, "",
         usage("tplfill", "unexpected argument '-h'")),
        ("tplfill", [], 1, "", ("prefix", "tplfill: error: ")),
        # An option's value as the next argument or after '='.
        ("kapmake", ["--setting", "Hemisphere"], 0, "S\n", ""),
        ("kapmake", ["--setting=Hemisphere"], 0, "S\n", ""),
        # Several keys in one call, one line each, empty for an unset key.
        ("kapmake", ["--setting=PlaceName,Hemisphere,ChartEdition"], 0,
         "\nS\n\n", ""),
        ("kapmake", ["--setting=Hemisphere,Zone"], 2, "",
         ("prefix", "kapmake: usage error: option '--setting': 'Zone' is no "
          "setting")),
        ("kapmake", ["--setting=Hemisphere,"], 2, "",
         ("prefix", "kapmake: usage error: option '--setting': '' is no "
          "setting")),
        ("kapmake", ["--sheet"], 2, "",
         usage("kapmake", "option '--sheet' needs a value")),
        ("kapmake", ["--hemisphere", "S", "--setting", "Hemisphere"], 2, "",
         usage("kapmake", "option '--setting' takes no other argument")),
        ("kapmake", ["--config", "GDAL_CACHEMAX"], 2, "",
         usage("kapmake", "option '--config' needs a key and a value")),
        ("kapmake", ["--config", "GDAL_CACHEMAX", "64", "--debug", "--corners",
                     "--sheet", "usq573046640.jpg = 17 573000 4664499 "
                     "573749 4664000 x", "--"], 1, "",
         ("prefix", "kapmake: error: tile-list line ")),
    ]
    for p in ["sheetfetch", "gridrun"]:
        table += [
            (p, ["-j"], 2, "", usage(p, "option '-j' needs a value")),
            (p, ["--jobs"], 2, "", usage(p, "option '--jobs' needs a value")),
            (p, ["-j", "0"], 2, "", usage(p, jobs)),
            (p, ["--jobs", "0"], 2, "", usage(p, jobs)),
            (p, ["-j0"], 2, "", usage(p, jobs)),
            (p, ["--jobs=0"], 2, "", usage(p, jobs)),
            (p, ["--jobs=1", "-j", "2"], 2, "",
             usage(p, "option '--jobs' given twice")),
            (p, ["-qv"], 2, "",
             usage(p, "options '--quiet' and '--verbose' exclude each other")),
            # Read well: the work starts, and stops at the settings.
            (p, ["-j", "2", "--quiet", "--force"], 1, "",
             ("prefix", p + ": error: ../skysheet.ini: ")),
            (p, ["--", "--bogus"], 1, "",
             ("prefix", p + ": error: ../skysheet.ini: ")),
        ]
    table += [
        ("sheetfetch", ["--config", "GDAL_CACHEMAX", "64", "--debug", "-v",
                        "--source", "a.tif"], 1, "",
         ("prefix", "sheetfetch: error: ../skysheet.ini: ")),
        ("sheetfetch", ["--source"], 2, "",
         usage("sheetfetch", "option '--source' needs a value")),
        # gridrun reads no raster: GDAL's options are not its own.
        ("gridrun", ["--config", "GDAL_CACHEMAX", "64"], 2, "",
         usage("gridrun", "unknown option '--config'")),
        ("gridrun", ["--debug"], 2, "",
         usage("gridrun", "unknown option '--debug'")),
    ]
    return table


def matches(got, expected):
    if isinstance(expected, tuple):
        return got.startswith(expected[1])
    return got == expected


def main():
    programs = dict(zip(["chartkit", "gridplan", "tplfill", "kapmake",
                         "sheetfetch", "gridrun"], sys.argv[1:7]))
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "skysheet.ini"), "w") as settings:
            settings.write("Hemisphere=S\n")
        run = os.path.join(root, "run")
        os.mkdir(run)
        for program, args, status, out, err in cases():
            done = subprocess.run([programs[program]] + args, cwd=run,
                                  capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, LC_ALL="C"))
            label = "%s %s" % (program, args)
            if done.returncode != status or not matches(done.stdout, out) \
                    or not matches(done.stderr, err):
                fail("%s: status %d, out %r, err %r" % (
                    label, done.returncode, done.stdout, done.stderr))
            if program != "chartkit" and args == ["--version"] and \
                    not re.fullmatch(r"\S+ \(chartkit\) \d+\.\d+\.\d+\n",
                                     done.stdout):
                fail("%s: %r" % (label, done.stdout))
        left = sorted(os.listdir(root)) + sorted(os.listdir(run))
        if left != ["run", "skysheet.ini"]:
            fail("files written: %s" % left)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
