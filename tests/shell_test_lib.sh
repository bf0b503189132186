# Sourced by the shell test scripts: a scratch folder $tmp removed on exit,
# and fail(), which reports one failed check and counts it in $failures.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# tools_on_path PROGRAM...: puts the built PROGRAMs first on PATH under their
# own names, as the per-chart script finds tplfill and kapmake.
tools_on_path() {
  mkdir -p "$tmp/bin"
  for program in "$@"; do
    ln -s "$program" "$tmp/bin/$(basename "$program")"
  done
  PATH=$tmp/bin:$PATH
  export PATH
}

# The interpreter of the Python helpers (check_charts.py): CHARTKIT_PYTHON,
# the system's python3 that CMake found, else python3 on PATH.  A wrapper
# earlier on PATH (pyenv's, say) can take ten times as long to start.
python=${CHARTKIT_PYTHON:-python3}
