#!/usr/bin/env python3
"""Draws the demo game's pictures and writes its picture tables.

usage: art.py TOOL STAGE CACHE
       art.py preview STAGE TABLE LINES OUT.png [BACKGROUND]   (LINES: 1-12,22)

  TOOL   velmora-tool; every picture goes through `pic encode`, which refuses
         a picture the game cannot read
  STAGE  staging folder: Screen/, Picture/, Chara/, Mask/ (packed into the
         archives) and plain/ (copied into the game folder as is)
  CACHE  a folder kept between builds

Inputs, all beside this file:
  lib.sh          the drawing kit (palette and picture functions)
  pictures/*.txt  recipes: `DEST[,DEST...] FUNCTION ARGS...`, one picture a line;
                  DEST is a path under STAGE, `{a,b}` in it expands to several
  layouts/*.txt   layout tables: which picture each line shows and where
  tables/**       short tables written by hand in UTF-8, converted to CP932

A picture is drawn only when the cache has no result for its recipe: the key
is a hash of the recipe, the text of every lib.sh function it reaches, the
palette and the ImageMagick version. Layout tables take the width and height
of each sprite line from the staged picture, and every table is read back
afterwards the way the game reads it and checked against the pictures.
"""

import concurrent.futures
import hashlib
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

ART = os.path.dirname(os.path.abspath(__file__))
JOBS = 2


class BuildError(Exception):
    pass


# --- the drawing kit ------------------------------------------------------------

def read_kit(text=None):
    """Splits lib.sh into its functions; returns (preamble, {name: body})."""
    if text is None:
        with open(os.path.join(ART, "lib.sh"), encoding="utf-8") as f:
            text = f.read()
    funcs = {}
    # a function ends at the end of its first line when that line closes it
    # (`blank() { ...; }`), else at the first line that is a lone "}"
    pattern = re.compile(r"^([a-z_][a-z0-9_]*)\(\) \{(?:[^\n]*\}[ \t]*$|.*?^\}$)", re.M | re.S)
    for m in pattern.finditer(text):
        funcs[m.group(1)] = m.group(0)
    # what lies between the functions (the palette, the flags) counts without
    # its comments, so that rewording a comment redraws nothing
    rest = pattern.sub("", text).splitlines()
    preamble = "\n".join(l for l in rest if l.strip() and not l.lstrip().startswith("#"))
    return preamble, funcs


def reached(funcs, name):
    """The functions `name` calls, directly or not, itself included."""
    seen, todo = set(), [name]
    while todo:
        f = todo.pop()
        if f in seen or f not in funcs:
            continue
        seen.add(f)
        todo.extend(w for w in re.findall(r"[a-z_][a-z0-9_]*", funcs[f]) if w in funcs)
    return sorted(seen)


def magick_version():
    out = subprocess.run(["convert", "-version"], capture_output=True, text=True, check=True)
    return out.stdout.splitlines()[0]


# --- recipes --------------------------------------------------------------------

def expand_braces(dest):
    m = re.search(r"\{([^{}]*)\}", dest)
    if not m:
        return [dest]
    out = []
    for alt in m.group(1).split(","):
        out.extend(expand_braces(dest[: m.start()] + alt + dest[m.end():]))
    return out


def read_recipes(funcs, folder=None):
    recipes = []  # (dests, words, where)
    folder = folder or os.path.join(ART, "pictures")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt"):
            continue
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for no, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            where = f"pictures/{name}:{no}"
            dest_field, _, rest = line.partition(" ")
            words = shlex.split(rest)
            if not words or words[0] not in funcs:
                raise BuildError(f"{where}: unknown picture function {words[:1]}")
            dests = [d for part in re.split(r",(?![^{]*\})", dest_field) for d in expand_braces(part)]
            recipes.append((dests, words, where))
    seen = {}
    for dests, _, where in recipes:
        for d in dests:
            if d.lower() in seen:
                raise BuildError(f"{where}: {d} is also made by {seen[d.lower()]}")
            seen[d.lower()] = where
    return recipes


def recipe_key(words, preamble, funcs, version):
    """The cache key of a recipe. Functions count when the recipe calls them
    or names them among its arguments (`tinted ... figure ...` draws a figure)."""
    h = hashlib.sha256()
    h.update(version.encode())
    h.update(preamble.encode())
    used = set()
    for w in words:
        if w in funcs:
            used.update(reached(funcs, w))
    for f in sorted(used):
        h.update(funcs[f].encode())
    h.update("\0".join(words).encode())
    return h.hexdigest()[:32]


def plan_keys(recipes, preamble, funcs, version):
    """The cache key of every recipe, and the recipes each one reads.

    A word `@DEST` names the picture that another recipe makes for DEST; the
    drawing function gets that picture's file, and the key holds the other
    recipe's key in its place, so a change there redraws this one too."""
    maker = {d: i for i, (dests, _, _) in enumerate(recipes) for d in dests}
    keys, deps = {}, {}

    def key(i, stack):
        if i in keys:
            return keys[i]
        dests, words, where = recipes[i]
        if i in stack:
            raise BuildError(f"{where}: a picture that reads itself")
        parts, needs = [], []
        for w in words:
            if w.startswith("@"):
                j = maker.get(w[1:])
                if j is None:
                    raise BuildError(f"{where}: {w} is made by no recipe")
                parts.append("@" + key(j, stack | {i}))
                needs.append(j)
            else:
                parts.append(w)
        keys[i] = recipe_key(parts, preamble, funcs, version)
        deps[i] = needs
        return keys[i]

    for i in range(len(recipes)):
        key(i, frozenset())
    return keys, deps


def font_env():
    env = {}
    for var, family in (("FONT_JP", "IPAGothic"), ("FONT_JP_PROP", "IPAPGothic")):
        path, _, found = subprocess.run(["fc-match", "-f", "%{file}\n%{family}", family],
                                        capture_output=True, text=True, check=True).stdout.partition("\n")
        if family not in found.split(","):
            raise BuildError(f"the font {family} is missing (fonts-ipafont-gothic)")
        env[var] = path
    return env


def draw(tool, words, cached, where, fonts):
    """Runs one recipe and puts the checked result into the cache."""
    env = dict(os.environ, MAGICK_THREAD_LIMIT="1", **fonts)
    with tempfile.TemporaryDirectory(prefix="velmora-art-") as tmp:
        raw = os.path.join(tmp, "raw.png")
        cmd = ["bash", os.path.join(ART, "lib.sh"), words[0], raw] + words[1:]
        run = subprocess.run(cmd, capture_output=True, text=True, env=env, cwd=tmp)
        if run.returncode != 0 or not os.path.exists(raw):
            raise BuildError(f"{where}: {' '.join(words)} failed:\n{run.stderr}")
        part = cached[:-4] + ".part.png"
        enc = subprocess.run([tool, "pic", "encode", raw, part], capture_output=True, text=True)
        if enc.returncode != 0:
            raise BuildError(f"{where}: pic encode refused {' '.join(words)}:\n{enc.stderr}")
        os.replace(part, cached)


def build_pictures(tool, stage, cache):
    preamble, funcs = read_kit()
    version = magick_version()
    recipes = read_recipes(funcs)
    keys, deps = plan_keys(recipes, preamble, funcs, version)
    store = os.path.join(cache, "pictures")
    os.makedirs(store, exist_ok=True)

    def cached(i):
        return os.path.join(store, keys[i] + ".png")

    def resolved(i):
        maker = {d: j for j, (dests, _, _) in enumerate(recipes) for d in dests}
        return [cached(maker[w[1:]]) if w.startswith("@") else w for w in recipes[i][1]]

    first = {}
    for i in range(len(recipes)):
        first.setdefault(keys[i], i)
    todo = {i for i in first.values() if not os.path.exists(cached(i))}
    if todo:
        print(f"art: drawing {len(todo)} of {len(recipes)} pictures", flush=True)
        fonts = font_env()
        with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
            running = {}
            while todo or running:
                ready = [i for i in sorted(todo) if all(os.path.exists(cached(j)) for j in deps[i])]
                for i in ready:
                    todo.discard(i)
                    running[pool.submit(draw, tool, resolved(i), cached(i), recipes[i][2], fonts)] = i
                if not running:
                    raise BuildError("pictures wait for each other: " + ", ".join(recipes[i][2] for i in todo))
                done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
                for f in done:
                    del running[f]
                    if f.exception():
                        pool.shutdown(wait=True, cancel_futures=True)
                        raise f.exception()
    # pictures no recipe asks for any more leave the cache
    wanted = {keys[i] + ".png" for i in range(len(recipes))}
    for name in os.listdir(store):
        if name not in wanted:
            os.remove(os.path.join(store, name))
    made = {}
    for i, (dests, _, _) in enumerate(recipes):
        for d in dests:
            target = os.path.join(stage, d)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(cached(i), target)
            made[d] = target
    return made


# --- pictures on disk -----------------------------------------------------------

def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise BuildError(f"{path}: not a PNG")
    return struct.unpack(">II", head[16:24])


# --- layout tables --------------------------------------------------------------

class Layout:
    def __init__(self, path):
        self.src = os.path.relpath(path, ART)
        self.table = None
        self.lines = None
        self.copyto = []  # (first, last, [folders])
        self.subfolder = []  # (first, last, folder): where those lines' pictures lie
        self.rows = {}  # line -> (note, kind, x, y, w, h, picture)
        with open(path, encoding="utf-8") as f:
            raws = f.read().splitlines()
        for no, raw in enumerate(raws, 1):
            line = raw.split("#", 1)[0].strip() if not raw.lstrip().startswith("#") else ""
            if not line:
                continue
            where = f"{self.src}:{no}"
            words = line.split()
            if words[0] == "@table":
                self.table = words[1]
            elif words[0] == "@lines":
                self.lines = int(words[1])
            elif words[0] == "@folder":
                first, _, last = words[1].partition("..")
                self.subfolder.append((int(first), int(last or first), words[2]))
            elif words[0] == "@copyto":
                first, _, last = words[1].partition("..")
                self.copyto.append((int(first), int(last or first), words[2:]))
            else:
                self.add(words, where)
        if not self.table or not self.lines:
            raise BuildError(f"{self.src}: @table and @lines are required")
        for n in self.rows:
            if n > self.lines:
                raise BuildError(f"{self.src}: line {n} beyond @lines {self.lines}")

    def add(self, words, where):
        if len(words) < 7:
            raise BuildError(f"{where}: want LINE KIND X Y W H PICTURE [NOTE]")
        first, _, last = words[0].partition("..")
        first, last = int(first), int(last or first)
        kind, xs, ys, ws, hs, pic = words[1:7]
        note = words[7] if len(words) > 7 else ""
        pics = pic.split("|")
        if len(pics) > 1 and len(pics) != last - first + 1:
            raise BuildError(f"{where}: {len(pics)} pictures for {last - first + 1} lines")
        for i, n in enumerate(range(first, last + 1)):
            if n in self.rows:
                raise BuildError(f"{where}: line {n} given twice")
            env = {"i": i, "n": n}

            def num(expr):
                return expr if expr == "*" else int(eval(expr, {"__builtins__": {}}, env))

            p = pics[i] if len(pics) > 1 else pics[0]
            p = "" if p == "-" else p.format(**env)
            self.rows[n] = (note.format(**env), kind, num(xs), num(ys), num(ws), num(hs), p)

    def folder(self):
        return os.path.dirname(self.table)

    def folders_of(self, n):
        """The folder of line n's picture first, then those it is copied to."""
        own = [os.path.join(self.folder(), f) for a, b, f in self.subfolder if a <= n <= b]
        extra = [f for a, b, fs in self.copyto if a <= n <= b for f in fs]
        return (own or [self.folder()]) + [os.path.join(self.folder(), f) for f in extra]

    def write(self, stage):
        out = []
        for n in range(1, self.lines + 1):
            if n not in self.rows:
                out.append(",")
                continue
            note, kind, x, y, w, h, pic = self.rows[n]
            if pic:
                name = pic[2:] if pic.startswith("__") else pic
                home, *copies = self.folders_of(n)
                look = os.path.join(stage, home, name)
                for folder in copies:
                    if os.path.exists(look):
                        os.makedirs(os.path.join(stage, folder), exist_ok=True)
                        shutil.copyfile(look, os.path.join(stage, folder, name))
                if not os.path.exists(look):
                    raise BuildError(f"{self.src}: line {n}: no picture {look}")
                pw, ph = png_size(look)
                w = pw if w == "*" else w
                h = ph if h == "*" else h
            elif "*" in (w, h):
                raise BuildError(f"{self.src}: line {n}: size * without a picture")
            cells = [note, kind, str(x), str(y), str(w), str(h)] + ([pic] if pic else [])
            out.append(",".join(cells))
        data = ("\n".join(out) + "\n").encode("cp932")
        target = os.path.join(stage, self.table)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        return target

    def check(self, stage):
        """Reads the written table back as the game does and checks each line."""
        with open(os.path.join(stage, self.table), "rb") as f:
            data = f.read()
        if b"\r" in data:
            raise BuildError(f"{self.table}: CR in a table")
        rows = [l for l in data.split(b"\n") if any(0x20 <= c <= 0x7E or c >= 0x81 for c in l)]
        if len(rows) != self.lines:
            raise BuildError(f"{self.table}: {len(rows)} rows, want {self.lines}")
        for n, row in enumerate(rows, 1):
            cells = row.split(b",")
            declared = self.rows.get(n)
            if declared is None:
                if row != b",":
                    raise BuildError(f"{self.table}: line {n} should be a placeholder")
                continue
            kind = declared[1]
            if len(cells) > 6 and cells[6]:
                pic = cells[6].decode("cp932")
                look = pic[2:] if pic.startswith("__") else pic
                w, h = int(cells[4]), int(cells[5])
                for folder in self.folders_of(n):
                    path = os.path.join(stage, folder, look)
                    if not os.path.exists(path):
                        raise BuildError(f"{self.table}: line {n}: {folder}/{look} missing")
                    size = png_size(path)
                    free = look == "blank.png" or kind in ("digit", "base")
                    if not free and size != (w, h):
                        raise BuildError(f"{self.table}: line {n}: {look} is {size[0]}x{size[1]}, "
                                         f"the line says {w}x{h}")
            elif kind == "sprite":
                raise BuildError(f"{self.table}: line {n}: a sprite line without a picture")


def build_layouts(stage):
    folder = os.path.join(ART, "layouts")
    layouts = [Layout(os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith(".txt")]
    for lay in layouts:
        lay.write(stage)
    for lay in layouts:
        lay.check(stage)
    return layouts


def build_tables(stage):
    """Short hand-written tables: UTF-8 under tables/, CP932 in the stage."""
    root = os.path.join(ART, "tables")
    written = []
    for dirpath, _, names in os.walk(root):
        for name in sorted(names):
            src = os.path.join(dirpath, name)
            rel = os.path.relpath(src, root)
            dst = os.path.join(stage, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(dst, "wb") as out:
                subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932", src], stdout=out, check=True)
            written.append(rel)
    return written


def preview(stage, table, lines, out, base="#000000"):
    """Draws chosen sprite lines of a staged layout table into one picture,
    the way the screen shows them, to look at a screen without the game."""
    with open(os.path.join(stage, table), "rb") as f:
        data = f.read()
    rows = [l for l in data.split(b"\n") if any(0x20 <= c <= 0x7E or c >= 0x81 for c in l)]
    folder = os.path.join(stage, os.path.dirname(table))
    wanted = set()
    for part in lines.split(","):
        a, _, b = part.partition("-")
        wanted.update(range(int(a), int(b or a) + 1))
    cmd = ["convert", "-size", "1024x576", "xc:" + base]
    for n in sorted(wanted):
        cells = rows[n - 1].split(b",")
        if len(cells) > 6 and cells[6]:
            cmd += [os.path.join(folder, cells[6].decode("cp932")), "-geometry",
                    f"+{int(cells[2])}+{int(cells[3])}", "-composite"]
    subprocess.run(cmd + [out], check=True)


def main(argv):
    if len(argv) >= 5 and argv[1] == "preview":
        preview(*argv[2:])
        return 0
    if len(argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    tool, stage, cache = (os.path.abspath(a) for a in argv[1:])
    try:
        made = build_pictures(tool, stage, cache)
        tables = build_tables(stage)
        layouts = build_layouts(stage)
    except BuildError as e:
        print(f"art: {e}", file=sys.stderr)
        return 1
    print(f"art: {len(made)} pictures, {len(layouts)} layout tables, {len(tables)} other tables")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
