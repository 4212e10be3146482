#!/usr/bin/env bash
# Makes the throw-away code-signing material of a test run, once per build
# tree: a test root with two leaves (the build's publisher name and another
# name) and a second, never trusted root with a leaf of the publisher's name.
# Nothing of it is kept in the repository.
# Usage: make_certs.sh <build-dir>   (prints the folder that holds it)
set -euo pipefail
build=$1
dir="$build/signing"
mkdir -p "$dir"
publisher=$(sed -n 's/^ZH_PUBLISHER_NAME:STRING=//p' "$build/CMakeCache.txt")
[ -n "$publisher" ] || { echo "no ZH_PUBLISHER_NAME in $build/CMakeCache.txt" >&2; exit 1; }
(
  flock 9
  if [ -f "$dir/.ready" ] && [ "$(cat "$dir/.ready")" = "$publisher" ]; then exit 0; fi
  rm -f "$dir"/*.pem "$dir"/*.key "$dir"/*.srl "$dir/.ready"
  cat >"$dir/leaf.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT
  root() {  # name, CN
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 7 -keyout "$dir/$1.key" \
      -out "$dir/$1.pem" -subj "/CN=$2" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  }
  leaf() {  # name, CN, root
    openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$dir/$1.key" -out "$dir/$1.csr" \
      -subj "/CN=$2" 2>/dev/null
    openssl x509 -req -sha256 -days 7 -in "$dir/$1.csr" -CA "$dir/$3.pem" -CAkey "$dir/$3.key" \
      -CAcreateserial -extfile "$dir/leaf.ext" -out "$dir/$1.cert.pem" 2>/dev/null
    cat "$dir/$1.cert.pem" "$dir/$3.pem" >"$dir/$1.pem"
    rm -f "$dir/$1.csr"
  }
  root test-root "ZaraziHelper Test Root"
  root untrusted-root "ZaraziHelper Untrusted Root"
  leaf publisher "$publisher" test-root
  leaf other "Someone Else Test Signing" test-root
  leaf untrusted "$publisher" untrusted-root
  echo "$publisher" >"$dir/.ready"
) 9>"$dir.lock"
echo "$dir"
