#!/usr/bin/env python3
"""screen_pictures.py LOG SHOTS: checks the pictures a walk through the game's screens took.

SHOTS names one picture a line: "<file> <state> <look>". In LOG (the game's output with
OSTWICK_DEBUG=1) the picture's "OSTWICK_SNAPSHOT: frame N written to <file>" line must come while
the game is in <state>: the screen made current last ("screen 0x..." lines), or "prompt" between
"loading prompt shown" and "loading prompt gone". The picture must then show <look>: the marks of
that screen as the demo layouts draw it on a 640 x 480 window (its buttons, frames, texts), so
that a screen the log says is up but that is not drawn fails. Every failure is named; exit 1 when
there is one."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replay"))
from brightness import read_png  # noqa: E402


class Picture:
    def __init__(self, path):
        self.width, self.height, channels, rows = read_png(path)
        self.pixels = [list(zip(row[0::channels], row[1::channels], row[2::channels])) for row in rows]

    def fraction(self, rect, test):
        x0, y0, x1, y1 = rect
        hits = sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(self.pixels[y][x]))
        return hits / max(1, (x1 - x0) * (y1 - y0))

    def count(self, rect, test):
        x0, y0, x1, y1 = rect
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(self.pixels[y][x]))

    def mean(self, rect):
        x0, y0, x1, y1 = rect
        total = sum(sum(self.pixels[y][x]) for y in range(y0, y1) for x in range(x0, x1))
        return total / max(1, 3 * (x1 - x0) * (y1 - y0))


# The colours the demo layouts draw with.
def button(p):        # a button's fill, plain or selected: slate blue
    r, g, b = p
    return 40 <= r <= 100 and 60 <= g <= 150 and 85 <= b <= 210 and b - r >= 40 and g - r >= 20


def text(p):          # white text, or the yellow of a selected control's text
    r, g, b = p
    return min(p) >= 190 or (r >= 190 and g >= 190 and b <= 150)


def border(p):        # the thin light line round a frame
    r, g, b = p
    return 95 <= r <= 160 and 115 <= g <= 180 and 140 <= b <= 200 and b > r


def dark(p):
    return max(p) <= 40


def book_cover(p):    # the notebook's brown cover
    r, g, b = p
    return 40 <= r <= 90 and 15 <= g <= 50 and b <= 40 and r > g > b


def page(p):          # the notebook's blue-grey paper
    r, g, b = p
    return 30 <= r <= 55 and 38 <= g <= 62 and 55 <= b <= 80 and b > g > r


def health(p):        # the HUD's health bar
    return min(p) >= 180


# Marks: (what, rect x0 y0 x1 y1, test, "fraction"|"count", least); a negative least marks what
# must not be there: at most that much (a screen that looks like another one is not it).
def buttons_at(x, ys, width=190):
    return [("button at y %d" % y, (x, y, x + width, y + 24), button, "fraction", 0.6) for y in ys]


def no_button_at(x, y, width=190):
    return [("empty space at y %d" % y, (x, y, x + width, y + 24), button, "fraction", -0.1)]


def heading():
    return [("heading text", (200, 60, 440, 86), text, "count", 30)]


LOOKS = {
    "prompt": [("the prompt's black bar", (110, 402, 530, 438), dark, "fraction", 0.75),
               ("the prompt's text", (200, 402, 440, 438), text, "count", 40)],
    "hud": [("the health bar", (26, 452, 60, 459), health, "fraction", 0.9),
            ("the health label", (60, 432, 140, 448), text, "count", 20)],
    "inventory": heading() + [("the first list's frame", (110, 130, 113, 350), border, "count", 150),
                              ("the first list's rows", (120, 120, 310, 360), text, "count", 50)],
    "notebook": [("the cover", (32, 40, 42, 440), book_cover, "fraction", 0.9),
                 ("the left page", (50, 300, 300, 400), page, "fraction", 0.6)],
    "pause": heading() + buttons_at(225, [133, 173, 213, 253, 293, 333]),
    "saved-games": heading() + [("the list's frame", (130, 120, 510, 123), border, "count", 300),
                                ("the first row", (140, 140, 500, 165), text, "count", 40)],
    "save-name": heading() + [("the typed name", (240, 200, 400, 226), text, "count", 40)] +
                 no_button_at(225, 133) + no_button_at(225, 233) +
                 [("the name box without a list's frame", (110, 130, 113, 350), border, "count", -20),
                  ("the name box without the notebook", (32, 40, 42, 440), book_cover, "fraction", -0.5)],
    "question": [("the question's frame", (150, 150, 490, 153), border, "count", 250),
                 ("the question's text", (160, 200, 480, 246), text, "count", 80)] +
                buttons_at(185, [283], 110) + buttons_at(345, [283], 110),
    "mission-complete": heading() + buttons_at(225, [183, 223, 263]),
    "title": heading() + buttons_at(225, [153, 193, 233, 353]),
    "difficulty": heading() + buttons_at(225, [153, 193, 233]) + no_button_at(225, 353),
    # A level running without its HUD bar (a stage that hides it): its world is drawn, and no
    # screen of the interface over it.
    "world": [("the world", (0, 80, 640, 400), lambda p: max(p) >= 60, "fraction", 0.5),
              ("the world without a heading", (200, 60, 440, 86), text, "count", -5),
              ("the world without a prompt", (110, 402, 530, 438), dark, "fraction", -0.5),
              ("the world without the notebook", (32, 40, 42, 440), book_cover, "fraction", -0.5)],
}


def states_at_pictures(log_path):
    """The state the log is in at each picture it says it wrote: {file: state}."""
    screen, prompt, states = "none", False, {}
    written = re.compile(r"OSTWICK_SNAPSHOT: frame \d+ written to (.+?)(?: \(presented in frame \d+\))?$")
    with open(log_path, errors="replace") as log:
        for line in log:
            line = line.rstrip("\n")
            if line.startswith("screen 0x"):
                screen = line.split()[1]
            elif line == "loading prompt shown":
                prompt = True
            elif line == "loading prompt gone":
                prompt = False
            else:
                match = written.search(line)
                if match:
                    states[match.group(1)] = "prompt" if prompt else screen
    return states


def check(picture, look):
    """The marks of the look that the picture lacks."""
    missing = []
    for what, rect, test, kind, least in LOOKS[look]:
        value = picture.fraction(rect, test) if kind == "fraction" else picture.count(rect, test)
        shown = "%.2f" % value if kind == "fraction" else str(value)
        if least >= 0 and value < least:
            missing.append("%s (%s %s, at least %s)" % (what, kind, shown, least))
        elif least < 0 and value > -least:
            missing.append("%s (%s %s, at most %s)" % (what, kind, shown, -least))
    return missing


def main():
    if len(sys.argv) != 3:
        print("usage: screen_pictures.py LOG SHOTS", file=sys.stderr)
        return 2
    states = states_at_pictures(sys.argv[1])
    failures = 0
    with open(sys.argv[2]) as shots:
        for line in shots:
            if not line.strip():
                continue
            path, state, look = line.split()
            name = os.path.basename(path)
            if look not in LOOKS:
                print("FAIL %s: no marks are known for \"%s\"" % (name, look))
                failures += 1
                continue
            if path not in states or not os.path.exists(path):
                print("FAIL %s: no picture was written" % name)
                failures += 1
                continue
            if states[path].lower() != state.lower():
                print("FAIL %s: the log has %s up, not %s" % (name, states[path], state))
                failures += 1
                continue
            picture = Picture(path)
            if (picture.width, picture.height) != (640, 480):
                print("FAIL %s: %d x %d, not 640 x 480" % (name, picture.width, picture.height))
                failures += 1
                continue
            missing = check(picture, look)
            if missing:
                print("FAIL %s: %s is up but not drawn: no %s" % (name, state, "; no ".join(missing)))
                failures += 1
            else:
                print("ok   %s: %s drawn" % (name, look))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
