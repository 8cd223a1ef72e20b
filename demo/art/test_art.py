#!/usr/bin/env python3
"""Checks of the picture build's own machinery: layout lists, the table check,
recipe lists and cache keys. Run: python3 demo/art/test_art.py"""

import os
import shutil
import struct
import tempfile
import unittest
import zlib

import art


def png(path, w, h):
    """A minimal RGBA PNG of w x h (transparent)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + b"\0" * 4 * w for _ in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


HEAD = "@table S/layout.csv\n@lines 4\n"

# (name, layout list, pictures {stage path: (w, h)}, expected error or the table's text)
LAYOUT_CASES = [
    ("sizes from the pictures, placeholders for missing lines",
     HEAD + "1 sprite 0 0 * * a.png bg\n3 hit 10 20 30 40 - button\n",
     {"S/a.png": (64, 32)},
     "bg,sprite,0,0,64,32,a.png\n,\nbutton,hit,10,20,30,40\n,\n"),
    ("ranges, expressions and picture lists",
     HEAD + "1..3 sprite 10+5*i n*2 * * a.png|b.png|a.png item\n",
     {"S/a.png": (8, 8), "S/b.png": (9, 7)},
     "item,sprite,10,2,8,8,a.png\nitem,sprite,15,4,9,7,b.png\nitem,sprite,20,6,8,8,a.png\n,\n"),
    ("blank.png may state the size of what replaces it",
     HEAD + "1 sprite 0 0 125 69 blank.png thumb\n", {"S/blank.png": (1, 1)},
     "thumb,sprite,0,0,125,69,blank.png\n,\n,\n,\n"),
    ("a composite part keeps its two filler bytes",
     "@table C/x.cpc\n@lines 2\n1 base 0 0 0 0 base.png base\n2 part 5 6 * * __p.png shirt\n",
     {"C/base.png": (40, 80), "C/p.png": (10, 12)},
     "base,base,0,0,0,0,base.png\nshirt,part,5,6,10,12,__p.png\n"),
    ("copies into other folders",
     HEAD + "@copyto 1 CG\n1 sprite 0 0 * * a.png bg\n", {"S/a.png": (4, 4)},
     "bg,sprite,0,0,4,4,a.png\n,\n,\n,\n"),
    ("missing picture", HEAD + "1 sprite 0 0 * * a.png bg\n", {}, "no picture"),
    ("stated size differs from the picture", HEAD + "1 sprite 0 0 10 10 a.png bg\n",
     {"S/a.png": (11, 10)}, "the line says 10x10"),
    ("a sprite without a picture", HEAD + "1 sprite 0 0 10 10 - bg\n", {}, "without a picture"),
    ("a size from no picture", HEAD + "1 hit 0 0 * 10 - button\n", {}, "size * without a picture"),
    ("a line beyond @lines", HEAD + "5 hit 0 0 1 1 - button\n", {}, "beyond @lines"),
    ("a line given twice", HEAD + "1..2 hit 0 0 1 1 - b\n2 hit 0 0 1 1 - b\n", {}, "given twice"),
    ("too few pictures in a list", HEAD + "1..3 sprite 0 0 * * a.png|b.png x\n",
     {"S/a.png": (1, 1), "S/b.png": (1, 1)}, "2 pictures for 3 lines"),
    ("a sub-folder without the picture", HEAD + "@folder 1..2 SD00\n1 sprite 0 0 * * a.png x\n",
     {"S/a.png": (1, 1)}, "no picture"),
    ("no @lines", "@table S/layout.csv\n1 hit 0 0 1 1 - b\n", {}, "@lines are required"),
]


class LayoutTest(unittest.TestCase):
    def run_case(self, text, pictures):
        tmp = tempfile.mkdtemp(prefix="art-test-")
        self.addCleanup(shutil.rmtree, tmp)
        stage = os.path.join(tmp, "stage")
        for path, (w, h) in pictures.items():
            png(os.path.join(stage, path), w, h)
        src = os.path.join(tmp, "list.txt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text)
        lay = art.Layout(src)
        lay.write(stage)
        lay.check(stage)
        return lay, stage

    def test_cases(self):
        for name, text, pictures, want in LAYOUT_CASES:
            with self.subTest(name):
                if "\n" in want:
                    lay, stage = self.run_case(text, pictures)
                    with open(os.path.join(stage, lay.table), "rb") as f:
                        self.assertEqual(f.read().decode("cp932"), want)
                else:
                    with self.assertRaises(art.BuildError) as err:
                        self.run_case(text, pictures)
                    self.assertIn(want, str(err.exception))

    def test_copies_land_in_every_folder(self):
        lay, stage = self.run_case(HEAD + "@copyto 1 CG Music\n1 sprite 0 0 * * a.png bg\n",
                                   {"S/a.png": (4, 4)})
        for folder in ("S", "S/CG", "S/Music"):
            self.assertEqual(art.png_size(os.path.join(stage, folder, "a.png")), (4, 4))

    # The check reads the written table back; a table changed after writing fails.
    TAMPERED = [
        ("a width changed", b"bg,sprite,0,0,65,32,a.png\n,\n,\n,\n", "the line says 65x32"),
        ("a row lost", b"bg,sprite,0,0,64,32,a.png\n,\n,\n", "3 rows, want 4"),
        ("a placeholder filled", b"bg,sprite,0,0,64,32,a.png\n,\nx,hit,0,0,1,1\n,\n", "placeholder"),
        ("CR LF line ends", b"bg,sprite,0,0,64,32,a.png\r\n,\r\n,\r\n,\r\n", "CR in a table"),
        ("a picture renamed", b"bg,sprite,0,0,64,32,b.png\n,\n,\n,\n", "missing"),
        ("empty lines do not count as rows", b"bg,sprite,0,0,64,32,a.png\n\n,\n,\n", "3 rows, want 4"),
        ("nor lines of tabs alone", b"bg,sprite,0,0,64,32,a.png\n\t\n,\n,\n", "3 rows, want 4"),
    ]

    def test_tampered_tables_fail(self):
        for name, data, want in self.TAMPERED:
            with self.subTest(name):
                lay, stage = self.run_case(HEAD + "1 sprite 0 0 * * a.png bg\n", {"S/a.png": (64, 32)})
                with open(os.path.join(stage, lay.table), "wb") as f:
                    f.write(data)
                with self.assertRaises(art.BuildError) as err:
                    lay.check(stage)
                self.assertIn(want, str(err.exception))


FUNCS = {"box": "box() {\n  helper\n}", "helper": "helper() {\n  :\n}", "other": "other() {\n  :\n}"}

# (name, recipe lines, expected error or the list of destinations)
RECIPE_CASES = [
    ("one destination", "A/a.png box 1 2\n", [["A/a.png"]]),
    ("braces and commas", "A/{x,y}/a.png,B/b.png box\n", [["A/x/a.png", "A/y/a.png", "B/b.png"]]),
    ("comments and blank lines", "# note\n\nA/a.png box\n", [["A/a.png"]]),
    ("unknown function", "A/a.png nothing\n", "unknown picture function"),
    ("a destination made twice", "A/a.png box 1\nA/A.png box 2\n", "is also made by"),
]


class RecipeTest(unittest.TestCase):
    def read(self, text):
        folder = tempfile.mkdtemp(prefix="art-test-")
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(folder, "list.txt"), "w", encoding="utf-8") as f:
            f.write(text)
        return art.read_recipes(FUNCS, folder)

    def test_cases(self):
        for name, text, want in RECIPE_CASES:
            with self.subTest(name):
                if isinstance(want, list):
                    self.assertEqual([d for d, _, _ in self.read(text)], want)
                else:
                    with self.assertRaises(art.BuildError) as err:
                        self.read(text)
                    self.assertIn(want, str(err.exception))

    def test_kit_is_split_into_functions(self):
        kit = ("# a comment\nRED=1\none() { echo 1; }\nFLAGS=(-strip)\n"
               "two() {\n  one\n}\n# another comment\n")
        preamble, funcs = art.read_kit(kit)
        self.assertEqual(sorted(funcs), ["one", "two"])
        self.assertEqual(funcs["one"], "one() { echo 1; }")
        self.assertEqual(preamble, "RED=1\nFLAGS=(-strip)")
        self.assertEqual(art.reached(funcs, "two"), ["one", "two"])

    def test_references(self):
        recipes = self.read("A/a.png box 1\nB/b.png box @A/a.png\n")
        keys, deps = art.plan_keys(recipes, "", FUNCS, "v")
        self.assertEqual(deps, {0: [], 1: [0]})
        changed = self.read("A/a.png box 2\nB/b.png box @A/a.png\n")
        keys2, _ = art.plan_keys(changed, "", FUNCS, "v")
        self.assertNotEqual(keys[1], keys2[1], "a change upstream must redraw the picture that reads it")
        for text, want in (("B/b.png box @A/none.png\n", "made by no recipe"),
                           ("A/a.png box @A/a.png\n", "reads itself")):
            with self.assertRaises(art.BuildError) as err:
                art.plan_keys(self.read(text), "", FUNCS, "v")
            self.assertIn(want, str(err.exception))

    def test_keys_follow_the_functions_reached(self):
        def key(words=("box", "1"), preamble="", version="v", **changed):
            funcs = dict(FUNCS)
            funcs.update({f: f"{f}() {{\n  {body}\n}}" for f, body in changed.items()})
            return art.recipe_key(list(words), preamble, funcs, version)

        named = ("box", "other", "1")  # `tinted COLOUR PCT figure ...` draws a figure
        cases = [
            # (what changes, key after the change, key before, whether it must differ)
            ("the recipe's words", key(("box", "2")), key(), True),
            ("a function it calls", key(helper="x"), key(), True),
            ("the palette", key(preamble="RED=1"), key(), True),
            ("the ImageMagick version", key(version="w"), key(), True),
            ("a function it never reaches", key(other="y"), key(), False),
            ("a function named among its arguments", key(named, other="y"), key(named), True),
        ]
        for name, after, before, differs in cases:
            with self.subTest(name):
                self.assertEqual(after != before, differs)

if __name__ == "__main__":
    unittest.main()
