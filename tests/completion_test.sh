#!/bin/sh
# Bash completion of every program: the script, sourced into bash with the
# built programs on PATH, completes each program's options from its own
# --help text, chartkit's commands, and file names for a source.
#
#   sh completion_test.sh SOURCE_DIR PROGRAM...
set -u
source_dir=$1
shift

. "$(dirname "$0")/shell_test_lib.sh"

tools_on_path "$@"
touch "$tmp/ortho.tif"

# complete WORDS...: what the completion offers for the last of WORDS, one
# per line, sorted.  Bash itself splits "--opt=VALUE" into "--opt", "="
# and "VALUE" (COMP_WORDBREAKS); the table has cases of both forms.
complete_words() {
  (cd "$tmp" && bash -c '
    source "$0"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _chartkit_complete
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' \
    "$source_dir/completion/chartkit.bash" "$@")
}

while IFS='|' read -r words expected; do
  # The words are meant to split here; a trailing space starts an empty
  # word, as at a prompt.
  # shellcheck disable=SC2086
  set -- $words
  case $words in *' ') set -- "$@" '' ;; esac
  got=$(complete_words "$@" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$expected" ] || fail "'$words': '$got', not '$expected'"
done <<'CASES'
gridrun --j|--jobs=
gridrun --f|--force
sheetfetch --so|--source=
sheetfetch --source=ort|--source=ortho.tif
sheetfetch --source ort|ortho.tif
sheetfetch -j |
sheetfetch --q|--quiet
sheetfetch --con|--config
sheetfetch --de|--debug
kapmake --con|--config
gridrun --v|--verbose --version
kapmake --hem|--hemisphere=
kapmake --se|--setting=
kapmake --pix|--pixels-from=
kapmake --pixels-from=i|--pixels-from=image
kapmake --pixels-from |auto image source
kapmake --pixels-from =|auto image source
kapmake --pixels-from = i|image
sheetfetch --source = ort|ortho.tif
/usr/local/bin/chartkit n|new
gridplan --pre|--preview
tplfill --v|--version
chartkit n|new
chartkit |--help --version make new
chartkit new --t|--type=
CASES

[ "$failures" -eq 0 ]
