#!/bin/sh
# Makes the finished chart of one sheet from its fetched image:
#
#   ./bin/mkchart.sh NAME CPATH KPATH [CLEAN [DEBUG [IPATH]]]
#   ./bin/mkchart.sh --template CPATH
#
# as the batch script that gridplan writes (or gridrun) calls it, from the
# run folder.
# NAME is the sheet's name, CPATH the folder that holds the tile list
# terrafetcher.txt and the image NAME.jpg, KPATH the folder for NAME.kap.
# CLEAN=1 removes the sheet's chart folder CPATH/NAME once the chart is
# made (the image stays); DEBUG=1 prints each step before it runs.  IPATH,
# where the image fetcher lives, is not needed: the image is fetched already.
# The batch script passes an empty setting as no argument at all, which
# shifts the later ones, so CLEAN and DEBUG are best always set to 0 or 1.
#
# In the chart folder the script writes gridplan.ini (the chart type, the
# name's first two letters), tplfill.inf (the sheet's corners, from
# kapmake --corners, for the hemisphere that kapmake --setting=Hemisphere
# reads from ../skysheet.ini, which must exist) and tplfill.hdr
# (CPATH/tplfill.hdr when the project has one, otherwise the template beside
# this script, or beside the script a link to it points at, otherwise the
# installed toolkit's template, whose path the install step writes into the
# script), then runs tplfill there, and kapmake to turn image and header into
# the chart.  tplfill and kapmake are found on PATH; kapmake uses as many
# threads as GDAL_NUM_THREADS says (all processors when it is unset), which
# gridrun sets when it runs several sheets at once.  With --template, the
# script only prints the path of the template it would use for the sheets of
# CPATH.
#
# Exit status 0 when the chart is made.  Any failure stops the sheet with
# one line "mkchart.sh: error: NAME: STEP: WHAT" on standard error and
# status 1, leaving the chart folder for a look; wrong arguments give
# status 2.  The batch script goes on with the next sheet either way.
set -u
# A relative folder must not be looked up elsewhere by cd.
unset CDPATH
# Past the file size limit (ulimit -f) a write then fails with EFBIG and a
# message, here and in every program the script runs, instead of the
# signal ending the writer on the spot with no word of why.
trap '' XFSZ

program=mkchart.sh

# The installed toolkit's header template; the install step writes its
# path here, so that a copy of the installed script still finds it.
installed_template=

# A wrong command line, worded as the toolkit's programs word it.
usage() {
  printf '%s\n' "$program: usage error: $1" \
    "Try 'mkchart.sh --help' for more information." >&2
  exit 2
}

# The folder of the script itself, where a template may lie beside it: a
# symbolic link, such as run/bin/mkchart.sh pointing at the installed
# script, is followed.
script=$0
while [ -L "$script" ]; do
  target=$(readlink "$script") || break
  case $target in
    /*) script=$target ;;
    *) script=$(dirname "$script")/$target ;;
  esac
done
script_folder=$(dirname "$script")

# find_template CPATH: sets template to the header template for the sheets
# of CPATH, or to nothing when there is none, and looked to the places
# tried, in order.
find_template() {
  looked=
  for template in "$1/tplfill.hdr" "$script_folder/tplfill.hdr" \
      ${installed_template:+"$installed_template"}; do
    looked="${looked:+$looked, }$template"
    [ -f "$template" ] && return 0
  done
  template=
}

case ${1-} in
  -h | --help)
    cat <<'HELP'
usage: mkchart.sh NAME CPATH KPATH [CLEAN [DEBUG [IPATH]]]
       mkchart.sh --template CPATH
       mkchart.sh --help

Makes the chart KPATH/NAME.kap of the sheet NAME from its image
CPATH/NAME.jpg and the tile list CPATH/terrafetcher.txt, in the chart
folder CPATH/NAME, with kapmake and tplfill (found on PATH).  Run it in
the run folder, below ../skysheet.ini, as the batch script ../runall.sh
and gridrun do.  CLEAN=1 removes the chart folder once the chart is made;
DEBUG=1 prints each step.  IPATH is not used.

--template CPATH prints the header template the sheets of CPATH get.

Exit status: 0 when the chart is made, 1 when a step failed (one line
"mkchart.sh: error: NAME: STEP: WHAT" on standard error), 2 for wrong
arguments.
HELP
    exit 0
    ;;
esac

if [ "$#" -eq 2 ] && [ "$1" = --template ]; then
  case $2 in -*) set -- "$1" "./$2" ;; esac
  find_template "$2"
  if [ -z "$template" ]; then
    printf '%s: error: template: no header template: looked for %s\n' \
      "$program" "$looked" >&2
    exit 1
  fi
  printf '%s\n' "$template"
  exit 0
fi

if [ "$#" -lt 3 ] || [ "$#" -gt 6 ]; then
  usage "expected 3 to 6 arguments, got $#"
fi
name=$1 cpath=$2 kpath=$3 clean=${4:-0} debug=${5:-0}

# The name becomes part of paths, and CLEAN removes CPATH/NAME: it must name
# a folder inside CPATH and not read as an option.
case $name in
  '' | . | .. | -* | */*) usage "'$name' is not a plain sheet name" ;;
esac
[ -n "$cpath" ] || usage "CPATH is empty"
[ -n "$kpath" ] || usage "KPATH is empty"
# A folder named like an option would be read as one by the tools.
case $cpath in -*) cpath=./$cpath ;; esac
case $kpath in -*) kpath=./$kpath ;; esac

fail() {
  printf '%s: error: %s: %s: %s\n' "$program" "$name" "$1" "$2" >&2
  exit 1
}

note() {
  if [ "$debug" = 1 ]; then
    printf '%s: %s: %s\n' "$program" "$name" "$1"
  fi
}

# run STEP FOLDER COMMAND...: runs COMMAND in FOLDER (in a subshell, so
# the script stays where it is), passes on anything it printed to standard
# error, and stops the sheet when it fails, its output folded into the one
# error line.
run() {
  step=$1 folder=$2
  shift 2
  if [ "$debug" = 1 ]; then
    # The command as it could be typed: words with spaces quoted.
    shown=
    for word in "$@"; do
      case $word in
        '' | *[[:space:]]*) shown="$shown '$word'" ;;
        *) shown="$shown $word" ;;
      esac
    done
    [ "$folder" = . ] || shown="$shown (in $folder)"
    note "$step:$shown"
  fi
  if output=$(cd "$folder" && "$@" 2>&1); then
    if [ -n "$output" ]; then
      printf '%s\n' "$output" >&2
    fi
  else
    status=$?
    output=$(printf '%s' "$output" | tr '\n' ' ')
    fail "$step" "exit status $status${output:+: $output}"
  fi
}

image=$cpath/$name.jpg
list=$cpath/terrafetcher.txt
chart=$cpath/$name
chart_file=$kpath/$name.kap

note "image: $image"
[ -f "$image" ] || fail image "$image is missing"
[ -r "$image" ] || fail image "$image cannot be read"

# The sheet's tile list line, matched on its first token as text.
note "tile list: the line of $name.jpg in $list"
[ -f "$list" ] && [ -r "$list" ] || fail "tile list" "cannot read $list"
line=$(want=$name.jpg awk '$1 == ENVIRON["want"] { print; exit }' "$list") ||
  fail "tile list" "cannot read $list"
[ -n "$line" ] || fail "tile list" "no line for $name.jpg in $list"

# The hemisphere, and the chart's title, scale and edition, as every
# program reads the settings file ../skysheet.ini, from the run folder this
# script runs in, in one call (each start of kapmake costs processor time).
# No settings file is an error naming the folder, never a silent N.  An
# unset key prints an empty line and leaves kapmake's own choice (no place
# name, the true scale, today's date).
values=$(kapmake --setting=Hemisphere,PlaceName,ChartScale,ChartEdition 2>&1) || {
  status=$?
  fail settings "exit status $status: $(printf '%s' "$values" | tr '\n' ' ')"
}
# The command substitution dropped the empty lines at the end: read sets
# those values to nothing.
{
  IFS= read -r hemisphere || :
  IFS= read -r place || :
  IFS= read -r scale || :
  IFS= read -r edition || :
} <<EOF
$values
EOF
case $hemisphere in
  N | S) ;;
  *) fail settings "kapmake --setting=Hemisphere printed '$hemisphere'" ;;
esac
note "settings: Hemisphere=$hemisphere"

# They become the positional parameters, which are read already, so that no
# value is split or globbed.
set --
if [ -n "$place" ]; then
  note "settings: PlaceName=$place"
  set -- "$@" "--place=$place"
fi
if [ -n "$scale" ]; then
  note "settings: ChartScale=$scale"
  set -- "$@" "--scale=$scale"
fi
if [ -n "$edition" ]; then
  note "settings: ChartEdition=$edition"
  set -- "$@" "--edition=$edition"
fi

find_template "$cpath"
[ -n "$template" ] || fail template "no header template: looked for $looked"

# The chart type is the name's first two letters.
rest=${name#??}
chart_type=${name%"$rest"}

run "chart folder" . mkdir -p "$chart"
note "gridplan.ini: $chart_type"
# Written through cat, whose message keeps the reason (a full disk, say),
# which the shell's own printf drops.
why=$({ printf '%s\n' "$chart_type" | cat >"$chart/gridplan.ini"; } 2>&1) ||
  fail gridplan.ini "cannot write $chart/gridplan.ini: $(printf '%s' "$why" |
    tr '\n' ' ')"
run corners "$chart" kapmake --corners --hemisphere="$hemisphere" --sheet="$line"
run template . cp "$template" "$chart/tplfill.hdr"
run tplfill "$chart" tplfill
run "chart path" . mkdir -p "$kpath"
run kapmake . kapmake --hemisphere="$hemisphere" "$@" --sheet="$line" \
  "$image" "$chart/new.hdr" "$chart_file"
if [ "$clean" = 1 ]; then
  run clean . rm -rf "$chart"
fi
note "done: $chart_file"
