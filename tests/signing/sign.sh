#!/usr/bin/env bash
# Makes the variants of a program that the publisher check must tell apart.
# Usage: sign.sh <build-dir> <kind> <in.exe> <out.exe>
#   kind: publisher | other | untrusted  signed with that leaf
#         unsigned                       a plain copy
#         tampered                       signed by the publisher, then one byte
#                                        of the signed image changed
set -euo pipefail
build=$1 kind=$2 in=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
dir=$("$here/make_certs.sh" "$build")
mkdir -p "$(dirname "$out")"
rm -f "$out"
sign() {
  osslsigncode sign -certs "$dir/$1.pem" -key "$dir/$1.key" -h sha256 -n "zh test" \
    -in "$in" -out "$out" >/dev/null
}
case "$kind" in
  publisher | other | untrusted) sign "$kind" ;;
  unsigned) cp "$in" "$out" ;;
  tampered)
    sign publisher
    # A byte of the DOS stub's text: covered by the signed digest, unused when
    # the program runs.
    printf 'X' | dd of="$out" bs=1 seek=80 conv=notrunc status=none
    ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
