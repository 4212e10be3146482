#!/usr/bin/env python3
"""Turns every ```nsis block of the reference into an installer that records
what the block's annotations promise. Usage: extract_examples.py REFERENCE OUTDIR

An annotation is a comment at the end of a line of the example:
  ; => $0 == "text"      the variable holds exactly this text afterwards
  ; => $0 =~ "regex"     ... text matching the regex in full
  ; => stack empty       nothing is left on the stack
  ; => log has "text"    the installer log holds this text (checked after the run)
Each block becomes OUTDIR/<name>/case.nsi with `expected` and `log_has` beside
it; <name> comes from the nearest heading above the block."""
import os
import re
import sys

NOTE = re.compile(r';\s*=>\s*(.*)$')


def slug(text):
    return re.sub(r'[^a-z0-9]+', '_', text.lower()).strip('_')[:40]


def main():
    ref, out = sys.argv[1], sys.argv[2]
    lines = open(ref, encoding='utf-8').read().split('\n')
    heading, blocks, i = 'top', [], 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('#'):
            heading = line.lstrip('#').strip()
        if line.strip() == '```nsis':
            start = i + 1
            j = start
            while lines[j].strip() != '```':
                j += 1
            blocks.append((heading, start + 1, lines[start:j]))
            i = j
        i += 1
    used = {}
    for heading, first_line, body in blocks:
        name = slug(heading) or 'example'
        used[name] = used.get(name, 0) + 1
        if used[name] > 1:
            name += f'_{used[name]}'
        d = os.path.join(out, name)
        os.makedirs(d, exist_ok=True)
        nsi, expected, log_has = [], [], []
        for k, text in enumerate(body):
            ref_line = first_line + k
            if text.strip() == 'Unicode true':
                nsi.append('; (Unicode true: set by the frame)')
                continue
            nsi.append(text)
            m = NOTE.search(text)
            if not m:
                continue
            note, label = m.group(1).strip(), f'line{ref_line}'
            indent = re.match(r'\s*', text).group(0)
            if mm := re.fullmatch(r'(\$\w+)\s*==\s*"(.*)"', note):
                nsi.append(f'{indent}!insertmacro _DocNote "{label}" "{mm.group(1)}"')
                expected.append(f'{label}={mm.group(2)}')
            elif mm := re.fullmatch(r'(\$\w+)\s*=~\s*"(.*)"', note):
                nsi.append(f'{indent}!insertmacro _DocNote "{label}" "{mm.group(1)}"')
                expected.append(f'{label}~{mm.group(2)}')
            elif note == 'stack empty':
                nsi.append(f'{indent}!insertmacro _DocStackEmpty "{label}"')
                expected.append(f'{label}=empty')
            elif mm := re.fullmatch(r'log has "(.*)"', note):
                log_has.append(mm.group(1))
            else:
                sys.exit(f'{ref}:{ref_line}: unknown annotation: {note}')
        with open(os.path.join(d, 'case.nsi'), 'w', encoding='utf-8') as f:
            f.write(f'; From {os.path.basename(ref)} line {first_line}.\n')
            f.write('!include "${FRAME}"\n' + '\n'.join(nsi) + '\n')
        with open(os.path.join(d, 'expected'), 'w', encoding='utf-8') as f:
            f.write(''.join(e + '\n' for e in expected))
        with open(os.path.join(d, 'log_has'), 'w', encoding='utf-8') as f:
            f.write(''.join(t + '\n' for t in log_has))
        print(name)


if __name__ == '__main__':
    main()
