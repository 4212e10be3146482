#!/usr/bin/env bash
# tree/a holds many files, so that removing it takes a while; tree/z is a
# plain directory when the tree is listed. A watcher on the Linux side waits
# until the first file of tree/a is gone (the listing is done by then), moves
# tree/z away and puts a link to the outside folder in its place.
set -euo pipefail
t="$ZH_WORK/tree"
mkdir -p "$t/a" "$t/z" "$ZH_WORK/outside/inner"
python3 - "$t/a" <<'PY'
import os, sys
for i in range(3000):
    open(os.path.join(sys.argv[1], "%04d" % i), "w").write("x")
PY
echo z >"$t/z/z.txt"
echo precious >"$ZH_WORK/outside/precious.txt"
echo precious >"$ZH_WORK/outside/inner/deep.txt"
wine "$ZH_BUILD/helpers/f_pending.exe" delete
python3 - "$t" "$ZH_WORK" <<'PY' >"$ZH_WORK/swapper.log" 2>&1 &
import os, sys, time
t, work = sys.argv[1], sys.argv[2]
deadline = time.time() + 100
while os.path.exists(os.path.join(t, "a", "0000")) and time.time() < deadline:
    time.sleep(0.0005)
if time.time() < deadline:
    os.rename(os.path.join(t, "z"), os.path.join(work, "z_moved"))
    os.symlink(os.path.join(work, "outside"), os.path.join(t, "z"))
    # Still busy with tree/a: the swap came between listing and descent.
    print("swapped", os.path.exists(os.path.join(t, "a", "2999")))
PY
