#!/bin/sh
# Installs the build into a temporary prefix and checks the installed tree:
# exactly the six programs, their manual pages, the example template, the
# per-chart script and the worked example's files, programs that run, and
# manual pages that groff renders without a warning.  Then a copy of the installed per-chart script
# makes a chart with the installed template, through the installed gridrun.
#
#   sh install_test.sh BUILD_DIR SOURCE_DIR SHEETIMAGE
set -u
build_dir=$(cd "$1" && pwd) source_dir=$2 sheetimage=$3

. "$(dirname "$0")/shell_test_lib.sh"
prefix=$tmp/prefix

# Started from a folder of its own, which it must leave empty: a reader
# runs it from the source tree.
mkdir "$tmp/cwd"
if ! (cd "$tmp/cwd" && cmake --install "$build_dir" --prefix "$prefix") \
    >"$tmp/log" 2>&1; then
  cat "$tmp/log"
  echo "FAIL: cmake --install failed"
  exit 1
fi
[ -z "$(ls -A "$tmp/cwd")" ] ||
  fail "cmake --install wrote into the folder it was started from:" \
    "$(ls -A "$tmp/cwd")"

(cd "$prefix" && find . -type f | LC_ALL=C sort) >"$tmp/found"
cat >"$tmp/expected" <<LIST
./bin/chartkit
./bin/gridplan
./bin/gridrun
./bin/kapmake
./bin/sheetfetch
./bin/tplfill
./lib/chartkit/sheetimage
./share/bash-completion/completions/chartkit
./share/chartkit/examples/make-imagery.sh
./share/chartkit/examples/presque-isle/run/README
./share/chartkit/examples/presque-isle/skysheet.ini
./share/chartkit/examples/presque-isle/work/TerraFetcherRegion.txt
./share/chartkit/examples/presque-isle/work/tplfill.hdr
./share/chartkit/mkchart.sh
./share/chartkit/tplfill.hdr
./share/doc/chartkit/changelog.gz
./share/doc/chartkit/copyright
./share/man/man1/chartkit.1.gz
./share/man/man1/gridplan.1.gz
./share/man/man1/gridrun.1.gz
./share/man/man1/kapmake.1.gz
./share/man/man1/sheetfetch.1.gz
./share/man/man1/tplfill.1.gz
./share/man/man7/chartkit.7.gz
LIST
if ! cmp -s "$tmp/expected" "$tmp/found"; then
  fail "the installed files are not the expected ones"
  diff "$tmp/expected" "$tmp/found"
fi

for program in gridplan sheetfetch tplfill kapmake gridrun chartkit; do
  if [ ! -x "$prefix/bin/$program" ]; then
    fail "bin/$program is not executable"
    continue
  fi
  version=$("$prefix/bin/$program" --version) ||
    fail "bin/$program --version failed"
  case $version in
    "$program (chartkit) "*) ;;
    *) fail "bin/$program --version printed: $version" ;;
  esac

  page=$tmp/$program.1
  gzip -dc "$prefix/share/man/man1/$program.1.gz" >"$page" 2>/dev/null ||
    continue
  cmp -s "$page" "$source_dir/man/$program.1" ||
    fail "share/man/man1/$program.1.gz differs from man/$program.1"
  warnings=$(groff -ww -man -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
  # The rendered page starts with the program's name section.
  groff -man -Tascii -P-cbou "$page" 2>/dev/null |
    grep -q "^ *$program - " || fail "$program.1 renders no NAME line"
done

gzip -dc "$prefix/share/man/man7/chartkit.7.gz" >"$tmp/chartkit.7" &&
  cmp -s "$tmp/chartkit.7" "$source_dir/man/chartkit.7" ||
  fail "share/man/man7/chartkit.7.gz is not man/chartkit.7"
warnings=$(groff -ww -man -z "$tmp/chartkit.7" 2>&1)
[ -z "$warnings" ] || fail "groff warns about chartkit.7: $warnings"

cmp -s "$prefix/share/chartkit/tplfill.hdr" \
  "$source_dir/examples/presque-isle/work/tplfill.hdr" ||
  fail "share/chartkit/tplfill.hdr is not the example template"
# The installed script is the source with the installed template's path
# written in.
script=$prefix/share/chartkit/mkchart.sh
sed "s|^installed_template=\$|installed_template='$prefix/share/chartkit/tplfill.hdr'|" \
  "$source_dir/kapmake/mkchart.sh" >"$tmp/mkchart.expected"
cmp -s "$script" "$tmp/mkchart.expected" ||
  fail "share/chartkit/mkchart.sh is not kapmake/mkchart.sh with the template's path"
[ -x "$script" ] || fail "share/chartkit/mkchart.sh is not executable"

# A copy of it, in a project without a template of its own, finds the
# installed one, and gridrun makes the chart with it.
project=$tmp/project
mkdir -p "$project/run/bin" "$project/work"
cp "$script" "$project/run/bin/mkchart.sh"
printf '%s\n' ChartType=us WorkPath=../work ChartPath=../charts CLEAN=0 \
  DEBUG=0 >"$project/skysheet.ini"
line='usq573046640.jpg = 17 573000 4664499 573749 4664000'
echo "$line" >"$project/work/terrafetcher.txt"
"$sheetimage" --sheet="$line" "$project/work/usq573046640.jpg" ||
  fail "sheetimage failed"
named=$(cd "$project/run" && ./bin/mkchart.sh --template ../work)
[ "$named" = "$prefix/share/chartkit/tplfill.hdr" ] ||
  fail "the copied script names the template '$named'"
if (cd "$project/run" && PATH=$prefix/bin:$PATH "$prefix/bin/gridrun") \
    >"$tmp/gridrun.out" 2>&1; then
  [ -s "$project/charts/usq573046640.kap" ] ||
    fail "the copied script made no chart"
  cmp -s "$project/work/usq573046640/tplfill.hdr" \
    "$prefix/share/chartkit/tplfill.hdr" ||
    fail "the copied script used another template"
else
  fail "gridrun with the copied script failed: $(cat "$tmp/gridrun.out")"
fi

[ "$failures" -eq 0 ]
