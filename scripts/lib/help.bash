# Sourced by every script with the script's arguments: `--help` (or -h) prints the comment block at
# the top of the script, which is its whole description, and ends it before it does any work.
case "${1:-}" in
  -h|--help)
    sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"
    exit 0
    ;;
esac
