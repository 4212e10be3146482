#!/usr/bin/env python3
"""Link a Windows program so that --gc-sections also drops dead code that
only its own unwind entries would keep.

GNU ld's default scripts for PE keep every unwind section (.eh_frame on
x86, .pdata/.xdata on x86-64) and each entry points at its function, so a
function that nothing calls stays in the image as long as it has unwind
info: most of an explicitly instantiated libstdc++ string, every unused
inline or template function. Per function the entries are sections of their
own (".eh_frame$NAME" beside ".text$NAME"); ld cannot tie one to the other.

This wrapper runs the link command it is given (the compiler driver and its
arguments) with a script that keeps the unwind sections only of the code
that is live: a first link leaves the per-function unwind sections unkept
to learn which functions are really used, the next keeps exactly their
entries, and so on until the set no longer grows (a kept entry can bring
in type information that brings in more code). The last link writes the
real outputs. Unwind entries of the C libraries that nothing throws through
(zlib, the C runtime, most of winpthread) are dropped outright. Only x86
links are reworked so far (see main).

The result is checked from the final map: every live function section with
an unwind section has it, and the terminator of the x86 .eh_frame list
(crtend.o) is still its last entry.
"""
import os
import re
import subprocess
import sys
import tempfile

EH = ".eh_frame"
# C code that nothing can throw through: it calls no C++, or only code that
# ends the process when it throws (destructors, static constructors, the DLL
# entry point). Its unwind entries are never read. winpthread's thread.o
# stays: pthread_once runs std::call_once's callable, which may throw.
NO_UNWIND_FILES = ["*libz.a:*", "*libmingwex.a:*", "*libmingw32.a:*", "*libmsvcrt.a:*",
                   "*dllcrt2.o", "*crt2.o"] + [
                       "*libpthread.a:libwinpthread_la-" + m + ".o"
                       for m in ("cond", "mutex", "rwlock", "clock", "sched", "misc", "nanosleep",
                                 "spinlock", "barrier", "sem", "ref")]
SAFE_NAME = re.compile(r"^[A-Za-z0-9_.$]+$")


def run(cmd):
    r = subprocess.run(cmd)
    if r.returncode != 0:
        sys.exit(r.returncode)


def default_script(compiler, shared):
    ld = subprocess.check_output([compiler, "-print-prog-name=ld"], text=True).strip()
    out = subprocess.check_output([ld] + (["--shared"] if shared else []) + ["--verbose"], text=True)
    parts = out.split("==================================================")
    if len(parts) < 3:
        return None
    return parts[1]


def keep_re(family):
    return re.compile(r"KEEP\s*\(\s*\*\s*\(\s*" + re.escape(family) + r"\*\s*\)\s*\)")


def make_script(base, families, live):
    """The default script with each family's KEEP limited to the live
    functions' entries (all of them dropped when live is None)."""
    s = base
    excluded = "EXCLUDE_FILE(" + " ".join(NO_UNWIND_FILES) + ") "
    for fam in families:
        names = "" if live is None else " ".join(fam + sfx for sfx in sorted(live))
        # One statement: input order, so crtbegin.o's list start comes first
        # and crtend.o's terminator last.
        keep = "KEEP(*(" + excluded + fam + " " + names + "))\n    *(" + fam + "$* " + fam + ".*)"
        s, n = keep_re(fam).subn(lambda _: keep, s, count=1)
        assert n == 1
    if EH in families:
        s = s.replace("  /DISCARD/ :\n  {", "  /DISCARD/ :\n  {\n    " +
                      " ".join(f + "(" + EH + ")" for f in NO_UNWIND_FILES), 1)
    return s


def map_sections(path):
    """(output section, input section name, file) for each input section in
    the memory map, in order."""
    rows = []
    started = False
    out_sec = None
    pending = None
    with open(path, errors="replace") as f:
        for line in f:
            if not started:
                started = line.startswith("Linker script and memory map")
                continue
            if line[:1] not in (" ", "\n", "") and not line.startswith("LOAD"):
                out_sec = line.split()[0] if line.split() else None
                pending = None
                continue
            m = re.match(r"^ (\.\S+)\s*$", line)
            if m:
                pending = m.group(1)
                continue
            m = re.match(r"^ (\.\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m:
                name = m.group(1) or pending
                if name:
                    rows.append((out_sec, name, int(m.group(2), 16), m.group(3).strip()))
            pending = None
    return rows


def live_suffixes(rows):
    return {name[len(".text"):] for _, name, _, _ in rows
            if name.startswith(".text") and len(name) > len(".text")}


def check(rows, families, live):
    problems = []
    for fam in families:
        for _, name, _, _ in rows:
            if name.startswith(fam) and len(name) > len(fam) and name[len(fam):] not in live:
                problems.append("unwind entry of a dead function kept: " + name)
    for sfx in live_suffixes(rows):
        if sfx not in live:
            problems.append("live function without its unwind entries listed: .text" + sfx)
    if EH in families:
        eh = [r for r in rows if r[0] == EH and r[2] > 0]
        if eh and not eh[-1][3].endswith("crtend.o"):
            problems.append("the .eh_frame list does not end with crtend.o's terminator: " + eh[-1][3])
    return problems


def main():
    cmd = sys.argv[1:]
    if not cmd:
        sys.exit("usage: link_unwind_gc.py <compiler> <link arguments...>")
    args = cmd[1:]
    if "-Wl,--gc-sections" not in args or any(a.startswith("-Wl,-T") or a == "-T" for a in args):
        os.execvp(cmd[0], cmd)
    base = default_script(cmd[0], "-shared" in args)
    # x86 unwinds by .eh_frame. x86-64 (.pdata/.xdata) links as before for
    # now: with no .pdata kept, its unwind data still points at a personality
    # routine that the first link did not keep, and that link fails.
    x64 = bool(base) and keep_re(".xdata").search(base) is not None
    families = [] if x64 else [EH] if base and keep_re(EH).search(base) else []
    if not families:
        os.execvp(cmd[0], cmd)

    out = args[args.index("-o") + 1]
    maps = [a for a in args if a.startswith("-Wl,-Map=")]
    with tempfile.TemporaryDirectory(prefix="zh-link-") as tmp:
        final_map = maps[0][len("-Wl,-Map="):] if maps else os.path.join(tmp, "final.map")
        trial_out = os.path.join(tmp, os.path.basename(out))
        trial_map = os.path.join(tmp, "trial.map")
        script = os.path.join(tmp, "link.ld")

        def trial(live):
            with open(script, "w") as f:
                f.write(make_script(base, families, live))
            a = []
            skip = False
            for x in args:
                if skip:
                    skip = False
                    continue
                if x == "-o":
                    a += ["-o", trial_out]
                    skip = True
                elif x.startswith("-Wl,-Map=") or x.startswith("-Wl,--out-implib"):
                    continue
                else:
                    a.append(x)
            run([cmd[0]] + a + ["-Wl,-Map=" + trial_map, "-Wl,-T," + script])
            return map_sections(trial_map)

        def final(live):
            with open(script, "w") as f:
                f.write(make_script(base, families, live))
            run(cmd + ([] if maps else ["-Wl,-Map=" + final_map]) + ["-Wl,-T," + script])
            return map_sections(final_map)

        live = live_suffixes(trial(None))
        for _ in range(8):
            if not all(SAFE_NAME.match(s) for s in live):
                print("link_unwind_gc: a section name the script cannot list; plain link", file=sys.stderr)
                os.execvp(cmd[0], cmd)
            rows = final(live)
            now = live_suffixes(rows)
            if now == live:
                problems = check(rows, families, live)
                if problems:
                    sys.exit("link_unwind_gc: " + "\n".join(problems[:20]))
                return
            live = now | live
        sys.exit("link_unwind_gc: the set of live functions did not settle")


if __name__ == "__main__":
    main()
