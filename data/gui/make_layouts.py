#!/usr/bin/env python3
"""Writes the demo layout set as owgui text: OW_FrontEnd, Notebook, OW_Ingame, OW_Loading and
OW_PC (data/gui/<name>.txt, built by owgui into bin/data/<name>.gui).

Every screen and control the game looks up is named by its id (owgui's id=); the pause screen by
its name "PAUSE". Each screen has a default control; Up and Down (Left and Right in a row) move
between its buttons, Action presses a button, Cancel goes back. Sprites are those of the interface
sheet "Gui\\DemoGui.img": 0 frame, 1 button face, 2 slider bar, 3 knob, 4 arrow right, 5 arrow
left. Run it from anywhere: python3 data/gui/make_layouts.py
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

FONT = "DemoFont"
# The message log's font, found by its id 0x0ED0C512 (the demo font built under this name).
HUD_FONT = "hudfontgvmllry"
SHEET = "DemoGui"

# Colours of the three states (normal, disabled, selected).
TEXT_COLOURS = ("0xFFFFFFFF", "0xFF707070", "0xFFFFFF80")
FACE_COLOURS = ("0xFF406080", "0xFF303030", "0xFF60A0E0")


def ref(key):
    """An event or default reference: a quoted name or an id."""
    return '"%s"' % key if isinstance(key, str) else "0x%08X" % key


# Screens reached by their layout name whose class the factory still makes by id (its kind).
NAMED_KINDS = {"PAUSE": 0x0556F2D1}


def naming(key):
    """The name and kind of a screen or control header: a named one has kind 0, one given by its
    id takes the id as its kind (the factories make the game's classes by it)."""
    if isinstance(key, str):
        return '"%s" kind=0x%08X' % (key, NAMED_KINDS.get(key, 0))
    return '"" id=0x%08X' % key


class Control:
    def __init__(self, kind, key, rect, selectable=False, visible=True):
        self.kind = kind
        self.key = key
        self.rect = rect
        self.selectable = selectable
        self.visible = visible
        self.body = []
        self.children = []
        # False keeps a selectable control out of the screen's Up/Down chain (a list moves its
        # own selection with them).
        self.chained = True
        # The Action event of a button: ("SelectScreen", screen) or ("BackScreen", 0).
        self.action = None

    def flags(self):
        value = 0x0780  # shown on every platform
        if self.visible:
            value |= 0x0002
        if self.selectable:
            value |= 0x0001 | 0x0004 | 0x0040  # selectable, selected look over normal, pointer
        return "0x%04X" % value

    def lines(self, depth):
        pad = "  " * depth
        x, y, w, h = self.rect
        out = ["%scontrol %s %s flags=%s rect=%d,%d,%d,%d" % (
            pad, self.kind, naming(self.key), self.flags(), x, y, w, h)]
        out += self.state_lines(depth + 1)
        for child in self.children:
            out += child.lines(depth + 1)
        out += ["%s  %s" % (pad, line) for line in self.body]
        out.append("%send" % pad)
        return out

    def state_lines(self, depth):
        pad = "  " * depth
        return ["%sstate flags=0x0001 angle=0 scale=100,100 colour=%s" % (pad, c) for c in TEXT_COLOURS]


def text(key, rect, literal="", string=None, size=64, align=16, visible=True):
    """A text control: a localised string id, or a literal (which the game may replace)."""
    control = Control("TEXT", key, rect, visible=visible)
    for _ in range(3):
        if string is not None:
            control.body.append('text font="%s" id=0x%08X string="" align=%d style=0' % (FONT, string, align))
        else:
            control.body.append('text font="%s" max=%d literal="%s" align=%d style=0' % (FONT, size, literal, align))
    if string is not None:
        control.state_lines = lambda depth: [
            "%sstate flags=0x0011 angle=0 scale=100,100 colour=%s" % ("  " * depth, c) for c in TEXT_COLOURS]
    return control


def picture(key, rect, sprite, visible=True, sheet=SHEET):
    control = Control("PICTURE", key, rect, visible=visible)
    for _ in range(3):
        control.body.append('picture spriteset="%s" sprite=%d spritename="" anchor=0' % (sheet, sprite))
    return control


def frame(key, rect, visible=True):
    control = Control("BORDER", key, rect, visible=visible)
    control.state_lines = lambda depth: [
        "%sstate flags=0x0001 angle=0 scale=100,100 colour=0xC0FFFFFF" % ("  " * depth)]
    control.body.append('picture spriteset="%s" sprite=0 spritename="" anchor=0' % SHEET)
    control.body.append("margins 6 6 6 6")
    return control


def button(key, rect, label, visible=True, goto=None, back=False):
    control = Control("BUTTON", key, rect, selectable=True, visible=visible)
    if goto is not None:
        control.action = ("SelectScreen", goto)
    elif back:
        control.action = ("BackScreen", 0)
    x, y, w, h = rect
    face = Control("BORDER", "", (0, 0, w, h))
    face.flags = lambda: "0x0792"
    face.state_lines = lambda depth: [
        "%sstate flags=0x0001 angle=0 scale=100,100 colour=%s" % ("  " * depth, c) for c in FACE_COLOURS]
    for _ in range(3):
        face.body.append('picture spriteset="%s" sprite=1 spritename="" anchor=0' % SHEET)
    for _ in range(3):
        face.body.append("margins 4 4 4 4")
    caption = text("", (8, 4, w - 16, h - 8), literal=label, size=32)
    caption.flags = lambda: "0x0792"
    control.children = [face, caption]
    return control


def item_list(key, rect, visible=True, count=6, row=()):
    """A list control: its rows are drawn by its class into the row template's controls."""
    control = Control("LIST", key, rect, selectable=True, visible=visible)
    control.children = list(row)
    control.body = ["list spacing=0,4 offset=0 count=%d direction=0" % count]
    return control


def item_row(picture_key, name_key, count_key, stack_key=None, width=190):
    """The row template of an item list: icon, name, count (and the stack of equal items). The
    icon is an item's sprite index, so it comes from the HUD's icon sheet."""
    row = [picture(picture_key, (0, 0, 24, 24), ICON_STAND_IN_WEAPON, sheet=ICON_SHEET),
           text(name_key, (28, 2, width - 70, 20), string=0),
           text(count_key, (width - 40, 2, 40, 20), size=16)]
    if stack_key is not None:
        row.append(text(stack_key, (width - 40, 2, 40, 20), size=8))
    return row


def custom(key, rect, visible=True):
    return Control("CUSTOM", key, rect, visible=visible)


def paged_text(key, rect, string):
    control = Control("TEXT", key, rect)
    control.state_lines = lambda depth: ["%sstate flags=0x0011 angle=0 scale=100,100 colour=0xFFFFFFFF" % ("  " * depth)]
    control.body = ['page font="%s" id=0x%08X string="" align=17 style=0' % (FONT, string)]
    return control


def slider(key, rect, initial=50, fill=None):
    """A slider: its bar, the two arrows and, given the id of a fill control, the red fill that
    shows its value."""
    control = Control("SLIDER", key, rect, selectable=True)
    x, y, w, h = rect
    bar = picture("", (24, 6, w - 48, h - 12), 2)
    up = picture("", (w - 20, 0, 20, h), 4)
    down = picture("", (0, 0, 20, h), 5)
    # The arrows are named after the slider so that the references stay unique.
    base = key if isinstance(key, str) else "s%08X" % key
    up.key, down.key = base + "Up", base + "Down"
    control.children = [bar, up, down]
    if fill is not None:
        control.children.insert(1, picture(fill, (24, 6, w - 48, h - 12), 2))
    control.body = ['arrows "%s" "%s"' % (up.key, down.key),
                    "slider kind=0x00000000 initial=%d min=0 max=100 step=10" % initial]
    return control


def toggle(key, rect, caption_id, caption_string):
    """A toggle: its caption (a localised string the screen replaces) between two arrows."""
    control = Control("TOGGLE", key, rect, selectable=True)
    x, y, w, h = rect
    caption = text(caption_id, (24, 2, w - 48, h - 4), string=caption_string)
    caption.flags = lambda: "0x0792"
    base = key if isinstance(key, str) else "t%08X" % key
    following = picture(base + "Next", (w - 20, 0, 20, h), 4)
    previous = picture(base + "Previous", (0, 0, 20, h), 5)
    control.children = [caption, following, previous]
    control.body = ['arrows "%s" "%s"' % (following.key, previous.key)]
    return control


class Screen:
    def __init__(self, key, controls, default=None, back=True, row=False, extra_events=(), bitmap=""):
        self.key = key
        # The picture drawn behind the controls (make_pictures.py draws it as <bitmap>.png).
        self.bitmap = bitmap
        self.controls = controls
        self.default = default
        self.back = back
        self.row = row
        self.extra_events = list(extra_events)

    def lines(self):
        default = ref(self.default) if self.default is not None else '""'
        out = ['screen %s mode=64 bitmap="%s" default=%s' % (naming(self.key), self.bitmap, default)]
        for control in self.controls:
            out += control.lines(1)
        out.append("end")
        return out

    def event_lines(self):
        screen_events = list(self.extra_events)
        if self.back:
            screen_events.append(("Cancel", "BackScreen", 0))
        out = ["  group", "    list"]
        for input_name, action, target in screen_events:
            out.append("      event %s %s %s %s" % (input_name, action, ref(target) if target else "0", ref(self.key)))
        chain = [c for c in self.controls if c.selectable and c.chained]
        previous_key, next_key = ("Left", "Right") if self.row else ("Up", "Down")
        for i, control in enumerate(chain):
            out.append("    list")
            if i > 0:
                out.append("      event %s SelectControl %s %s" % (previous_key, ref(chain[i - 1].key), ref(control.key)))
            if i + 1 < len(chain):
                out.append("      event %s SelectControl %s %s" % (next_key, ref(chain[i + 1].key), ref(control.key)))
            if control.action:
                action, target = control.action
                out.append("      event Action %s %s %s" % (action, ref(target) if target else "0", ref(control.key)))
            # In a row Up and Down are free: a list of rows moves its own selection with them.
            if control.kind == "LIST" and self.row:
                out.append("      event Down Increment 0 %s" % ref(control.key))
                out.append("      event Up Decrement 0 %s" % ref(control.key))
            if control.kind in ("SLIDER", "TOGGLE"):
                out.append("      event Right Increment 0 %s" % ref(control.key))
                out.append("      event Left Decrement 0 %s" % ref(control.key))
        out.append("  end")
        return out


def menu(keys_and_labels, x=220, y=150, w=200, h=30, gap=40):
    return [button(key, (x, y + i * gap, w, h), label) for i, (key, label) in enumerate(keys_and_labels)]


def heading(literal=None, string=None, key=""):
    return text(key, (120, 60, 400, 30), literal=literal or "", string=string)


def read_demo_menu():
    """The framework's demo screen and its events group, kept beside this script."""
    with open(os.path.join(HERE, "demo_menu.layout")) as f:
        lines = [line for line in f.read().split("\n") if not line.startswith("#")]
    cut = lines.index("----")
    return lines[:cut], [line for line in lines[cut + 1:] if line]


def write_layout(name, comment, screens, extra=None, fonts=(), sheets=()):
    out = ["# " + line if line else "#" for line in comment.split("\n")]
    out += ["# Written by data/gui/make_layouts.py; edit the script, not this file.",
            "gui 29", "design 640 480", "layout 0 0 640 480",
            'font "%s"' % FONT] + ['font "%s"' % font for font in fonts] + ['spriteset "Gui\\\\DemoGui.img"']
    out += ['spriteset "Gui\\\\%s.img"' % sheet for sheet in sheets]
    out += ['bitmap "%s.png"' % screen.bitmap for screen in screens if screen.bitmap]
    out.append("")
    for screen in screens:
        out += screen.lines()
        out.append("")
    if extra:
        out += extra[0] + [""]
    out.append("events")
    for screen in screens:
        out += screen.event_lines()
    if extra:
        out += extra[1]
    out.append("end")
    with open(os.path.join(HERE, name + ".txt"), "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def front_end():
    # Two searchlight beams sweep over the sky behind the menu.
    title = Screen(0xABD02060, [custom(0xB3507822, (0, 0, 320, 240)), custom(0xB3507894, (320, 0, 320, 240)),
                                frame("", (200, 120, 240, 300)), heading("Ostwick")] + [
        button(0x2FE288CC, (220, 150, 200, 30), "New game"),
        button(0x3B197CD6, (220, 190, 200, 30), "Load game"),
        button(0x1B3E1801, (220, 230, 200, 30), "Options"),
        button(0x70A19841, (220, 270, 200, 30), "Level select", visible=False),
        button(0xBA80F1C0, (220, 310, 200, 30), "Timed run", visible=False),
        button(0x194A20FF, (220, 350, 200, 30), "Quit"),
    ], default=0x2FE288CC, back=False, bitmap="Title")
    difficulty = Screen(0xB95D446C, [heading("Difficulty")] + menu([
        (0xC2A4F0AC, "Easy"), (0xE7503BB6, "Normal"), (0xEE57B73D, "Hard")]), default=0xC2A4F0AC)
    level_select = Screen(0x1A5DDBE9, [heading("Level select"), frame("", (120, 110, 400, 260)),
                                       item_list(0x4B039501, (140, 125, 360, 230), row=(
                                           picture(0x6104A417, (0, 0, 24, 24), 3),
                                           text(0x44A5C84C, (30, 2, 320, 20), string=0))),
                                       button("LevelSelectBack", (220, 390, 200, 30), "Back", back=True)],
                          default=0x4B039501)
    language = Screen(0x6E03BBE5, [heading("Language"), text(0x493B37E4, (220, 200, 200, 30), size=32)],
                      back=False)
    dedication = Screen(0x4DABFDFD, [text(0x216CD363, (80, 180, 480, 120), size=255)], back=False)
    saved_games = Screen(0xD23113D6, [
        text(0x7D4CFF5C, (120, 60, 400, 30), size=32),
        text(0x8E352B47, (120, 95, 400, 20), size=48),
        frame("", (120, 120, 400, 260)),
        item_list(0xED13BCE2, (140, 140, 360, 220), row=(
            text(0x80BE461C, (0, 0, 190, 20), size=96),
            text(0xF665E708, (190, 0, 110, 20), size=16),
            text(0xFBC89C4D, (300, 0, 60, 20), size=8))),
    ], default=0xED13BCE2, back=False)
    question = Screen(0xD4026971, [
        frame("", (140, 150, 360, 180)),
        text(0x179473C6, (160, 165, 320, 30), size=48),
        # A localised text, so that the question wraps over the lines it needs.
        text(0xA073B07D, (160, 200, 320, 60), string=0xDC208D3D),
        button(0x67CA040A, (180, 280, 120, 30), "Yes"),
        button(0x5C6747C4, (340, 280, 120, 30), "No"),
    ], default=0x5C6747C4, back=False, row=True)
    message = Screen(0x000128A8, [frame("", (140, 150, 360, 180)),
                                  button(0x5C679C9F, (260, 280, 120, 30), "OK", back=True)], default=0x5C679C9F)
    prompt = Screen(0x0919FC72, [
        Control("GROUP", 0x1A705CD7, (220, 20, 200, 70)),
        text(0x78B3CE00, (230, 38, 180, 20), size=32),
        text(0x53E370F5, (230, 63, 180, 20), size=32),
    ], back=False)
    choice = Screen(0xEE1A0D13, [button(0xFF175834, (220, 200, 200, 30), "Choose"),
                                 text(0x44E40C01, (160, 250, 320, 60), size=128)], default=0xFF175834)
    write_layout("OW_FrontEnd", "The demo front end: title menu, difficulty, level select, language, dedication,\n"
                 "saved games, the yes/no question, a message, and the levels' prompt and choice.",
                 [title, difficulty, level_select, language, dedication, saved_games, question, message,
                  prompt, choice], extra=read_demo_menu())


def notebook():
    # The book itself is the screen's picture (Notebook.png).
    book = Screen(0x8C949DE9, [
        button(0xBE78433B, (280, 410, 30, 24), ">"),
        button(0x4EE88687, (320, 410, 30, 24), "<"),
        button(0x6C6FF9B8, (560, 410, 30, 24), "X"),
        custom(0x3D29939B, (40, 40, 560, 400)),
    ], back=False, row=True, bitmap="Notebook")
    list_page = Screen(0x8AA50D92, [text(0x77CE1C66, (60, 60, 260, 30), size=64),
                                    paged_text(0x27FDF0BA, (60, 100, 260, 300), 0x4B110E1B)], back=False)
    text_page = Screen(0x28CACBAF, [text("ObjectivesTitle", (60, 60, 260, 30), "Objectives"),
                                    item_list(0xE5C8BC95, (60, 100, 260, 300), count=7,
                                              row=(text("ObjectiveName", (0, 0, 260, 24), string=0),))],
                      back=False)
    map_page = Screen(0x325A0D37, [custom(0x7E2FBD50, (340, 60, 240, 340)),
                                   text(0x08FBEFDF, (350, 70, 80, 16), size=12, visible=False),
                                   picture(0x23C6D41A, (370, 70, 16, 16), 3),
                                   picture(0x7603F74E, (390, 70, 16, 16), 3)], back=False)
    write_layout("Notebook", "The demo notebook: the book screen with its page buttons and page turn, and its\n"
                 "three page screens.", [book, list_page, text_page, map_page])


def message_box():
    """The HUD's message box: a frame fitted under its text, both children of the box."""
    box = Control("GROUP", 0x21F64387, (160, 300, 320, 80), visible=False)
    box_frame = frame(0xD20B60E9, (0, 0, 320, 80))
    box_frame.flags = lambda: "0x0792"
    box_text = text(0xA0EE30D0, (12, 10, 296, 60), size=255, align=17)
    box_text.flags = lambda: "0x0792"
    box.children = [box_frame, box_text]
    return box


# The HUD sheets (data/gui/hud/make_hud_sheets.py): the bar sheet and the sprite pair, found by
# their ids, and the item and action icons.
BAR_SHEET = "hudbarzyhrxzya"
PAIR_SHEET = "hudpairdbqrzwhb"
ICON_SHEET = "HudIcons"
# Sprites of the bar sheet.
BAR_COMPASS_DIAL, BAR_COMPASS_NEEDLE, BAR_LAMP, BAR_ARROW = 0, 1, 2, 3
BAR_GROOVE, BAR_MARKER, BAR_TIMER_DIAL, BAR_TIMER_HAND, BAR_ITEM_PLATE, BAR_DOT = 4, 5, 6, 7, 8, 10
# The stand-in weapon's icon, shown by the item panel until it reads the held item.
ICON_STAND_IN_WEAPON = 17
# The four arrows the HUD hides every frame, pointing up, right, down and left.
HIDDEN_ARROWS = (0x74629D4C, 0x74629DFA, 0x74629DA1, 0x74629D21)


def group(key, rect, children, visible=True):
    control = Control("GROUP", key, rect, visible=visible)
    control.children = children
    return control


def child(control):
    """A control placed inside a group: shown with its group."""
    control.flags = lambda: "0x0792" if control.visible else "0x0790"
    return control


def turned(control, colour="0xFFFFFFFF", angle=0):
    """A picture the game turns: drawn turned about its middle (state flag 0x0008)."""
    control.state_lines = lambda depth: [
        "%sstate flags=0x0009 angle=%d scale=100,100 colour=%s" % ("  " * depth, angle, colour)] * 3
    return control


def icon_list(key, rect, icon_key, count, visible=True):
    """A HUD list of icons (the orders, the distractions): its class sets each row's sprite. It is
    selected by the game, not by Up and Down."""
    control = item_list(key, rect, visible=visible, count=count,
                        row=(picture(icon_key, (0, 0, 24, 24), ICON_STAND_IN_WEAPON, sheet=ICON_SHEET),))
    control.chained = False
    return control


def status_panel():
    """The panel the level scripts show (hidden as a level starts): the sprite pair's title plate
    and emblem, and the detection toggle's state beneath."""
    detection = toggle(0xF2B6B0DB, (100, 38, 90, 20), 0xEAF437D7, 0x01285E83)
    child(detection)
    for part in detection.children:
        child(part)
    return group(0x2D709F51, (220, 90, 200, 64), [
        child(frame("", (0, 0, 200, 64))),
        child(custom(0xBF4DF0F3, (0, 8, 200, 24))),
        child(text("", (10, 38, 88, 20), "Unseen", size=16)),
        detection,
    ], visible=False)


def hud_status_controls():
    """The HUD's status controls, drawn from the HUD sheets: the health bar under its label, the
    timer panel top left (the compass over its dial, the countdown on its dial with its hand), the
    alarm lamps beneath, the proximity bar and the two arrows beside them, the held item's panel,
    the pick-up and action icons, the hold and progress bars (shown by the HUD while the player
    holds or works), the orders and distraction lists, and the hidden panels and arrows."""
    lamps = group(0x9CC4EE71, (24, 96, 88, 16), [
        child(picture(lamp, (24 * i, 0, 16, 16), BAR_LAMP, sheet=BAR_SHEET))
        for i, lamp in enumerate((0xC0219B7C, 0xC0219B31, 0xC021CDA7, 0xC021CDEA))])
    timer_panel = group(0x6412152B, (24, 24, 128, 64), [
        child(picture("", (0, 0, 64, 64), BAR_COMPASS_DIAL, sheet=BAR_SHEET)),
        child(turned(picture(0x80264F34, (0, 0, 64, 64), BAR_COMPASS_NEEDLE, sheet=BAR_SHEET))),
        child(picture(0xAC5962E1, (72, 8, 48, 48), BAR_TIMER_DIAL, sheet=BAR_SHEET)),
        child(turned(picture(0xEC599557, (72, 8, 48, 48), BAR_TIMER_HAND, sheet=BAR_SHEET)))])
    item_panel = group(0xFFBC9E24, (568, 408, 48, 48), [
        child(picture("", (0, 0, 48, 48), BAR_ITEM_PLATE, sheet=BAR_SHEET)),
        child(picture(0x711E50CA, (12, 8, 24, 24), ICON_STAND_IN_WEAPON, sheet=ICON_SHEET)),
        child(text(0xE41C8577, (4, 32, 40, 14), size=16, align=17))])
    action_icon = Control("BUTTON", 0x95B286BC, (528, 416, 32, 32))
    action_icon.children = [child(picture(0x7D344979, (4, 4, 24, 24), 5, sheet=ICON_SHEET))]
    hidden_arrows = [turned(picture(key, (308 + dx, 182 + dy, 24, 24), BAR_ARROW, sheet=BAR_SHEET, visible=False),
                            angle=90 * i)
                     for i, (key, (dx, dy)) in enumerate(zip(HIDDEN_ARROWS, ((0, -32), (32, 0), (0, 32), (-32, 0))))]
    return [
        text(0xC6E40856, (24, 430, 160, 16), "Health", size=16),
        custom(0xDF56D5F0, (24, 448, 160, 16)),
        custom(0xE27FCC22, (240, 400, 160, 12), visible=False),
        custom(0xA9844168, (240, 384, 160, 8), visible=False),
        timer_panel,
        picture(0xD0D139B7, (144, 24, 8, 8), BAR_DOT, sheet=BAR_SHEET, visible=False),
        lamps,
        picture("", (160, 24, 16, 64), BAR_GROOVE, sheet=BAR_SHEET),
        picture(0x28908413, (160, 24, 16, 58), BAR_MARKER, sheet=BAR_SHEET),
        turned(picture(0xC100AF69, (184, 24, 24, 24), BAR_ARROW, sheet=BAR_SHEET)),
        turned(picture(0xDF8A8161, (184, 56, 24, 24), BAR_ARROW, sheet=BAR_SHEET), colour="0xFFFFD040"),
        item_panel,
        picture(0x5499A099, (496, 420, 24, 24), ICON_STAND_IN_WEAPON, sheet=ICON_SHEET),
        action_icon,
        icon_list(0x05797650, (24, 160, 24, 88), 0xEDC89D8C, 3, visible=False),
        picture(0x686E699E, (584, 152, 40, 160), BAR_ITEM_PLATE, sheet=BAR_SHEET, visible=False),
        icon_list(0xD5F27C7D, (592, 160, 24, 144), 0xE7BD3A92, 5),
        status_panel(),
    ] + hidden_arrows


def in_game():
    strip = text(0xBF8FAA6F, (120, 40, 400, 30), size=255, visible=False)
    hud = Screen(0x82B9E96B, hud_status_controls() + [
        strip,
        message_box(),
        group(0x459533B4, (540, 20, 80, 20), [child(text(0xDB191B3B, (0, 0, 80, 20), "00:00", size=8, align=17))],
              visible=False),
    ], back=False)
    underlay = Screen(0x9E42F089, [frame("", (0, 0, 640, 480))], back=False)
    pause = Screen("PAUSE", [frame("", (200, 90, 240, 330)), heading("Paused"),
                             text(0xCE1DEF1E, (0, 440, 200, 20), "Cheats on", visible=False)] + menu([
        (0xF4492011, "Save game"),
        (0xDD92BF09, "Load game"),
        (0xE8836E05, "Options"),
        (0x827C834C, "Restart level"),
        (0xBDCDE6CF, "Quit to title"),
        (0x26847D54, "Quit game"),
    ], y=130), default=0xF4492011, back=False)
    failed = Screen(0xB2FD3116, [heading("Mission failed"),
                                 text(0x94B483B5, (120, 100, 400, 20), size=48, visible=False),
                                 frame(0x9187A238, (110, 95, 420, 30), visible=False)] + menu([
        (0x0AD7485A, "Retry"), (0xE173DA9C, "Load game"), (0x57479617, "Quit to title")], y=180) + [
        button(0x475D6371, (220, 350, 200, 30), "Quit", visible=False)],
        default=0x0AD7485A, back=False)
    complete = Screen(0xB88E7198, [heading("Mission complete"),
                                   text(0x8DD69A13, (120, 100, 400, 24), size=64),
                                   text(0xB84CF26C, (120, 130, 400, 20), size=64, visible=False),
                                   frame(0xFF77E328, (110, 125, 420, 30), visible=False),
                                   text(0x9B693712, (120, 330, 400, 20), "The campaign is complete", visible=False),
                                   text(0x9B6937A4, (120, 355, 400, 20), "", visible=False)] + menu([
        (0x27F88CC7, "Save game"), (0xE28823B8, "Continue"), (0x455DE37C, "Quit to title")], y=180),
        default=0x27F88CC7, back=False)
    inventory = Screen(0xFEC51087, [
        text(0x824BE3CE, (120, 60, 400, 30), size=64),
        frame("", (110, 110, 210, 260)),
        frame("", (320, 110, 210, 260)),
        item_list(0xDA7ABE30, (120, 120, 190, 240),
                  row=item_row(0xC6A7319C, 0xDA9B59FB, 0x057D21E6, 0xA65B14A4)),
        item_list(0x7ABE304B, (330, 120, 190, 240),
                  row=item_row(0xA7319C1E, 0x9B59FBF9, 0x7D21E627, 0x5B14A4DE)),
        item_list(0xAE7520CD, (120, 120, 400, 240), visible=False,
                  row=item_row(0x32B4A3F2, 0x8AEB30BA, 0x66A5B5A1, width=400)),
        custom(0x5D6989DA, (0, 0, 640, 480)),
    ], default=0xDA7ABE30, back=False, row=True)
    write_layout("OW_Ingame", "The demo in-game screens: the HUD, the underlay drawn behind menus in play, the\n"
                 "pause menu, mission failed, mission complete and the inventory.",
                 [hud, underlay, pause, failed, complete, inventory], fonts=[HUD_FONT],
                 sheets=[BAR_SHEET, ICON_SHEET, PAIR_SHEET])


# The stage table's loading screens (shell/StageTable.cpp), each labelled with the stage that
# opens it: the first screen's, then the levels'. Two screens no stage opens keep a plain label.
LOADING_SCREENS = [
    (0x8A368AFA, "Ostwick"), (0x05A4A915, "Training"), (0xA4A9C014, "Level 1"), (0xA4A9C0A2, "Level 2"),
    (0xA4A9C079, "Level 3"), (0xA4A9C022, "Level 5"), (0xA4A9C04F, "Level 7"), (0xA4A9C0D4, "Level 8"),
    (0xA4A9C0F9, "Loading"), (0xA4A91B14, "Level 13"), (0xA4A91B22, "Level 17"), (0xA4A91B62, "Level 19"),
    (0xA4A91B79, "Loading"), (0xA4A91B94, "Level 14"), (0xA4A91BA2, "Level 10"), (0xA4A91BB9, "Level 18"),
    (0xA4A91BCF, "Level 12"), (0xA4A91BF9, "Level 16"), (0xA4A9AD14, "Level 22"), (0xA4A9AD79, "Level 20"),
    (0xA4A9ADA2, "Level 21"),
]


def loading():
    bar_screen = Screen(0xB27F759B, [
        frame(0xC6240592, (110, 400, 420, 40)),
        slider(0x0990C9C4, (120, 408, 400, 24), initial=0, fill=0x02BB7178),
        frame(0x1AE4E2B6, (110, 400, 420, 40), visible=False),
        text(0xB03F03F2, (120, 408, 400, 24), "Press a key", size=32),
    ], back=False)
    screens = [bar_screen]
    for index, (key, label) in enumerate(LOADING_SCREENS):
        screens.append(Screen(key, [text("", (120, 190, 400, 40), label, size=32)], back=False,
                              bitmap="Load%02d" % index))
    write_layout("OW_Loading", "The demo loading screens: the loading bar with its backdrop and prompt, and one\n"
                 "screen for each loading screen the stage table names, showing the stage's name.", screens)


def key_list():
    """The key configuration's list: a row template of the control's name and its binding."""
    control = item_list(0x5FA8E286, (120, 100, 400, 286), count=11)
    control.chained = False
    control.body = ["list spacing=0,4 offset=0 count=11 direction=0"]
    # The hidden row frame gives the row its size (the texts' own sizes follow their texts).
    row = frame("", (0, 0, 400, 22), visible=False)
    control.children = [row, text(0xDB6B96B5, (0, 0, 250, 22), string=0xD09CB3A8, align=16),
                        text(0x0EDADD01, (260, 0, 140, 22), literal="", size=32)]
    for child in control.children[1:]:
        child.flags = lambda: "0x0792"
    row.flags = lambda: "0x0790"
    return control


def pc_options():
    sound = Screen(0xAEB3C1B5, [heading("Sound"),
                                text("", (100, 170, 110, 24), "Sound", size=16),
                                slider(0x2CF5712E, (220, 170, 200, 24), fill=0x29D7A3B6),
                                text("", (100, 210, 110, 24), "Music", size=16),
                                slider(0xEF12DF31, (220, 210, 200, 24), fill=0x323DF487),
                                button("SoundToMouse", (220, 260, 200, 30), "Mouse", goto=0x0DE6C6F9),
                                button("SoundToController", (220, 300, 200, 30), "Controller", goto=0xA56EDA53),
                                button("SoundToKeys", (220, 340, 200, 30), "Keys", goto=0xE2D63675),
                                button("SoundBack", (220, 380, 200, 30), "Back", back=True)],
                   default=0x2CF5712E)
    mouse = Screen(0x0DE6C6F9, [heading("Mouse"), button("MouseBack", (220, 380, 200, 30), "Back", back=True)],
                   default="MouseBack")
    controller = Screen(0xA56EDA53, [heading("Controller"),
                                     toggle(0x5CD02EC0, (220, 200, 200, 24), 0x8273F48C, 0xB951B06F),
                                     button("ControllerBack", (220, 380, 200, 30), "Back", back=True)],
                        default=0x5CD02EC0)
    keys = Screen(0xE2D63675, [heading(string=0x5EB9A68D, key=0x5C06E741), key_list(),
                               button("KeysBack", (220, 400, 200, 30), "Back", back=True)],
                  default=0x5FA8E286)
    save_name = Screen(0x603B17F9, [heading("Save name"), text(0x006D88F3, (160, 200, 320, 30), "", size=30)])
    write_layout("OW_PC", "The demo PC option screens: sound (two volumes), mouse, controller and keys, and\n"
                 "the save name.", [sound, mouse, controller, keys, save_name])


if __name__ == "__main__":
    front_end()
    notebook()
    in_game()
    loading()
    pc_options()
