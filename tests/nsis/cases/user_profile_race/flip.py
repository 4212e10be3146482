# Exchanges two names atomically (renameat2 RENAME_EXCHANGE) as fast as it
# can until told to stop; then leaves them as they were at the start.
import ctypes, os, signal, sys

a, b = (os.fsencode(p) for p in sys.argv[1:3])
libc = ctypes.CDLL(None, use_errno=True)
renameat2 = libc.renameat2
renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
AT_FDCWD, RENAME_EXCHANGE = -100, 2
stop = False


def on_term(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_term)
swaps = 0
print("ready", flush=True)
while not stop:
    if renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0:
        sys.exit("exchange failed: " + os.strerror(ctypes.get_errno()))
    swaps += 1
if swaps % 2:
    renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
print("swaps", swaps, flush=True)
