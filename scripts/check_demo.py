#!/usr/bin/env python3
"""Checks the demo folder against the rules the programs read it by.

    scripts/check_demo.py [FOLDER]      (default: demo/ beside this script)

It reads the files as they are on disk (it does not use make_demo.py), so it
also catches a file edited by hand. Exit status 0 when everything holds.
"""

import pathlib
import re
import sys

FOLDER = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
    pathlib.Path(__file__).resolve().parent.parent / "demo"

problems = []


def fail(msg):
    if msg not in problems:
        problems.append(msg)


def read_lines(name):
    """The lines of a cp437 CR LF file, or None (with a problem noted)."""
    path = FOLDER / name
    if not path.is_file():
        fail(f"{name}: missing")
        return None
    data = path.read_bytes()
    if data and not data.endswith(b"\r\n"):
        fail(f"{name}: last line does not end with CR LF")
    body = data[:-2] if data.endswith(b"\r\n") else data
    lines = body.split(b"\r\n") if data else []
    for n, raw in enumerate(lines, 1):
        bad = [b for b in raw if b < 32 or b == 127]
        if bad:
            fail(f"{name}:{n}: control byte {bad[0]:#04x} (a lone CR or LF counts)")
    return [raw.decode("cp437") for raw in lines]


def number(text):
    """The number reading of the programs: blanks skipped, leading numeric part."""
    m = re.match(r"[+-]?(\d+\.?\d*|\.\d+)", text.replace(" ", "").replace("\t", ""))
    return float(m.group(0)) if m else 0.0


def trim_header(line):
    keep = lambda c: c == " " or c.encode("cp437")[0] > 127
    a, b = 0, len(line)
    while a < b and keep(line[a]):
        a += 1
    while b > a and keep(line[b - 1]):
        b -= 1
    return line[a:b]


def site_config(lines):
    """Mirror of the site configuration reader: each header governs one value line."""
    cfg = {"marker": "", "start": 0, "length": 0, "door": 0, "door_file": "", "slots": []}
    i = 0
    while i < len(lines):
        line = lines[i].strip(" ")
        i += 1
        if line == "[END]":
            break
        section = ""
        if line.startswith("["):
            section = line[1:-1].upper()
            if i >= len(lines):
                fail("vorlix.cfg: a header is the last line (its value line is missing)")
                break
            line = lines[i]
            i += 1
        if section == "FICHIERBBS":
            cfg["slots"] = [line]
            count = 1
            while not line.startswith("[") and i < len(lines) and count < 6:
                line = lines[i]
                i += 1
                count += 1
                if count <= 5:
                    cfg["slots"].append(line)
        elif section == "CRITERE_REPERTOIRE":
            cfg["marker"] = line
        elif section == "DEBUT_LIGNE":
            cfg["start"] = round(number(line))
        elif section == "FIN_LIGNE":
            cfg["length"] = round(number(line))
        elif section == "DOOR_BBS":
            cfg["door"] = round(number(line))
        elif section == "FICHIER_DOOR" and cfg["door"] == 1:
            cfg["door_file"] = line
    return cfg


def find(name):
    """A bare file name in the folder, found without regard to letter case."""
    for p in FOLDER.iterdir():
        if p.name.upper() == name.upper():
            return p.name
    return None


def check_help():
    lines = read_lines("vx_aide.txt")
    if lines is None:
        return
    if not 60 <= len(lines) <= 200:
        fail(f"vx_aide.txt: {len(lines)} lines, wanted 60 to 200")
    for n, line in enumerate(lines, 1):
        if len(line) > 76:
            fail(f"vx_aide.txt:{n}: {len(line)} columns, at most 76")
        if line != line.rstrip(" "):
            fail(f"vx_aide.txt:{n}: trailing blanks")


def check_user_settings():
    lines = read_lines("vx_dat.cfg")
    if lines is None:
        return None
    if len(lines) != 17:
        fail(f"vx_dat.cfg: {len(lines)} lines, wanted 17")
        return None
    if lines[0] != " Fichier Configuration courante de VORLIX" or lines[1] != " " + "-" * 43:
        fail("vx_dat.cfg: lines 1 and 2 are not the main program's header")
    for n in range(2, 9):
        if not re.fullmatch(r"[ -]\d+ ", lines[n]):
            fail(f"vx_dat.cfg:{n + 1}: {lines[n]!r} is not a number in the written form")
    lines_choice, scheme, cps = (int(lines[n]) for n in (2, 3, 4))
    if lines_choice not in (0, 1, 2) or scheme not in range(4) or cps not in range(1, 7):
        fail("vx_dat.cfg: height, colour scheme or speed outside what the dialog writes")
    if lines[14:] != [" "] * 3:
        fail("vx_dat.cfg: lines 15 to 17 should each hold one blank")
    return lines[9:14]


def check_listing(cfg, name, full=True):
    """full: the demo listing, which must also show every case it is there for."""
    lines = read_lines(name)
    if lines is None:
        return
    marker, start, length = cfg["marker"], cfg["start"], cfg["length"]
    headers = [n for n, l in enumerate(lines) if marker in l]
    decorated = re.compile(r"═+╡ " + re.escape(marker) + r" (\d+) : .+ ╞═+")
    for n in headers:
        if not decorated.fullmatch(lines[n]):
            fail(f"{name}:{n + 1}: contains the marker but is not an area header: {lines[n]!r}")
    numbers = [int(decorated.fullmatch(lines[n]).group(1)) for n in headers if decorated.fullmatch(lines[n])]
    if numbers != list(range(1, len(numbers) + 1)):
        fail(f"{name}: areas are not numbered 1, 2, 3 ... in order: {numbers}")
    if full and not 8 <= len(headers) <= 12:
        fail(f"{name}: {len(headers)} areas, wanted 8 to 12")
    if not headers or headers[0] == 0:
        fail(f"{name}: no title lines before the first area")
    for n in headers:
        t = trim_header(lines[n])
        if not t or not t.startswith(marker):
            fail(f"{name}:{n + 1}: header trims to {t!r}")

    entry = re.compile(r"([A-Z0-9_$~!#%&-]{1,8}\.[A-Z0-9_$~!#%&-]{1,3}) *")
    areas = []
    for i, h in enumerate(headers):
        end = headers[i + 1] if i + 1 < len(headers) else len(lines)
        names, long_lines = [], 0
        for n in range(h + 1, end):
            line = lines[n]
            if len(line) > 79:
                fail(f"{name}:{n + 1}: {len(line)} columns, at most 79")
            if line != line.rstrip(" "):
                fail(f"{name}:{n + 1}: trailing blanks")
            if "." not in line[:9]:
                if len(line) > start - 1 + length:
                    long_lines += 1
                continue
            # An entry line: 8.3 name in 1-12, size right-aligned in 13-20, a blank.
            if not entry.fullmatch(line[:12]) or len(line) < 22:
                fail(f"{name}:{n + 1}: has '.' in columns 1-9 but is no entry line: {line!r}")
                continue
            size = line[12:20]
            if not re.fullmatch(r" *\d+", size) or line[20] != " ":
                fail(f"{name}:{n + 1}: size columns 13-20 {size!r} are not a right-aligned number")
            if len(line) > start - 1 + length:
                long_lines += 1
            names.append(line[:12])
        areas.append((trim_header(lines[h]), names, long_lines))

    total = sum(len(a[1]) for a in areas)
    if not full:
        if not headers or not total:
            fail(f"{name}: no areas or no entries")
        return areas, total
    if not 300 <= total <= 500:
        fail(f"{name}: {total} entries in all, wanted 300 to 500")
    if not any(not a[1] for a in areas):
        fail(f"{name}: no empty area")
    if not any(len(a[1]) != len(set(a[1])) for a in areas):
        fail(f"{name}: no area with two entries of the same name")
    if not any(len(a[1]) > 12 for a in areas):
        fail(f"{name}: no area of more than 12 entries")
    if sum(a[2] for a in areas) < 3:
        fail(f"{name}: fewer than 3 lines wider than the detail box")
    return areas, total


def main():
    for p in sorted(FOLDER.rglob("*")):
        if p.is_file():
            read_lines(p.relative_to(FOLDER).as_posix())   # every file: cp437, CR LF only
    cfg_lines = read_lines("vorlix.cfg")
    cfg = site_config(cfg_lines) if cfg_lines is not None else None
    if cfg:
        if not cfg["marker"] or cfg["marker"] != cfg["marker"].strip():
            fail(f"vorlix.cfg: marker {cfg['marker']!r} is empty or has blanks at its ends")
        if cfg["start"] < 1 or cfg["length"] < 1:
            fail("vorlix.cfg: [DEBUT_LIGNE] and [FIN_LIGNE] must be 1 or more")
        if cfg["door"] != 0:
            fail("vorlix.cfg: the demo runs in normal mode ([DOOR_BBS] 0)")
    check_help()
    slots = check_user_settings()
    if cfg and slots:
        listing = find(slots[0]) if slots[0] and "\\" not in slots[0] else None
        if listing is None:
            fail(f"vx_dat.cfg: slot 1 {slots[0]!r} is not a bare name of a file in the folder")
        else:
            for other in sorted(FOLDER.rglob("*.LST")):
                rel = other.relative_to(FOLDER).as_posix()
                if rel.upper() != listing.upper():
                    check_listing(cfg, rel, full=False)
            result = check_listing(cfg, listing)
            if result and not problems:
                areas, total = result
                print(f"{listing}: marker {cfg['marker']!r}, {len(areas)} areas, {total} entries")
                for title, names, long_lines in areas:
                    extra = []
                    if not names:
                        extra.append("empty")
                    if len(names) != len(set(names)):
                        extra.append("duplicate names")
                    print(f"  {title:<45} {len(names):>3}  {', '.join(extra)}")
    for p in problems:
        print("check_demo: " + p, file=sys.stderr)
    if not problems:
        print("check_demo: demo folder OK")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
