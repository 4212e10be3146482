# Sourced by every case's check.sh: a failure counter and the small checks the
# cases share. A check prints what is wrong and counts it; `finish` exits with
# the count's verdict, so one run shows every failure at once.
fail=0

# The Wine path of a Linux path (the prefix maps / as Z:).
win() { echo "Z:$(echo "$1" | tr '/' '\\')"; }

present() { [ -e "$1" ] || [ -L "$1" ] || { echo "should remain: $1"; fail=1; }; }
absent() { ! [ -e "$1" ] && ! [ -L "$1" ] || { echo "should be gone: $1"; fail=1; }; }

# expect TEXT / expect_re REGEX: a line of the installer log in $log holds it.
expect() { grep -qF -- "$1" "$log" || { echo "log lacks: $1"; fail=1; }; }
expect_re() { grep -qE -- "$1" "$log" || { echo "log lacks: $1"; fail=1; }; }
# reject TEXT: no line of $log holds it.
reject() { ! grep -qF -- "$1" "$log" || { echo "log should not hold: $1"; fail=1; }; }

# reg_value KEY NAME: the data of one registry value as `wine reg query`
# prints it (empty when the value or key is missing).
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^  */, ""); print; exit }'
}

# bad MESSAGE...: a failure the case words itself.
bad() { echo "$*"; fail=1; }

finish() { exit "$fail"; }
