#!/bin/sh
# Stand-in for the per-chart script.  A real one would fetch the sheet's
# image into CPATH, fill its header with tplfill and turn both into a chart
# in KPATH.  This one only shows the call it received, one bracketed word
# per argument, so that an empty setting (which the shell passes as no
# argument at all) is easy to spot.
printf 'mkchart.sh: %s arguments:' "$#"
for argument in "$@"; do
  printf ' [%s]' "$argument"
done
printf '\n'
