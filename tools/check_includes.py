#!/usr/bin/env python3
"""The include rules between the folders of src/, checked from the #include lines (a few hundred files: well under a
second).

  python3 tools/check_includes.py [--root DIR] [--programs FILE]

Rules:
  1. src/layout reaches the document layer through "document/document.h" only.
  2. Nothing below the viewer (the run-time, platform, base, markup, CSS, canvas, layout, document, element and
     back-end folders) includes a header of src/viewer, src/editor or app; and nothing below the element modules
     (the same folders but src/elements and src/backends) includes a header of src/elements.
  3. The editing core (src/editor/core; the control around it is the rest of src/editor) includes no platform/ui or
     viewer header, so that tests and htcli drive it without a display.
  4. The program links no testing library: no file of src/ outside src/canvas/testing and no file of app/ includes a
     header of src/canvas/testing, and (with --programs, written by CMake: one line "TARGET: LIB LIB ...", the
     libraries each program links directly or through others) no program links ht_canvas_testing.
Each broken rule prints "FILE:LINE: rule N: ..." and the exit code is 1. --root checks another tree than this
checkout (the rules' own test gives it a tree that breaks each rule once).
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

# Folders below the viewer: none of them may include the viewer, the editor or the program.
BELOW_VIEWER = ('src/platform/', 'src/base/', 'src/markup/', 'src/css/', 'src/canvas/', 'src/layout/',
                'src/document/', 'src/elements/', 'src/backends/')
ABOVE_THEM = ('viewer/', 'editor/', 'app/')
# Folders below the element modules: they never name the modules' classes (the modules override element virtuals).
BELOW_ELEMENTS = ('src/platform/', 'src/base/', 'src/markup/', 'src/css/', 'src/canvas/', 'src/layout/',
                  'src/document/')
TESTING = 'canvas/testing/'
TESTING_LIBRARY = 'ht_canvas_testing'


def sources(root, top):
    base = os.path.join(root, top)
    for folder, _, names in os.walk(base):
        for name in sorted(names):
            if name.endswith(('.h', '.cpp', '.inc')):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, '/')


def includes(root, path):
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def check_files(root):
    errors = []
    for path in list(sources(root, 'src')) + list(sources(root, 'app')):
        for line, header in includes(root, path):
            where = f'{path}:{line}'
            if path.startswith('src/layout/') and header.startswith('document/') and header != 'document/document.h':
                errors.append(f'{where}: rule 1: layout reaches the document through "document/document.h" only, '
                              f'not "{header}"')
            if path.startswith(BELOW_VIEWER) and header.startswith(ABOVE_THEM):
                errors.append(f'{where}: rule 2: nothing below the viewer includes "{header}"')
            if path.startswith(BELOW_ELEMENTS) and header.startswith('elements/'):
                errors.append(f'{where}: rule 2: nothing below the element modules includes "{header}"')
            if path.startswith('src/editor/core/') and header.startswith(('platform/ui/', 'viewer/')):
                errors.append(f'{where}: rule 3: the editing core includes no user-interface header ("{header}")')
            if header.startswith(TESTING) and not path.startswith('src/canvas/testing/'):
                errors.append(f'{where}: rule 4: only tools, tests, fuzz targets and benchmarks include the test '
                              f'canvas ("{header}")')
    return errors


def check_programs(listing):
    errors = []
    with open(listing, encoding='utf-8') as f:
        for line in f:
            target, _, libraries = line.partition(':')
            if TESTING_LIBRARY in libraries.split():
                errors.append(f'{listing}: rule 4: the program {target.strip()} links {TESTING_LIBRARY}')
    return errors


def main(argv):
    root, programs, args = ROOT, None, argv[1:]
    while len(args) >= 2 and args[0] in ('--root', '--programs'):
        if args[0] == '--root':
            root = os.path.abspath(args[1])
        else:
            programs = args[1]
        args = args[2:]
    if args:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    errors = check_files(root)
    if programs:
        errors += check_programs(programs)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
