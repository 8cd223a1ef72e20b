#!/usr/bin/env python3
"""Checks a built game folder with velmora-tool, the way the game reads it.

    python3 demo/check.py [--keep-going] TOOL OUT

Every archive must list; every table must dump, layout tables with the row
count their screen needs; every picture a layout, a table or the scenario
names must decode, with the size its layout line gives; every sound must
decode; the scenario's speakers, voices, variables, scenes and the tables'
keys must be names the program knows (`velmora-tool data`). The scenario is
walked with `scc trace` along every combination of its choices, and so is
each scene-replay source. Stops at the first failure with exit status 1.
"""
import concurrent.futures
import itertools
import os
import re
import subprocess
import sys
import tempfile

TOOL = OUT = WORK = None
ARCHIVES = ["Screen.pak", "ADV/Picture.pak", "ADV/Chara.pak", "ADV/Mask.pak", "ADV/Sound.pak"]
SCREEN_W, SCREEN_H = 1024, 576
COLOUR_WORDS = {"black", "white", "blue", "red", "green", "yellow", "cyan"}
EMOTION_PICTURES = ["Question", "Indignation02", "Indignation01_1", "Indignation01_2", "Sweat01", "Sweat02_1",
                    "Sweat02_2", "Thunder", "Glad01_1", "Glad01_2"]
# Layout tables every game folder needs and the lines each screen reads.
SCREEN_LAYOUTS = [
    ("Screen.pak|Logo", "layout.csv", 2),
    ("Screen.pak|Title", "layout.csv", 39),
    ("Screen.pak|MessageFrame", "layout.csv", 42),
    ("Screen.pak|LogScreen", "layout.csv", 10),
    ("Screen.pak|File", "layout.csv", 152),
    ("Screen.pak|Config", "layout.csv", 225),
    ("Screen.pak|Extra", "layout.csv", 531),
]
# Lines whose rectangle is one cell of a picture sheet: (table, first, last,
# cell size, sheet size). The file screen's digits are cells of one sheet.
SHEET_LINES = [("Screen.pak|File|layout.csv", 110, 130, (14, 18), (56, 54))]
MSGBOX_DESIGNS = [("mbyes.csv", 5), ("mbyesno.csv", 8)]
CHAPTER_CARDS = {"ADVMSG_CAPTER_OP": ("op", 9), "ADVMSG_CAPTER_1ST": ("1st", 8), "ADVMSG_CAPTER_2ND": ("2nd", 8)}
# Lines of the shared extras table by the screen that shows them: their
# pictures lie in Extra| and in that screen's folder.
EXTRA_FOLDERS = [(1, 20, ["CG", "Music", "Scene"]), (21, 105, ["CG"]), (106, 162, ["Scene"]),
                 (163, 284, ["Music"]), (512, 531, ["CG"])]
# SD animation lines (first, last) of SD00 ... SD14.
SD_LINES = [(3, 11), (12, 22), (23, 33), (34, 41), (42, 51), (52, 55), (56, 64), (65, 66), (67, 70), (71, 75),
            (76, 83), (84, 93), (94, 99), (100, 104), (105, 110)]


class CheckFailed(Exception):
    pass


# With --keep-going each picture, sound or table that fails is reported and
# the checks go on (for finding every missing piece at once).
KEEP_GOING = False
failures = []


def fail(message):
    raise CheckFailed(message)


def tool(*args, binary=False):
    result = subprocess.run([TOOL, *args], cwd=OUT, capture_output=True)
    if result.returncode != 0:
        fail(f"velmora-tool {' '.join(args)}: {result.stderr.decode('utf-8', 'replace').strip()}")
    return result.stdout if binary else result.stdout.decode("utf-8", "replace")


def data_list(name):
    return [line.split("\t") for line in tool("data", name).splitlines()]


# --- archives and tables ---------------------------------------------------

members = {}  # lower-case "archive|inner|path" -> the path as stored


def unescape(raw):
    """A field of `table dump` or `scc trace` back to text: the tool escapes
    every backslash byte, the second byte of a Shift-JIS character included."""
    if raw == b"\\N":
        return ""
    out, i = bytearray(), 0
    while i < len(raw):
        b = raw[i]
        if 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC:
            out += raw[i:i + 2]
            i += 3 if raw[i + 1:i + 3] == b"\\\\" else 2
        elif b == 0x5C and i + 1 < len(raw):
            out += {ord("t"): b"\t", ord("n"): b"\n", ord("r"): b"\r"}.get(raw[i + 1], raw[i + 1:i + 2])
            i += 2
        else:
            out.append(b)
            i += 1
    return out.decode("cp932", "replace")


def list_archives():
    for archive in ARCHIVES:
        if not os.path.isfile(os.path.join(OUT, archive)):
            fail(f"{archive} is missing")
        for line in tool("pak", "list", archive).splitlines():
            inner = line.rsplit("\t", 1)[0]
            members[f"{archive}|{inner}".lower()] = f"{archive}|{inner}"


def has_member(path):
    return path.lower() in members


tables = {}  # lower-case path -> rows


def table(path):
    """Rows of a table as the game reads it (cells decoded from Shift-JIS)."""
    if path.lower() not in tables:
        if not (has_member(path) if "|" in path else os.path.isfile(os.path.join(OUT, path))):
            fail(f"table {path} is missing")
        raw = tool("table", "dump", path, binary=True)
        tables[path.lower()] = [[unescape(cell) for cell in line.split(b"\t")] for line in raw.split(b"\n")[:-1]]
    return tables[path.lower()]


# --- pictures and sounds ---------------------------------------------------

decoded = {}  # (path, mask) -> (width, height)
sounds_decoded = {}  # path -> (frames, rate)


def halves(items):
    items = sorted(set(items))
    return [part for part in (items[:len(items) // 2], items[len(items) // 2:]) if part]


def prefetch_pictures(paths, mask=False):
    """Prepares many pictures in two runs of `pic size`; a run that fails
    leaves its pictures to be tried (and reported) one by one."""
    def run(part):
        result = subprocess.run([TOOL, "pic", "size", *(["--mask"] if mask else []), *part], cwd=OUT,
                                capture_output=True)
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            w, h, path = line.split("\t", 2)
            decoded[(path.lower(), mask)] = (int(w), int(h))

    todo = [p for p in paths if (p.lower(), mask) not in decoded]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        list(pool.map(run, halves(todo)))


def picture_size(path, mask=False):
    key = (path.lower(), mask)
    if key not in decoded:
        if "|" in path and not has_member(path.split("#")[0]):
            fail(f"picture {path} is missing")
        lines = tool("pic", "size", *(["--mask"] if mask else []), path).splitlines()
        w, h, _ = lines[0].split("\t", 2)
        decoded[key] = (int(w), int(h))
    return decoded[key]


def check_picture(path, size=None, at_most=None, mask=False):
    w, h = picture_size(path, mask)
    if size and (w, h) != tuple(size):
        fail(f"{path} is {w}x{h}, its layout says {size[0]}x{size[1]}")
    if at_most and (w > at_most[0] or h > at_most[1]):
        fail(f"{path} is {w}x{h}, larger than {at_most[0]}x{at_most[1]}")


def prefetch_sounds(paths):
    def run(part):
        result = subprocess.run([TOOL, "snd", "info", *part], cwd=OUT, capture_output=True)
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            frames, rate, _, _, path = line.split("\t", 4)
            sounds_decoded[path.lower()] = (int(frames), int(rate))

    todo = [p for p in paths if p.lower() not in sounds_decoded]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        list(pool.map(run, halves(todo)))


def check_sound(path):
    """Decodes a sound whole; returns its length in frames and its rate."""
    if path.lower() not in sounds_decoded:
        if not has_member(path):
            fail(f"sound {path} is missing")
        frames, rate, _ = tool("snd", "info", path).split("\t", 2)
        sounds_decoded[path.lower()] = (int(frames), int(rate))
    return sounds_decoded[path.lower()]


def guarded(function):
    def run(*args, **kwargs):
        try:
            return function(*args, **kwargs)
        except CheckFailed as e:
            if not KEEP_GOING:
                raise
            failures.append(str(e))
            print(f"check: {e}", file=sys.stderr)
            return None
    return run


def run_parallel(function, items):
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        return list(pool.map(guarded(function), items))


# --- layout tables ---------------------------------------------------------

def picture_lines(rows):
    """(line number, cell, width, height) of every line that names a picture."""
    for n, row in enumerate(rows, 1):
        if len(row) > 6 and row[6]:
            w = int(row[4]) if len(row) > 4 and row[4].lstrip("-").isdigit() else 0
            h = int(row[5]) if len(row) > 5 and row[5].lstrip("-").isdigit() else 0
            yield n, row[6], w, h


def check_layout(folder, name, lines, exact=True, folders_of_line=None):
    rows = table(f"{folder}|{name}")
    if (len(rows) != lines) if exact else (len(rows) < lines):
        fail(f"{folder}|{name} has {len(rows)} lines, the screen reads {lines}")
    jobs = []
    for n, cell, w, h in picture_lines(rows):
        for where in (folders_of_line(n) if folders_of_line else [folder]):
            path = f"{where}|{cell}"
            if not has_member(path):
                fail(f"{folder}|{name} line {n}: {path} is missing")
            size = None if cell.lower() == "blank.png" else (w, h)
            for table_path, first, last, cell_size, sheet in SHEET_LINES:
                if table_path == f"{folder}|{name}" and first <= n <= last:
                    if (w, h) != cell_size:
                        fail(f"{folder}|{name} line {n}: a cell of {cell} is {cell_size}, the line says {w}x{h}")
                    size = sheet
            jobs.append((path, size, n))

    prefetch_pictures([job[0] for job in jobs])

    def check(job):
        path, size, n = job
        try:
            check_picture(path, size)
        except CheckFailed as e:
            fail(f"{folder}|{name} line {n}: {e}")

    run_parallel(check, jobs)
    return rows


def check_layouts(trace_messages):
    for folder, name, lines in SCREEN_LAYOUTS:
        if folder.endswith("Extra"):
            def folders(n):
                for first, last, subs in EXTRA_FOLDERS:
                    if first <= n <= last:
                        return [folder] + [f"{folder}|{s}" for s in subs]
                return [folder]
            guarded(check_layout)(folder, name, lines, folders_of_line=folders)
        else:
            guarded(check_layout)(folder, name, lines)
    for name, lines in MSGBOX_DESIGNS:
        rows = guarded(check_layout)("Screen.pak|msgbox", name, lines, exact=False)
        if rows and len(rows[1]) < 5 or int(rows[1][4] or 0) < 600:
            fail(f"Screen.pak|msgbox|{name} line 2 must be at least 600 px wide")
    for message, (card, lines) in CHAPTER_CARDS.items():
        if message in trace_messages:
            guarded(check_layout)(f"Screen.pak|Capter|{card}", "layout.csv", lines)
    if "ADVMSG_CHIPIMAGEANIMATIONLOAD" in trace_messages:
        used = {int(m.split()[1][2:]) for m in trace_messages["ADVMSG_CHIPIMAGEANIMATIONLOAD"]}
        needed = max(SD_LINES[i][1] for i in used)

        def sd_folder(n):
            for i, (first, last) in enumerate(SD_LINES):
                if first <= n <= last:
                    return [f"ADV/Picture.pak|sd_anime|SD{i:02d}"]
            return ["ADV/Picture.pak|sd_anime"]

        rows = guarded(check_layout)("ADV/Picture.pak|sd_anime", "layout.csv", needed, exact=False,
                                     folders_of_line=sd_folder) or []
        for i in used:
            first, last = SD_LINES[i]
            if not any(len(r) > 6 and r[6] for r in rows[first - 1:last]):
                fail(f"sd_anime|layout.csv names no picture for SD{i:02d}")
        if rows:
            guarded(check_picture)(f"ADV/Picture.pak|sd_anime|{rows[0][6]}", at_most=(672, 560))


# --- the scenario ----------------------------------------------------------

def trace(scenario, choices):
    raw = tool("scc", "trace", scenario, *(["--choose", ",".join(map(str, choices))] if choices else []), binary=True)
    return [b"\t".join(line.split(b"\t")[:2]).decode() + "\t" + unescape(b"\t".join(line.split(b"\t")[2:]))
            for line in raw.split(b"\n")[:-1]]


def parse_trace(text):
    """Story-screen messages as (name, number, data) and the final variables."""
    messages, variables, reads = [], {}, {}
    for line in text:
        parts = line.split("\t")
        if parts[0] == "VAR":
            variables[parts[1]] = int(parts[2])
        elif parts[0] == "READ":
            reads[parts[1]] = int(parts[2])
        elif parts[0].startswith("ADVMSG_"):
            messages.append((parts[0], int(parts[1]), parts[2]))
    return messages, variables, reads


def walk_choices(scenario):
    """Traces along every combination of choices (each choice list seen so far)."""
    walks, pending = [], [[]]
    while pending:
        choices = pending.pop()
        messages, variables, reads = parse_trace(trace(scenario, choices))
        walks.append((choices, messages, variables, reads))
        counts = [m[1] for m in messages if m[0] == "ADVMSG_CHOICE_BEGIN"]
        # The choices past the given ones were answered with 0; try the others.
        for depth in range(len(choices), len(counts)):
            if counts[depth] == 0:
                fail(f"{scenario}: an empty choice (a MAP name without a row?) after choices {choices}")
            for other in range(1, counts[depth]):
                pending.append(choices + [0] * (depth - len(choices)) + [other])
        if len(walks) > 200:
            fail(f"{scenario}: too many choice combinations")
    return walks


def scenario_resources(walks, cast_names, voice_codes):
    """Checks what the traces name; returns the messages seen, by name."""
    seen = {}
    pictures, masks, cpcs, sounds = set(), set(), set(), set()
    for _, messages, _, _ in walks:
        time_of_day = "day"
        characters = {}
        for name, number, data in messages:
            seen.setdefault(name, set()).add(data)
            words = data.split()
            if name in ("ADVMSG_CG", "ADVMSG_CG_BG") and words and words[0].lower() not in COLOUR_WORDS:
                folder = "event" if name == "ADVMSG_CG" else "BG"
                size = (SCREEN_W, SCREEN_H) if folder == "event" else (2 * SCREEN_W, 2 * SCREEN_H)
                pictures.add((f"ADV/Picture.pak|{folder}|{words[0]}.png", size))
                if len(words) > 2 and words[1].lower() == "mf":
                    masks.add(words[2])
            elif name == "ADVMSG_PRELOAD":
                folder = "BG" if number == 1 else "event"
                pictures.add((f"ADV/Picture.pak|{folder}|{data}.png", None))
            elif name == "ADVMSG_CHIPIMAGELOAD":
                pictures.add((f"ADV/Picture.pak|Chip|{words[1]}.png", None))
            elif name in ("ADVMSG_MASKSCALEOUT", "ADVMSG_MASKSCALEIN", "ADVMSG_ADVSTAGESHOW", "ADVMSG_ADVSTAGEHIDE",
                          "ADVMSG_ADVSTAGESETALPHAMASK") and words:
                masks.add(words[0])
            elif name in ("ADVMSG_DAY", "ADVMSG_EVENING", "ADVMSG_NIGHT"):
                time_of_day = name[7:].lower()
            elif name in ("ADVMSG_CHAR", "ADVMSG_CHAR_PRELOAD"):
                slots = data.split("/")
                state = characters.setdefault(slots[0], ["", ""])
                for i in (0, 1):
                    if slots[1 + i]:
                        state[i] = slots[1 + i]
                if not all(state):
                    fail(f"character {slots[0]} is shown without a pose and an expression")
                cpcs.add(f"ADV/Chara.pak|{time_of_day}|{slots[0]}|{state[0]}|{state[1]}.cpc")
            elif name == "ADVMSG_SOUND":
                sounds.add(f"ADV/Sound.pak|BGM|{number:02d}.ogg")
            elif name == "ADVMSG_SE":
                sounds.add(f"ADV/Sound.pak|SE|{data}.wav")
            elif name == "ADVMSG_VOICE":
                if len(data) < 4 or data[2:4] not in voice_codes:
                    fail(f"voice {data}: characters 3-4 are no voice code of the cast")
                sounds.add(f"ADV/Sound.pak|Voice|{data[2:4]}|{data}.ogg")
            elif name == "ADVMSG_SPEAKER":
                for part in data.split("＋"):
                    if part not in cast_names:
                        fail(f"speaker {part} is no display name of the cast")
            elif name == "ADVMSG_TEXT":
                for digits in re.findall(r"\\(\d+)", data):
                    pictures.add((f"Screen.pak|SPChar|{int(digits):02d}.png", None))
                for special in re.findall(r"\[([^\]]+)\]", data):
                    pictures.add((f"Screen.pak|SPChar|{special}.png", None))
            elif name == "ADVMSG_MOVIE":
                check_movie(f"Movie/{data}.lmf")
            elif name == "ADVMSG_BGMOVIE" and words:
                check_background_movie(f"ADV/Picture.pak|movie|{words[0]}.mpg")
    if any(card in seen for card in CHAPTER_CARDS):
        sounds.add("ADV/Sound.pak|BGM|18.ogg")
        masks.add("Mask")
    if "ADVMSG_CHOICE_BEGIN" in seen:
        pictures.add(("Screen.pak|Adv|btn_02.png", None))
    if "ADVMSG_FIN" in seen:
        guarded(check_picture)("Screen.pak|fin|fin.png", at_most=(150, 120))
    prefetch_pictures([p[0] for p in pictures])
    prefetch_pictures([f"ADV/Mask.pak|{m}.png" for m in masks], mask=True)
    run_parallel(lambda p: check_picture(p[0], p[1]), sorted(pictures, key=str))
    run_parallel(lambda m: check_picture(f"ADV/Mask.pak|{m}.png", mask=True), sorted(masks))
    composites = []
    for cpc in sorted(cpcs):
        rows = table(cpc)
        if not rows or len(rows[0]) < 7 or not rows[0][6]:
            fail(f"{cpc}: row 0 names no base picture")
        composites += [f"{cpc}#{n}" for n in range(len(rows))]
    prefetch_pictures(composites)
    run_parallel(check_picture, composites)
    prefetch_sounds(sounds)
    run_parallel(check_sound, sorted(sounds))
    return seen


movies_checked = set()


def check_movie(path):
    if path in movies_checked:
        return
    movies_checked.add(path)
    full = os.path.join(OUT, path)
    if not os.path.isfile(full):
        fail(f"movie {path} is missing")
    with open(full, "rb") as f:
        stream = bytes((256 - b) & 255 for b in f.read())
    if stream[:4] != b"\x00\x00\x01\xba":
        fail(f"{path} is no MPEG system stream stored as (256 - b) mod 256")
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", "-"],
                           input=stream, capture_output=True)
    kinds = probe.stdout.decode().split()
    if probe.returncode != 0 or "video" not in kinds:
        fail(f"{path} does not decode as a movie")
    check_plays(path)


def check_plays(path):
    """The game's own player plays the movie (a plain or a pipe path) to its end."""
    with tempfile.TemporaryDirectory() as work:
        lines = tool("movie", "decode", path, work).splitlines()
    if not lines or not lines[-1].startswith("END\t") or not any(line.startswith("FRAME\t") for line in lines):
        fail(f"{path} does not play to its end in the game's player")


def check_background_movie(path):
    """A background movie: a plain MPEG-1 system stream inside an archive."""
    if path in movies_checked:
        return
    movies_checked.add(path)
    if not has_member(path):
        fail(f"background movie {path} is missing")
    stream = tool("pak", "cat", path, binary=True)
    if stream[:4] != b"\x00\x00\x01\xba":
        fail(f"{path} is no MPEG system stream")
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", "-"],
                           input=stream, capture_output=True)
    if probe.returncode != 0 or "video" not in probe.stdout.decode().split():
        fail(f"{path} does not decode as a movie")
    check_plays(path)


# --- the whole folder ------------------------------------------------------

def check_folder():
    for plain in ["Scenario.dat", "velmora"]:
        if not os.path.isfile(os.path.join(OUT, plain)):
            fail(f"{plain} is missing")
    if os.path.islink(os.path.join(OUT, "velmora")) or not os.access(os.path.join(OUT, "velmora"), os.X_OK):
        fail("velmora must be an executable copy of the program, not a link")
    list_archives()
    # Everything the archives hold is read once up front, two tools at a time:
    # every table, every picture (masks as masks) and every sound.
    run_parallel(table, sorted(path for key, path in members.items() if key.endswith((".csv", ".cpc"))))
    prefetch_pictures([p for k, p in members.items() if k.endswith(".png") and not k.startswith("adv/mask.pak|")])
    prefetch_pictures([p for k, p in members.items() if k.endswith(".png") and k.startswith("adv/mask.pak|")],
                      mask=True)
    prefetch_sounds([p for k, p in members.items() if k.endswith((".wav", ".ogg"))])

    cast = data_list("cast")
    cast_codes = {c[0] for c in cast}
    cast_names = {c[1] for c in cast}
    voice_codes = {c[0] for c in data_list("voice-volumes")} - {"other"} | {"ot"}
    heroines = data_list("heroines")
    known_globals = {h[2] for h in heroines} | {h[3] for h in heroines}
    banners = dict(data_list("banners"))
    scenes = {s[0] for s in data_list("scenes")}

    walks = walk_choices("Scenario.dat")
    seen = scenario_resources(walks, cast_names, voice_codes)
    for choices, _, variables, _ in walks:
        for name in variables:
            if name.lower().startswith("g_") and name not in known_globals:
                fail(f"global {name} is none of the program's (route variables and music-room globals)")
        if not any(variables.get(h[2]) == 1 for h in heroines):
            fail(f"choices {choices}: no route variable is 1 at the end; the extras stay locked")
    labels = set(walks[0][3])

    # Scene titles with their save banners.
    dump = tool("scc", "dump", "Scenario.dat", binary=True).decode("cp932", "replace")
    for title in re.findall(r"\tSCENETITLE\t\d+\t(.*)", dump):
        if title in banners:
            guarded(check_picture)(f"Screen.pak|File|bunner|{banners[title]}.png")

    guarded(check_layouts)(seen)

    # Pictures the program names itself.
    fixed = [("Screen.pak|Adv|btn_01.png", None), ("Screen.pak|adv|WaitCursor|waitcursor.png", (27, 36)),
             ("Screen.pak|LogScreen|ScrollBar3.png", None), ("Screen.pak|LogScreen|Voice_Off.png", None),
             ("Screen.pak|LogScreen|Voice_On.png", None), ("Screen.pak|Other|interval.png", (SCREEN_W, SCREEN_H)),
             ("Screen.pak|Config|ScrollBar1.png", None), ("Screen.pak|Config|ScrollBar2.png", None),
             ("Screen.pak|Config|colorpicker.png", (300, 300)), ("Screen.pak|Config|cursor.png", None),
             ("Screen.pak|Extra|Music|Question.png", None)]
    fixed += [(f"Screen.pak|Emotion|{e}.png", None) for e in EMOTION_PICTURES]
    fixed += [(f"Screen.pak|Extra|Music|MusicTitle{n}.png", None) for n in range(21, 25)]
    prefetch_pictures([p[0] for p in fixed])
    run_parallel(lambda p: check_picture(*p), fixed)
    if picture_size("Screen.pak|Adv|btn_01.png")[1] > 52:
        fail("Screen.pak|Adv|btn_01.png is taller than 52 px: ten choices would not fit")
    run_parallel(lambda m: check_picture(f"ADV/Mask.pak|{m}.png", mask=True), ["Mask", "Mask06", "mask10"])
    if not os.path.isfile(os.path.join(OUT, "Screen/mask/center_mask.png")):
        fail("Screen/mask/center_mask.png is missing")
    guarded(check_picture)("Screen/mask/center_mask.png", mask=True)

    # Tables written by hand.
    for row in table("Screen.pak|NamePlate|nameplate.csv"):
        if row[0] not in cast_names:
            fail(f"nameplate.csv: {row[0]} is no display name of the cast")
        guarded(check_picture)(f"Screen.pak|NamePlate|{row[1]}.png")
    characters = {m.split("/")[0] for m in seen.get("ADVMSG_CHAR", set())}
    for row in table("Screen.pak|Adv|charayoffset.csv"):
        if row[0] not in cast_codes or row[0] not in characters:
            fail(f"charayoffset.csv: {row[0]} is no character of the scenario")
    tabs = {h[0] for h in heroines} | {"ot", "sd"}
    for row in table("Screen.pak|Extra|CG|cglist.csv"):
        if row[0] not in tabs:
            fail(f"cglist.csv: category {row[0]} is none of {sorted(tabs)}")
        names = list(itertools.takewhile(bool, row[1:]))
        if not names:
            fail(f"cglist.csv: the {row[0]} row names no picture")
        guarded(check_picture)(f"Screen.pak|Extra|CG|thumbs|{names[0]}.png")
        folder = "Chip" if row[0] == "sd" else "Event"
        for name in names:
            guarded(check_picture)(f"ADV/Picture.pak|{folder}|{name}.png")
    events = {e[0] for e in data_list("system-voice-events")}
    voices = table("Screen.pak|SystemVoice|SystemVoice.csv")
    if {row[0] for row in voices} != events:
        fail(f"SystemVoice.csv must list the events {sorted(events)}")
    run_parallel(check_sound, sorted({f"Screen.pak|SystemVoice|{row[1]}.ogg" for row in voices}))
    map_path = os.path.join(OUT, "ADV/table/map.csv")
    if "ADVMSG_CHOICE_BEGIN" in seen and os.path.isfile(map_path):
        for row in table("ADV/table/map.csv"):
            for target in filter(None, row[2:]):
                if target not in labels:
                    fail(f"map.csv: {target} is no label of the scenario")

    # Every sound and table in the archives.
    loops = table("ADV/Sound.pak|BGM|BGMLoop.csv")
    all_sounds = sorted(m for m in members if m.endswith((".wav", ".ogg")))
    prefetch_sounds([members[m] for m in all_sounds])
    lengths = dict(zip(all_sounds, run_parallel(lambda m: check_sound(members[m]), all_sounds)))
    for n, row in enumerate(loops, 1):
        path = f"adv/sound.pak|bgm|{n:02d}.ogg"
        start, end = int(row[0] or 0), int(row[1] if len(row) > 1 and row[1] else 0)
        if lengths.get(path) and (start >= lengths[path][0] or end > lengths[path][0] or (end and end <= start)):
            fail(f"BGMLoop.csv row {n - 1}: loop {start}..{end} does not fit {path} ({lengths[path][0]} frames)")
    for member in sorted(m for m in members if m.endswith((".csv", ".cpc"))):
        table(members[member])
    for member in members:
        parts = member.split("|")
        if member.startswith("adv/sound.pak|voice|") and parts[2] not in voice_codes:
            fail(f"{member}: voice folder {parts[2]} is no voice code of the cast")

    # Scene replay: every source is a scene the program lists, unlocked by its
    # label, and runs on its own inside the program.
    replays = [m for m in members if m.startswith("screen.pak|extra|scene|scene|") and m.endswith(".txt")]
    for member in replays:
        name = member.rsplit("|", 1)[1][:-4]
        if name not in scenes:
            fail(f"replay source {name}.txt: the program lists no scene {name}")
        if f"{name}@{name}" not in labels:
            fail(f"replay source {name}.txt: the scenario has no label {name}@{name} that would unlock it")
        compiled = os.path.join(WORK, f"{name}.dat")
        # In the work folder: the compiler writes its log where it runs.
        result = subprocess.run([TOOL, "scc", "compile", os.path.join(OUT, "Screen.pak") + f"|Extra|Scene|Scene|{name}.txt",
                                 "-o", compiled], cwd=WORK, capture_output=True)
        if result.returncode != 0:
            fail(f"replay source {name}.txt does not compile: {result.stderr.decode('utf-8', 'replace')}")
        replay_seen = scenario_resources(walk_choices(compiled), cast_names, voice_codes)
        if "ADVMSG_CHOICE_BEGIN" in replay_seen and "ADVMSG_CHOICE_ITEM" in replay_seen:
            for item in replay_seen["ADVMSG_CHOICE_ITEM"]:
                if not item.split("/")[-1].startswith("Screen@"):
                    fail(f"replay source {name}.txt jumps out of itself: {item}")


def main():
    global TOOL, OUT, WORK, KEEP_GOING
    args = sys.argv[1:]
    if args and args[0] == "--keep-going":
        KEEP_GOING = True
        args = args[1:]
    if len(args) != 2:
        print("usage: python3 demo/check.py [--keep-going] TOOL OUT", file=sys.stderr)
        return 2
    TOOL, OUT = os.path.abspath(args[0]), os.path.abspath(args[1])
    with tempfile.TemporaryDirectory() as work:
        WORK = work
        try:
            check_folder()
        except CheckFailed as e:
            print(f"check: {e}", file=sys.stderr)
            return 1
    if failures:
        print(f"check: {len(failures)} failure(s)", file=sys.stderr)
        return 1
    print(f"check: {OUT} is complete", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
