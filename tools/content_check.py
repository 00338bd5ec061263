"""The command line the content scripts share: with no option a script writes its files under
assets/; with --check it writes them into a scratch folder instead and compares each one with the
committed file, so a hand edit of a generated file, or a script change whose output was never
committed, is caught before it ships."""
import argparse
import filecmp
import os
import sys
import tempfile


def run(description, write_all, root):
    """`write_all(folder)` writes every file under `folder` and returns their relative paths."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--check", action="store_true",
                        help="write into a scratch folder and compare every file with the committed one; "
                             "exit 1 if any differs or is missing")
    args = parser.parse_args()
    if not args.check:
        write_all(root)
        return 0
    script = os.path.basename(sys.argv[0])
    problems = []
    with tempfile.TemporaryDirectory(prefix="content-check-") as scratch:
        written = write_all(scratch)
        for path in sorted(written):
            committed = os.path.join(root, path)
            if not os.path.isfile(committed):
                problems.append("missing: assets/%s (%s writes it)" % (path, script))
            elif not filecmp.cmp(os.path.join(scratch, path), committed, shallow=False):
                problems.append("differs: assets/%s (run tools/%s and commit its output)" % (path, script))
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    print("%s: every file it writes (%d) is the committed one" % (script, len(written)))
    return 0
