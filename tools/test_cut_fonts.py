#!/usr/bin/env python3
"""The font cut on a few strings of four languages: each character goes to the first font that
has it (accented Latin and Cyrillic stay in DejaVu though Noto Sans CJK has them too), ASCII's
outlines and advances are untouched, a character no font has is named with its file, and a
broken language file stops the cut with its name."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

try:
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("test_cut_fonts: fontTools is missing (Debian: python3-fonttools; bash scripts/setup.sh installs it)")

HERE = os.path.dirname(os.path.abspath(__file__))
LATIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"


def cut(lang, out):
    return subprocess.run([sys.executable, os.path.join(HERE, "cut_fonts.py"), "--lang", lang, "--out", out,
                           LATIN, CJK + ":2"], capture_output=True, text=True)


def write(folder, name, doc):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(doc if isinstance(doc, str) else json.dumps(doc, ensure_ascii=False))


@unittest.skipUnless(os.path.exists(LATIN) and os.path.exists(CJK), "needs fonts-dejavu-core and fonts-noto-cjk")
class CutTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.lang = os.path.join(self.dir.name, "lang")
        self.out = os.path.join(self.dir.name, "fonts")

    def tearDown(self):
        self.dir.cleanup()

    def test_each_character_goes_to_the_first_font_that_has_it(self):
        write(self.lang, "fr.json", {"name": "Français", "strings": {"Level {0}": "Niveau {0} – « é »"}})
        write(self.lang, "ru.json", {"name": "Русский", "strings": {"{0} enemies": {"one": "{0} враг", "few": "{0} врага"}}})
        write(self.lang, "ja.json", {"name": "日本語", "strings": {"TAP TO PLAY": "タップ！"}})
        write(self.lang, "hi.json", {"name": "क", "strings": {}})
        run = cut(self.lang, self.out)
        self.assertEqual(run.returncode, 0, run.stderr)
        latin = set(TTFont(os.path.join(self.out, "DejaVuSans-Bold.ttf")).getBestCmap())
        cjk = set(TTFont(os.path.join(self.out, "NotoSansCJK-Bold.otf")).getBestCmap())
        for c in "Aa~çé«»–Руйвг…×\ufffd":
            self.assertIn(ord(c), latin, c)
            self.assertNotIn(ord(c), cjk, c)
        for c in "日本語タップ！":
            self.assertIn(ord(c), cjk, c)
        self.assertNotIn(ord("ж"), latin, "a character no string uses")
        self.assertNotIn(ord("क"), latin | cjk)
        self.assertIn("no font has U+0915 'क', used in " + os.path.join(self.lang, "hi.json"), run.stderr)

    def test_ascii_keeps_its_outlines_and_advances(self):
        run = cut(self.lang, self.out)  # no language files: ASCII and the game's signs alone
        self.assertEqual(run.returncode, 0, run.stderr)
        whole, ours = TTFont(LATIN), TTFont(os.path.join(self.out, "DejaVuSans-Bold.ttf"))
        for name in ("head", "hhea"):
            for field in ("unitsPerEm", "ascent", "descent", "lineGap"):
                if hasattr(whole[name], field):
                    self.assertEqual(getattr(whole[name], field), getattr(ours[name], field), field)
        for code in range(32, 127):
            a, b = whole.getBestCmap()[code], ours.getBestCmap()[code]
            self.assertEqual(whole["hmtx"][a], ours["hmtx"][b], chr(code))
            self.assertEqual(whole["glyf"][a].getCoordinates(whole["glyf"])[0],
                             ours["glyf"][b].getCoordinates(ours["glyf"])[0], chr(code))

    def test_a_broken_language_file_stops_the_cut_with_its_name(self):
        for name, text, says in [("broken.json", '{"strings": ', "broken.json: Expecting value"),
                                 ("flat.json", '{"name": "x"}', 'flat.json: not an object with a "strings" object'),
                                 ("odd.json", '{"strings": {"Go": 3}}', "odd.json: a string that is not text: 3")]:
            with self.subTest(name):
                write(self.lang, name, text)
                run = cut(self.lang, self.out)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(says, run.stderr)
                os.remove(os.path.join(self.lang, name))


if __name__ == "__main__":
    unittest.main()
