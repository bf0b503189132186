# Bash completion for the chartkit programs: chartkit, gridplan,
# sheetfetch, tplfill, kapmake, gridrun and mkchart.sh.  The options are
# read from each program's own --help text (the lines that begin with
# "  -x, --name" or "  --name"), so the completion always offers what the
# installed program accepts.  Values of options that name files complete
# as file names, after '=' or as the next word; values of an option with a
# fixed set of values complete as those; other values get nothing offered;
# everything else completes as the program's options.

_chartkit_options() {
  "$1" --help 2>/dev/null |
    sed -n 's/^  \(-[A-Za-z], \)\{0,1\}\(--[a-z][a-z-]*=\{0,1\}\).*/\2/p'
}

_chartkit_complete() {
  local program=${COMP_WORDS[0]##*/} current=${COMP_WORDS[COMP_CWORD]}
  local previous=
  [ "$COMP_CWORD" -gt 0 ] && previous=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # Bash splits "--opt=VALUE" at '=' (it is in COMP_WORDBREAKS) into
  # "--opt", "=" and "VALUE", and replaces only VALUE: complete it as the
  # value of --opt given as the next word.
  if [ "$current" = "=" ]; then
    current=
  elif [ "$previous" = "=" ] && [ "$COMP_CWORD" -gt 1 ]; then
    previous=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  # The value of an option given as the next word ("--source FILE").
  case $previous in
    --source | --mkchart | -s)
      mapfile -t COMPREPLY < <(compgen -f -- "$current")
      return 0
      ;;
    --pixels-from)
      mapfile -t COMPREPLY < <(compgen -W 'auto image source' -- "$current")
      return 0
      ;;
    --jobs | -j | --box | -b | --type | -t | --shard | --fill | \
      --min-coverage | --hemisphere | --sheet | --place | --scale | \
      --edition | --setting | --config)
      return 0
      ;;
  esac
  if [ "$program" = chartkit ] && [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W 'new make --help --version' -- "$current")
    return 0
  fi
  case $current in
    --source=* | --mkchart=*)
      local prefix=${current%%=*}=
      mapfile -t COMPREPLY < <(compgen -f -- "${current#*=}")
      COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
      ;;
    --pixels-from=*)
      mapfile -t COMPREPLY < <(compgen -P --pixels-from= \
        -W 'auto image source' -- "${current#*=}")
      ;;
    -*)
      mapfile -t COMPREPLY < <(compgen -W "$(_chartkit_options "$program")" -- "$current")
      # An option that takes a value: no space after its '='.
      if [ "${#COMPREPLY[@]}" -eq 1 ] && [ "${COMPREPLY[0]%=}" != "${COMPREPLY[0]}" ]; then
        compopt -o nospace 2>/dev/null
      fi
      ;;
    *)
      mapfile -t COMPREPLY < <(compgen -f -- "$current")
      ;;
  esac
  return 0
}

complete -F _chartkit_complete chartkit gridplan sheetfetch tplfill kapmake \
  gridrun mkchart.sh
