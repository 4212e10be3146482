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

Inline functions have unwind sections of their own; an object's other
functions share one (so do all of libstdc++'s), which would keep every one
of them. A further trial, with the shared sections of the archives' objects
left out, tells which of their functions something really calls; the others
are left out of the image, and their entries, still in the shared sections,
are zeroed past the CIE pointer after the link (a start address of 0 is the
unwinder's mark of a function the linker dropped). The personality
routines' objects are never trimmed so.

The result is checked from the final map: every live function section with
an unwind section has it, and the terminator of the x86 .eh_frame list
(crtend.o) is still its last entry; and in the image, every CIE's personality
routine and every entry left lie in its code, without overlaps.
"""
import os
import re
import struct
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


def make_script(base, families, live, dead=(), learn=False):
    """The default script with each family's KEEP limited to the live
    functions' entries (all of them dropped when live is None). Functions in
    dead are left out of the image. With learn (a trial whose output is
    thrown away) every object's one shared unwind section is dropped as well,
    crtbegin.o's and crtend.o's aside, so that only real references keep
    code."""
    s = base
    excluded = "EXCLUDE_FILE(" + " ".join(NO_UNWIND_FILES) + ") "
    if dead:
        s = s.replace("SECTIONS\n{", "SECTIONS\n{\n  /DISCARD/ : { *(" +
                      " ".join(".text" + sfx for sfx in sorted(dead)) + ") }", 1)
    for fam in families:
        names = "" if live is None else " ".join(fam + sfx for sfx in sorted(live))
        if learn:
            shared = ("KEEP(*(EXCLUDE_FILE(" + " ".join(NO_UNWIND_FILES + ["*.a:*"]) + ") " + fam +
                      " " + names + "))")
        else:
            # One statement: input order, so crtbegin.o's list start comes
            # first and crtend.o's terminator last.
            shared = "KEEP(*(" + excluded + fam + " " + names + "))"
        keep = shared + "\n    *(" + fam + "$* " + fam + ".*)"
        s, n = keep_re(fam).subn(lambda _: keep, s, count=1)
        assert n == 1
    if EH in families:
        dropped = " ".join(f + "(" + EH + ")" for f in NO_UNWIND_FILES)
        if learn:
            dropped += " *.a:*(" + EH + ")"
        s = s.replace("  /DISCARD/ :\n  {", "  /DISCARD/ :\n  {\n    " + dropped, 1)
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


def shared_only(rows, really_live):
    """Functions of objects with one unwind section for all their functions
    (libstdc++'s, the C++ code's own non-inline functions) that nothing but
    that section refers to: they are dead, yet that section would keep them."""
    shared = {f for _, name, _, f in rows
              if name == EH and not f.endswith(("crtbegin.o", "crtend.o"))}
    # The personality routines and what they call stay whatever the trial
    # said: the entries of every CIE name one.
    runtime = {f for _, name, _, f in rows if "personality" in name}
    dead = {name[len(".text"):] for _, name, _, f in rows
            if name.startswith(".text$") and f in shared and f not in runtime} - really_live
    return {d for d in dead if SAFE_NAME.match(d) and "personality" not in d}


def empty_dead_entries(path):
    """The unwind entries of the functions left out remain in the shared
    sections, pointing at no code of the image: each is zeroed past its CIE
    pointer, which marks it dropped for the unwinder (and costs an installer
    next to nothing once compressed). Checks that every CIE's personality
    routine and every other entry lie in the image's code, without overlaps.
    Returns problems."""
    with open(path, "r+b") as f:
        image = bytearray(f.read())
        pe = struct.unpack_from("<I", image, 60)[0]
        count, opt_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
        image_base = struct.unpack_from("<I", image, pe + 24 + 28)[0]
        sections = []
        for i in range(count):
            o = pe + 24 + opt_size + 40 * i
            name = bytes(image[o:o + 8]).rstrip(b"\0")
            if name.startswith(b"/"):  # a long name, in the string table of an unstripped image
                symbols, nsyms = struct.unpack_from("<II", image, pe + 12)
                at = symbols + 18 * nsyms + int(name[1:])
                name = bytes(image[at:image.index(b"\0", at)])
            vsize, va, rsize, raw = struct.unpack_from("<IIII", image, o + 8)
            flags = struct.unpack_from("<I", image, o + 36)[0]
            sections.append((name, image_base + va, vsize, raw, rsize, flags))
        code = [(va, va + vs) for _, va, vs, _, _, fl in sections if fl & 0x20]
        eh = [s for s in sections if s[0].startswith(b".eh_fram")]
        if len(eh) != 1:
            return ["no single unwind section in " + path]
        _, eh_va, eh_size, eh_raw, _, _ = eh[0]
        in_code = lambda a: any(lo <= a < hi for lo, hi in code)

        def read(at, enc):  # the 4-byte encodings this toolchain writes
            if enc & 0x0f not in (0x00, 0x03, 0x0b) or enc & 0x70 not in (0x00, 0x10):
                raise ValueError("pointer encoding 0x%x" % enc)
            v = struct.unpack_from("<i" if enc & 0x0f == 0x0b else "<I", image, eh_raw + at)[0]
            if enc & 0x70 == 0x10:
                v += eh_va + at
            return v & 0xffffffff

        def uleb(at):
            v = shift = 0
            while True:
                b = image[eh_raw + at]
                at += 1
                v |= (b & 0x7f) << shift
                shift += 7
                if b < 0x80:
                    return v, at

        problems, encodings, ranges = [], {}, []
        at = 0
        try:
            while at + 4 <= eh_size:
                length = struct.unpack_from("<I", image, eh_raw + at)[0]
                if length == 0:
                    break
                cie_id = struct.unpack_from("<I", image, eh_raw + at + 4)[0]
                if cie_id == 0:
                    p = at + 9
                    end = image.index(b"\0", eh_raw + p) - eh_raw
                    aug = bytes(image[eh_raw + p:eh_raw + end])
                    p = end + 1
                    _, p = uleb(p)  # code alignment
                    while image[eh_raw + p] & 0x80:  # data alignment (signed)
                        p += 1
                    p += 2  # its last byte, the return address column
                    enc = 0
                    if aug.startswith(b"z"):
                        _, p = uleb(p)
                        for c in aug[1:]:
                            if c == ord("R"):
                                enc = image[eh_raw + p]
                                p += 1
                            elif c == ord("L"):
                                p += 1
                            elif c == ord("P"):
                                penc = image[eh_raw + p]
                                target = read(p + 1, penc & 0x7f)
                                if penc & 0x80:  # through a pointer in the image
                                    holder = [s for s in sections if s[1] <= target < s[1] + s[2]]
                                    target = struct.unpack_from("<I", image, holder[0][3] + target - holder[0][1])[0] if holder else 0
                                if not in_code(target):
                                    problems.append("a personality routine outside the code: 0x%x" % target)
                                p += 5
                            else:
                                raise ValueError("augmentation " + aug.decode())
                    encodings[at] = enc
                else:
                    enc = encodings[at + 4 - cie_id]
                    begin = read(at + 8, enc)
                    if not in_code(begin):
                        # A start of 0 is how the unwinder knows an entry whose
                        # function the linker dropped: it skips it. The rest
                        # (range, instructions) zeroed as well.
                        image[eh_raw + at + 8:eh_raw + at + 4 + length] = bytes(length - 4)
                    else:
                        ranges.append((begin, begin + read(at + 12, enc & 0x0f)))
                at += 4 + length
        except (ValueError, KeyError, IndexError) as e:
            return ["cannot read the unwind entries: %s" % e]
        # A left-out function's entry that landed on live code would be found
        # for it: entries must not overlap.
        ranges.sort()
        for (_, end), (begin, _) in zip(ranges, ranges[1:]):
            if begin < end:
                problems.append("unwind entries overlap at 0x%x" % begin)
        if problems:
            return problems
        f.seek(0)
        f.write(image)
    return []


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

        def trial(live, learn=False):
            with open(script, "w") as f:
                f.write(make_script(base, families, live, learn=learn))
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

        def final(live, dead):
            with open(script, "w") as f:
                f.write(make_script(base, families, live, dead))
            run(cmd + ([] if maps else ["-Wl,-Map=" + final_map]) + ["-Wl,-T," + script])
            return map_sections(final_map)

        first = trial(None)
        live = live_suffixes(first)
        if not all(SAFE_NAME.match(s) for s in live):
            print("link_unwind_gc: a section name the script cannot list; plain link", file=sys.stderr)
            os.execvp(cmd[0], cmd)
        dead = shared_only(first, live_suffixes(trial(live, learn=True)))
        if os.environ.get("ZH_LINK_DEAD_LIST"):
            with open(os.environ["ZH_LINK_DEAD_LIST"], "w") as f:
                f.write("".join(".text%s\n" % d for d in sorted(dead)))
        live -= dead
        for _ in range(8):
            if not all(SAFE_NAME.match(s) for s in live):
                print("link_unwind_gc: a section name the script cannot list; plain link", file=sys.stderr)
                os.execvp(cmd[0], cmd)
            rows = final(live, dead)
            now = live_suffixes(rows)
            if now == live:
                problems = check(rows, families, live)
                if dead and not problems:
                    problems = empty_dead_entries(out)
                if problems:
                    sys.exit("link_unwind_gc: " + "\n".join(problems[:20]))
                return
            live = now | live
        sys.exit("link_unwind_gc: the set of live functions did not settle")


if __name__ == "__main__":
    main()
