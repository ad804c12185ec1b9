#!/usr/bin/env python3
"""The include-rule check fails on each broken rule and passes a tree that keeps them all.

  python3 check_includes_test.py CHECK_INCLUDES_PY

Builds small trees in a scratch folder and runs the check over them with --root (and --programs for the link half
of the testing-library rule), so that a check that stopped reading a rule would show here, not pass silently.
"""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
failures = []


def tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


def run(files, programs=None):
    with tempfile.TemporaryDirectory() as root:
        tree(root, files)
        args = [sys.executable, CHECK, '--root', root]
        if programs is not None:
            listing = os.path.join(root, 'programs.txt')
            with open(listing, 'w', encoding='utf-8') as f:
                f.write(programs)
            args += ['--programs', listing]
        done = subprocess.run(args, capture_output=True, text=True)
        return done.returncode, done.stdout


def expect(name, files, code, rows=(), programs=None):
    got, out = run(files, programs)
    if got != code:
        failures.append(f'{name}: exit code {got}, expected {code}; output:\n{out}')
    for row in rows:
        if row not in out:
            failures.append(f'{name}: no row "{row}" in:\n{out}')


# A tree that keeps every rule: layout through document.h, the viewer over the modules, the editor's control on the
# viewer, a test canvas that includes itself, and a program that links no testing library.
KEPT = {
    'src/layout/flow.cpp': '#include "document/document.h"\n#include "layout/element.h"\n',
    'src/document/document.cpp': '#include "layout/element.h"\n#include "canvas/canvas.h"\n',
    'src/elements/tables/table_paint.cpp': '#include "document/document_paint.h"\n',
    'src/viewer/viewer_panel.cpp': '#include "elements/image_element.h"\n#include "platform/ui/controls/edit.h"\n',
    'src/editor/core/caret.cpp': '#include "document/document.h"\n#include "platform/rtl/types.h"\n',
    'src/editor/html_editor.cpp': '#include "viewer/viewer_panel.h"\n#include "platform/ui/forms.h"\n',
    'src/canvas/testing/test_canvas.cpp': '#include "canvas/testing/test_canvas.h"\n',
    'app/main.cpp': '#include "viewer/viewer_panel.h"\n#include "editor/html_editor.h"\n',
}
expect('a tree that keeps the rules passes', KEPT, 0,
       programs='htviewer: ht_viewer ht_elements ht_canvas\nchat: ht_viewer ht_canvas\n')

CASES = [
    ('layout reaches the document through another header',
     {'src/layout/flow.cpp': '#include "document/document.h"\n  #  include "document/html_global.h"\n'},
     ['src/layout/flow.cpp:2: rule 1:', '"document/html_global.h"']),
    ('the document includes the viewer',
     {'src/document/document.cpp': '#include "viewer/viewer_panel.h"\n'},
     ['src/document/document.cpp:1: rule 2:']),
    ('an element module includes the editor',
     {'src/elements/image_element.cpp': '#include "editor/core/caret.h"\n'},
     ['src/elements/image_element.cpp:1: rule 2:']),
    ('layout names an element module',
     {'src/layout/element.cpp': '#include "elements/tables/table_elements.h"\n'},
     ['src/layout/element.cpp:1: rule 2:']),
    ('the platform includes the program',
     {'src/platform/ui/forms.cpp': '#include "app/chat_window.h"\n'},
     ['src/platform/ui/forms.cpp:1: rule 2:']),
    ('the editing core includes a control',
     {'src/editor/core/commands.cpp': '#include "document/document.h"\n#include "platform/ui/controls/edit.h"\n'},
     ['src/editor/core/commands.cpp:2: rule 3:']),
    ('the editing core includes the viewer',
     {'src/editor/core/undo.h': '#include "viewer/viewer_panel.h"\n'},
     ['src/editor/core/undo.h:1: rule 3:']),
    ('the program includes the test canvas',
     {'app/main.cpp': '#include "canvas/testing/test_canvas.h"\n'},
     ['app/main.cpp:1: rule 4:']),
    ('a library includes the test canvas',
     {'src/viewer/viewer_panel.cpp': '#include "canvas/testing/test_canvas.h"\n'},
     ['src/viewer/viewer_panel.cpp:1: rule 4:']),
]
for name, files, rows in CASES:
    expect(name, {**KEPT, **files}, 1, rows)

expect('a program that links the testing library fails', KEPT, 1,
       ['rule 4: the program chat links ht_canvas_testing'],
       programs='htviewer: ht_viewer ht_canvas\nchat: ht_viewer ht_canvas_testing ht_canvas\n')
code = subprocess.run([sys.executable, CHECK, '--bogus'], capture_output=True).returncode
if code != 2:
    failures.append(f'an unknown argument: exit code {code}, expected 2 (usage)')

for f in failures:
    print(f)
print('every rule caught' if not failures else f'{len(failures)} failed')
sys.exit(1 if failures else 0)
