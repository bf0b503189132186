#!/bin/sh
# The Debian package on a clean Debian 12: debootstrap makes a minimal
# bookworm root, apt installs the package built from BUILD_DIR into it
# (and whatever it depends on, from the mirror), and there, with nothing
# but the package, the README's "Your own coast in ten minutes" commands
# and its worked example run as they stand.  Their charts are checked from
# outside the root by check_charts.py (GDAL and PROJ of the host): one per
# planned sheet, placed within a pixel.
#
#   sudo sh debootstrap_test.sh BUILD_DIR [MIRROR]
#
# Needs root (debootstrap, chroot, mount), the network to MIRROR (default
# http://deb.debian.org/debian, or a local mirror), and on the host
# debootstrap, dpkg-dev, gdal-bin, python3-gdal (for /usr/bin/python3) and
# proj-bin.  Not part of ctest; .ci/run runs it last.  Everything happens
# in a private mount namespace and a temporary folder, both gone at the
# end.
set -u
build_dir=$(cd "$1" && pwd)
mirror=${2:-http://deb.debian.org/debian}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "debootstrap_test.sh: needs root (debootstrap, chroot, mount)" >&2
  exit 2
fi
# The mounts below live in a mount namespace of their own, so that they end
# with this script whatever happens to it.
if [ -z "${CHARTKIT_DEBOOTSTRAP_NS:-}" ]; then
  CHARTKIT_DEBOOTSTRAP_NS=1 exec unshare --mount --propagation private \
    sh "$0" "$@"
fi

started=$(date +%s)
# Seconds since the start, for the stage lines.
elapsed() {
  echo "$(($(date +%s) - started)) s"
}
tmp=$(mktemp -d)
root=$tmp/root
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The root's /dev is the host's, bound: it must be unmounted before the
# folder is removed, or the removal would reach the host's devices.
cleanup() {
  umount "$root/proc" 2>/dev/null
  umount "$root/dev" 2>/dev/null
  if mountpoint -q "$root/dev" 2>/dev/null ||
    mountpoint -q "$root/proc" 2>/dev/null; then
    echo "debootstrap_test.sh: $root still has mounts; left $tmp" >&2
  else
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The package, as package_test.sh makes it.
if ! (cd "$build_dir" && cpack -G DEB -B "$tmp/out") >"$tmp/log" 2>&1; then
  cat "$tmp/log"
  echo "FAIL: cpack -G DEB failed"
  exit 1
fi
set -- "$tmp"/out/chartkit_*.deb
[ -f "$1" ] || { echo "FAIL: cpack made no chartkit_*.deb"; exit 1; }
package=$1

echo "debootstrap: bookworm from $mirror ($(elapsed))"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" \
    >"$tmp/debootstrap.log" 2>&1; then
  tail -n 30 "$tmp/debootstrap.log"
  echo "FAIL: debootstrap failed"
  exit 1
fi
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

cp "$package" "$root/tmp/"
echo "apt install ./$(basename "$package") ($(elapsed))"
if ! in_root sh -c "apt-get update -q && apt-get install -y -q /tmp/$(basename "$package")" \
    >"$tmp/apt.log" 2>&1; then
  tail -n 30 "$tmp/apt.log"
  echo "FAIL: apt could not install the package"
  exit 1
fi

# The README's commands, in an empty folder each; the coast's beside the
# stand-in orthophoto the reader would bring.
mkdir "$root/coast" "$root/worked"
if ! /usr/bin/python3 "$source_dir/tests/readme_test.py" ortho "$source_dir" \
    "$build_dir" "$root/coast/ortho.tif"; then
  echo "FAIL: no stand-in orthophoto"
  exit 1
fi
python3 "$source_dir/tests/readme_blocks.py" "$source_dir/README.md" \
  "Your own coast in ten minutes" >"$root/coast/readme.sh"
python3 "$source_dir/tests/readme_blocks.py" "$source_dir/README.md" \
  "The worked example" >"$root/worked/readme.sh"
for part in coast worked; do
  echo "the README's $part commands, in the root ($(elapsed))"
  if ! in_root sh -c "cd /$part && sh -e readme.sh" >"$tmp/$part.log" 2>&1; then
    cat "$tmp/$part.log"
    fail "the README's $part commands failed in the root"
  fi
done

# One chart per planned sheet, placed within a pixel.
for project in coast/mycoast worked/presque-isle; do
  tiles=$root/$project/work/terrafetcher.txt
  if [ ! -f "$tiles" ]; then
    fail "$project: no tile list"
    continue
  fi
  sheets=$(wc -l <"$tiles" | tr -d ' ')
  charts=$(find "$root/$project/charts" -name '*.kap' | wc -l | tr -d ' ')
  [ "$sheets" -gt 0 ] && [ "$sheets" -eq "$charts" ] ||
    fail "$project: $charts charts for $sheets sheets"
  python3 "$source_dir/tests/check_charts.py" "$tiles" \
    "$root/$project/charts" 3000 2000 N || fail "$project: charts not right"
  echo "$project: $charts charts checked"
done

# What came from the mirror: the packages debootstrap and apt fetched
# (both leave them in the root's apt cache), and apt's package indexes as
# stored (unpacked, so larger than what was fetched).
kib() {
  du -ck "$@" 2>/dev/null | tail -n 1 | cut -f 1
}
echo "downloaded $(($(kib "$root"/var/cache/apt/archives/*.deb) / 1024)) MiB" \
  "of packages, $(($(kib "$root"/var/lib/apt/lists) / 1024)) MiB of" \
  "indexes as stored; $(elapsed) in all"
[ "$failures" -eq 0 ]
