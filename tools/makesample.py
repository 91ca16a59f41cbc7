#!/usr/bin/env python3
"""Writes the sample texts of data/sample/: one UTF-8 file per run of records.

The texts are placeholders written for QUOX, so that a new user sees at once
how the viewer shows, scrolls and pages a text. Each one names its game and
kind of text; long ones number their lines. Run from anywhere:

    python3 tools/makesample.py [OUTDIR]
"""

import os
import sys

WIDTH = 78

KINDS = {
    1: "1. List and Location of Objects",
    2: "2. All Area Maps",
    3: "3. Complete Walk-Thru",
    4: "4. Stuff you may need!",
    5: "5. Passwords, Copy-Unprotection",
}

# (game, {option: (first, last)}) for every game with texts of its own.
GAMES = [
    ("King's Quest I", {1: (219, 241), 2: (178, 218), 3: (121, 177), 4: (2344, 2356)}),
    ("King's Quest II", {1: (307, 341), 2: (342, 399), 3: (242, 306)}),
    ("King's Quest III", {1: (565, 607), 2: (506, 564), 3: (400, 505), 4: (608, 858)}),
    ("King's Quest IV", {1: (952, 988), 2: (2269, 2314), 3: (859, 951), 5: (989, 1027)}),
    ("Larry I", {1: (1593, 1614), 2: (1565, 1592), 3: (2588, 2659), 4: (1615, 1626)}),
    ("Larry II", {1: (1109, 1139), 2: (1140, 1254), 3: (1028, 1108), 5: (1255, 1277)}),
    ("Larry III", {1: (1521, 1548), 2: (1418, 1520), 3: (1278, 1417), 4: (1549, 1564)}),
    ("Space Quest I", {1: (1850, 1870), 2: (1871, 1927), 3: (2660, 2739)}),
    ("Space Quest II", {1: (1698, 1717), 2: (1718, 1776), 3: (1627, 1697)}),
    ("Space Quest III", {1: (1928, 1945), 2: (1946, 2010), 3: (2740, 2790)}),
    ("Police Quest I", {1: (3462, 3482), 3: (3334, 3461)}),
    ("Police Quest II", {1: (3251, 3285), 2: (3309, 3333), 3: (3101, 3250), 5: (3286, 3308)}),
    ("Conquest of Camelot", {3: (2791, 2935), 4: (2011, 2228)}),
    ("Codename: Icemann", {3: (3506, 3742), 5: (1777, 1849)}),
    ("Manhunter II", {1: (2572, 2587), 2: (2561, 2571), 3: (2357, 2560)}),
    ("The Black Cauldron", {1: (3028, 3048), 2: (3049, 3100), 3: (2936, 3027)}),
    ("Thexder", {4: (3743, 4070)}),
    ("Silpheed", {1: (2315, 2330), 3: (2249, 2268), 4: (2229, 2248), 5: (2331, 2343)}),
]

RULE = "\u2500" * (WIDTH - 2)
NOTE = "Sample text written for QUOX: placeholder guidance, not a real solution."

TIPS = {
    1: [
        "Sample object {i:02d} ........ lies in area {a}; look at everything there.",
        "Sample object {i:02d} ........ carried by someone in area {a}; ask politely.",
        "Sample object {i:02d} ........ hidden in area {a}; search the odd corner.",
        "Sample object {i:02d} ........ needed later; keep it until the end.",
    ],
    3: [
        "Read the whole description of each new place before you act.",
        "Save the game here, under a new name: the next part can go wrong.",
        "Go on to area {a} and look at everything you see.",
        "Talk to anyone you meet; listen for a hint about area {a}.",
        "Take the sample object you find here; it is used a few steps on.",
        "If a way is closed, come back after the next step.",
        "Use the object from area {a} where the game asks for it.",
        "Watch your score: a step worth points is a step in the right order.",
        "Walk slowly near edges and water; save first.",
        "Look at your inventory now and then; read what each object says.",
    ],
    4: [
        "Tip {i:03d}: note the numbers the game shows you; some come back later.",
        "Tip {i:03d}: keep one save for each part, so you can go back.",
        "Tip {i:03d}: try each object on each thing that looks out of place.",
        "Tip {i:03d}: an action that fails may work from another spot.",
        "Tip {i:03d}: reading the manual answers more than one question.",
    ],
    5: [
        "Question {i:02d}: the game asks for a word from its manual; look it up there.",
        "Question {i:02d}: the game shows a picture; find it in the printed booklet.",
        "Question {i:02d}: type the answer exactly, then press Enter.",
    ],
}

SMALL_MAP = [
    "   ┌──────┐   ┌──────┐",
    "   │  1   ├───┤  2   │",
    "   └──┬───┘   └──────┘",
    "   ┌──┴───┐",
    "   │  3   │",
    "   └──────┘",
]

BIG_MAP = [
    "   ┌─────────┐     ┌─────────┐     ┌─────────┐",
    "   │ Area 1  ├─────┤ Area 2  ├─────┤ Area 3  │",
    "   └────┬────┘     └────┬────┘     └────┬────┘",
    "        │               │               ║",
    "   ┌────┴────┐     ┌────┴────┐     ┌────╨────┐",
    "   │ Area 4  ├─────┤ Area 5  │     │ Area 6  │",
    "   └─────────┘     └────┬────┘     └─────────┘",
    "                        │",
    "                   ┌────┴────┐",
    "                   │ Area 7  │      ─ a way      ║ a secret way",
    "                   └─────────┘",
]


def numbered(start, count, options, first_number=1):
    """count body lines, numbered by their line number in the text."""
    out = []
    for k in range(count):
        n = start + k
        i = first_number + k
        text = options[k % len(options)].format(i=i, a=(k * 7) % 9 + 1, next=i + 1)
        out.append(f"{n:3d}  {text}")
    return out


def heading(game, kind):
    title = f" {game}  -  {kind}"
    return [title, " " + RULE]


def game_text(game, option, count):
    lines = heading(game, KINDS[option])
    lines.append(" " + NOTE)
    if option == 2:
        lines.append("")
        if count >= 28:
            lines += [" A sample map; areas are numbered as in the walk-thru.", ""] + BIG_MAP
        else:
            lines += SMALL_MAP
        lines.append("")
        rest = count - len(lines)
        areas = [f"Area {{i:02d}}: a sample place of {game}; a way leads on to area {{next:02d}}."]
        lines += numbered(len(lines) + 1, rest, areas)
    else:
        lines.append("")
        lines += numbered(len(lines) + 1, count - len(lines), TIPS[option])
    return lines


def fit(lines, count, name):
    lines = lines[:count]
    while len(lines) < count:
        lines.append("")
    for n, line in enumerate(lines, 1):
        assert len(line) <= WIDTH, f"{name}:{n}: {len(line)} characters"
        assert line == line.rstrip(), f"{name}:{n}: trailing blank"
        line.encode("cp437")
    return lines


def shared_texts():
    """Texts that several choices read, so they name no single game."""
    return {
        (1, 12): [
            " QUOX  -  No text for this choice yet",
            " " + RULE,
            " There is no solution text for this choice yet.",
            "",
            " This file holds no texts for the game you picked yet, or this kind",
            " of text has not been written for it. Choose another kind of text or",
            " another game: most games have objects, maps and a complete walk-thru.",
            "",
            " You can write your own texts: see quoxpack(1).",
            "",
            "",
            " Press ESC to go back to the menu.",
        ],
        (13, 22): [
            " 5. Passwords, Copy-Unprotection",
            " " + RULE,
            " Larry III, Space Quest III, Conquest of Camelot, Manhunter II",
            "",
            " No passwords are listed for this game.",
            "",
            " If the game asks a question from its manual or its booklet, keep the",
            " printed material at hand: the answer is there.",
            "",
            " " + NOTE,
        ],
        (23, 32): [
            " 4. Stuff you may need!",
            " " + RULE,
            " No extras needed.",
            "",
            " Everything this game asks of you is in the walk-thru and in the list",
            " of objects. Choose 3. Complete Walk-Thru from the menu.",
            "",
            "",
            "",
            " " + NOTE,
        ],
        (33, 120): [
            " 5. Passwords, Copy-Unprotection",
            " " + RULE,
            " Help for the games that ask questions from their manuals or wheels.",
            " " + NOTE,
            "",
        ] + numbered(6, 83, TIPS[5]),
        (3483, 3505): [
            " 2. All Area Maps",
            " " + RULE,
            " Police Quest I, Conquest of Camelot, Codename: Icemann",
            "",
            " No maps are given for this game: follow the walk-thru, which names",
            " each place as you reach it. To draw a map of your own, a sheet:",
            "",
        ] + SMALL_MAP + [
            "",
            "   1 start   2 next place   3 the way on",
            "",
            " " + NOTE,
        ],
        (4071, 4080): [
            " Thexder",
            " " + RULE,
            " This file holds no list of objects, no maps, no walk-thru and no",
            " passwords for Thexder.",
            "",
            " Choose 4. Stuff you may need! for the notes on Thexder.",
            "",
            "",
            "",
            " " + NOTE,
        ],
    }


def all_texts():
    texts = {}
    for (first, last), lines in shared_texts().items():
        texts[(first, last)] = lines
    for game, options in GAMES:
        for option, (first, last) in options.items():
            texts[(first, last)] = game_text(game, option, last - first + 1)
    return texts


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "sample")
    os.makedirs(outdir, exist_ok=True)
    texts = all_texts()
    covered = sorted(texts)
    assert len(covered) == 63, len(covered)
    assert covered[0][0] == 1 and covered[-1][1] == 4080
    for (a, b), (c, _) in zip(covered, covered[1:]):
        assert b + 1 == c, f"gap or overlap after {a}-{b}"
    for (first, last), lines in texts.items():
        name = f"{first:04d}-{last:04d}.txt"
        lines = fit(lines, last - first + 1, name)
        with open(os.path.join(outdir, name), "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
