#!/bin/sh
# Installs the build into a temporary prefix and checks the installed tree:
# exactly the four programs, their manual pages, the example template and
# the per-chart script, programs that run, and manual pages that groff
# renders without a warning.
#
#   sh install_test.sh BUILD_DIR SOURCE_DIR
set -u
build_dir=$1 source_dir=$2

. "$(dirname "$0")/shell_test_lib.sh"
prefix=$tmp/prefix

if ! cmake --install "$build_dir" --prefix "$prefix" >"$tmp/log" 2>&1; then
  cat "$tmp/log"
  echo "FAIL: cmake --install failed"
  exit 1
fi

(cd "$prefix" && find . -type f | LC_ALL=C sort) >"$tmp/found"
cat >"$tmp/expected" <<LIST
./bin/gridplan
./bin/kapmake
./bin/sheetfetch
./bin/tplfill
./share/chartkit/mkchart.sh
./share/chartkit/tplfill.hdr
./share/man/man1/gridplan.1
./share/man/man1/kapmake.1
./share/man/man1/sheetfetch.1
./share/man/man1/tplfill.1
LIST
if ! cmp -s "$tmp/expected" "$tmp/found"; then
  fail "the installed files are not the expected ones"
  diff "$tmp/expected" "$tmp/found"
fi

for program in gridplan tplfill kapmake sheetfetch; do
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

  page=$prefix/share/man/man1/$program.1
  [ -f "$page" ] || continue
  cmp -s "$page" "$source_dir/man/$program.1" ||
    fail "share/man/man1/$program.1 differs from man/$program.1"
  warnings=$(groff -ww -man -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
  # The rendered page starts with the program's name section.
  groff -man -Tascii -P-cbou "$page" 2>/dev/null |
    grep -q "^ *$program - " || fail "$program.1 renders no NAME line"
done

cmp -s "$prefix/share/chartkit/tplfill.hdr" \
  "$source_dir/examples/presque-isle/work/tplfill.hdr" ||
  fail "share/chartkit/tplfill.hdr is not the example template"
script=$prefix/share/chartkit/mkchart.sh
cmp -s "$script" "$source_dir/kapmake/mkchart.sh" ||
  fail "share/chartkit/mkchart.sh is not kapmake/mkchart.sh"
[ -x "$script" ] || fail "share/chartkit/mkchart.sh is not executable"

[ "$failures" -eq 0 ]
