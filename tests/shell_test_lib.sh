# Sourced by the shell test scripts: a scratch folder $tmp removed on exit,
# and fail(), which reports one failed check and counts it in $failures.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
