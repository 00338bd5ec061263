#!/usr/bin/env python3
"""Cuts the game's fonts down to the glyphs its text can use: printable ASCII, a few signs the
game draws beside its strings, and every character of every language file (assets/lang/*.json).

    cut_fonts.py --lang assets/lang --out build/fonts LATIN.ttf CJK.ttc:FACE

Each font keeps only the characters no font before it has: the Latin font (DejaVu Sans Bold)
keeps Latin, Greek and Cyrillic, the next (Noto Sans CJK) keeps kana and CJK. Every cut font
is written to the out folder under the name the game looks for: the Latin one as
DejaVuSans-Bold.ttf, the CJK one as NotoSansCJK-Bold.otf. Characters that no font has are
named, with the language file that uses them, on the standard error (the glyph test fails on
them too)."""
import argparse
import json
import os
import sys

# The game's own signs beside the strings: the ellipsis, the times sign, the spaces that keep a
# number with its unit, and the replacement character drawn for text that is not UTF-8.
EXTRA = "?\u2026\u00d7\u00a0\u202f\ufffd"
NAMES = ["DejaVuSans-Bold.ttf", "NotoSansCJK-Bold.otf"]


def fail(message):
    sys.exit("cut_fonts.py: " + message)


def language_text(folder):
    """{character: first language file that uses it} over every name and string in the folder."""
    used = {}
    if not os.path.isdir(folder):
        return used
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        path = os.path.join(folder, name)
        try:
            with open(path, encoding="utf-8") as f:
                doc = json.load(f)
        except (OSError, ValueError) as e:
            fail(f"{path}: {e}")
        if not isinstance(doc, dict) or not isinstance(doc.get("strings"), dict):
            fail(f'{path}: not an object with a "strings" object')
        texts = [doc.get("name", "")]
        for english, text in doc["strings"].items():
            texts.append(english)
            texts.extend(text.values() if isinstance(text, dict) else [text])
        for text in texts:
            if not isinstance(text, str):
                fail(f"{path}: a string that is not text: {text!r}")
            for c in text:
                used.setdefault(c, path)
    return used


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lang", required=True, help="the folder of the language files")
    parser.add_argument("--out", required=True, help="the folder the cut fonts are written to")
    parser.add_argument("fonts", nargs="+", help="font files in fallback order; FILE:N for face N of a collection")
    args = parser.parse_args()
    if len(args.fonts) > len(NAMES):
        fail(f"at most {len(NAMES)} fonts, not {len(args.fonts)}")
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        fail("needs fontTools (Debian's python3-fonttools)")

    used = {chr(c): "ASCII" for c in range(32, 127)}
    for c in EXTRA:
        used.setdefault(c, "the game's signs")
    for c, where in language_text(args.lang).items():
        used.setdefault(c, where)
    wanted = set(map(ord, used))
    os.makedirs(args.out, exist_ok=True)
    options = subset.Options()
    options.layout_features = []  # the game lays out glyph by glyph: no shaping tables
    options.hinting = False        # nor hinting: it rasterizes unhinted
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]  # the copyright and the names, for the licence
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # a font editor's timestamps
    for given, out_name in zip(args.fonts, NAMES):
        path, _, face = given.partition(":")
        if not os.path.isfile(path):
            fail(f"no font file {path}")
        font = TTFont(path, fontNumber=int(face or 0), lazy=False)
        cmap = set(font.getBestCmap())
        keep = wanted & cmap
        wanted -= keep
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=sorted(keep))
        subsetter.subset(font)
        font.save(os.path.join(args.out, out_name))
    for c in sorted(wanted):
        print(f"cut_fonts.py: no font has U+{c:04X} {chr(c)!r}, used in {used[chr(c)]}", file=sys.stderr)


if __name__ == "__main__":
    main()
