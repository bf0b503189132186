#!/bin/sh
# Builds the Debian package from the build folder with cpack into a
# temporary folder and checks what it holds and that it declares the
# runtime libraries the programs need, and that the worked example's
# project, its imagery script and the picture maker are in it, as in the
# source tree.
#
#   sh package_test.sh BUILD_DIR SOURCE_DIR
set -u
build_dir=$1 source_dir=$2

. "$(dirname "$0")/shell_test_lib.sh"

if ! (cd "$build_dir" && cpack -G DEB -B "$tmp/out") >"$tmp/log" 2>&1; then
  cat "$tmp/log"
  echo "FAIL: cpack -G DEB failed"
  exit 1
fi
set -- "$tmp"/out/*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  ls -l "$tmp/out"
  echo "FAIL: cpack made no single .deb"
  exit 1
fi
package=$1

# The regular files the package holds.
dpkg-deb --fsys-tarfile "$package" | tar -tvf - |
  awk '$1 ~ /^-/ { print $NF }' | LC_ALL=C sort >"$tmp/files"
cat >"$tmp/expected" <<LIST
./usr/bin/chartkit
./usr/bin/gridplan
./usr/bin/gridrun
./usr/bin/kapmake
./usr/bin/sheetfetch
./usr/bin/tplfill
./usr/lib/chartkit/sheetimage
./usr/share/bash-completion/completions/chartkit
./usr/share/chartkit/examples/make-imagery.sh
./usr/share/chartkit/examples/presque-isle/run/README
./usr/share/chartkit/examples/presque-isle/skysheet.ini
./usr/share/chartkit/examples/presque-isle/work/TerraFetcherRegion.txt
./usr/share/chartkit/examples/presque-isle/work/tplfill.hdr
./usr/share/chartkit/mkchart.sh
./usr/share/chartkit/tplfill.hdr
./usr/share/doc/chartkit/changelog.gz
./usr/share/doc/chartkit/copyright
./usr/share/man/man1/chartkit.1.gz
./usr/share/man/man1/gridplan.1.gz
./usr/share/man/man1/gridrun.1.gz
./usr/share/man/man1/kapmake.1.gz
./usr/share/man/man1/sheetfetch.1.gz
./usr/share/man/man1/tplfill.1.gz
./usr/share/man/man7/chartkit.7.gz
LIST
if ! cmp -s "$tmp/expected" "$tmp/files"; then
  fail "the package holds other files than expected"
  diff "$tmp/expected" "$tmp/files"
fi
# The per-chart script is installed executable.
dpkg-deb --fsys-tarfile "$package" | tar -tvf - |
  grep -q '^-rwxr-xr-x .* \./usr/share/chartkit/mkchart\.sh$' ||
  fail "usr/share/chartkit/mkchart.sh is not executable in the package"
# It finds the template where the package puts it, not in the staging
# folder cpack installed into.
dpkg-deb --fsys-tarfile "$package" |
  tar -xOf - ./usr/share/chartkit/mkchart.sh >"$tmp/mkchart.sh"
grep -qx "installed_template='/usr/share/chartkit/tplfill.hdr'" "$tmp/mkchart.sh" ||
  fail "the packaged mkchart.sh does not name /usr/share/chartkit/tplfill.hdr:" \
    "$(grep '^installed_template=' "$tmp/mkchart.sh")"

# The worked example, as tracked, and the two programs it needs to make
# its imagery, executable.
mkdir "$tmp/root"
dpkg-deb -x "$package" "$tmp/root"
for file in presque-isle/skysheet.ini presque-isle/work/TerraFetcherRegion.txt \
    presque-isle/work/tplfill.hdr presque-isle/run/README make-imagery.sh; do
  cmp -s "$source_dir/examples/$file" \
    "$tmp/root/usr/share/chartkit/examples/$file" ||
    fail "usr/share/chartkit/examples/$file is not examples/$file"
done
for program in usr/share/chartkit/examples/make-imagery.sh \
    usr/lib/chartkit/sheetimage; do
  [ -x "$tmp/root/$program" ] || fail "$program is not executable"
done
# The packaged picture maker draws a sheet.
"$tmp/root/usr/lib/chartkit/sheetimage" \
  --sheet='usq573046640.jpg = 17 573000 4664499 573749 4664000' \
  "$tmp/sheet.jpg" && [ -s "$tmp/sheet.jpg" ] ||
  fail "the packaged sheetimage draws no sheet"

[ "$(dpkg-deb -f "$package" Package)" = chartkit ] ||
  fail "the package is not named chartkit"
depends=$(dpkg-deb -f "$package" Depends)
# The runtime libraries, PROJ for the planner's preview and GDAL for
# kapmake and sheetfetch.
for library in libc6 libstdc++6 libproj libgdal; do
  case ", $depends," in
    *", $library"[0-9\ ,]*) ;;
    *) fail "Depends lacks $library: $depends" ;;
  esac
done

# The tools the README's imagery recipes use are suggested.
[ "$(dpkg-deb -f "$package" Suggests)" = gdal-bin ] ||
  fail "Suggests is '$(dpkg-deb -f "$package" Suggests)', not gdal-bin"

# Debian's own checker finds nothing to say: no error, no warning, and no
# tag overridden.
lintian --fail-on error,warning --display-level '>=warning' \
  --tag-display-limit 0 "$package" >"$tmp/lintian" 2>&1 ||
  fail "lintian: $(cat "$tmp/lintian")"
grep -v '^N: \|running with root privileges' "$tmp/lintian" | grep . &&
  fail "lintian has something to say"

[ "$failures" -eq 0 ]
