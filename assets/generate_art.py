#!/usr/bin/env python3
"""Writes the game's SVG art sources under assets/art and their index assets/art/README.md.

The build renders the committed SVG files and never runs this script: run it by hand after
changing a drawing here (python3 assets/generate_art.py), look at the result, and commit the
SVG files together with this script. Drawings that repeat (animation sheets, level thumbnails)
are written once as functions and placed many times; every other drawing is plain SVG text.

Style shared with the chef and the first customer: flat colours, round shapes, a thin darker
outline where two shapes of one colour meet, a soft black shadow at 20 % under what stands on
the floor, no embedded bitmaps. Texts use Comfortaa Bold, the game's own font
(fonts-comfortaa, installed by scripts/install-deps).
"""

import math
import os
import sys

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "art")
FONT = 'font-family="Comfortaa, sans-serif" font-weight="bold"'

# path -> (width, height, what it shows, frame grid or None); filled as files are written.
INDEX = {}


def write(path, width, height, comment, body, what, grid=None, defs=""):
    """Writes one SVG file of the given pixel size; body lines are indented by the caller."""
    full = os.path.join(ART, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'viewBox="0 0 {width} {height}">',
             f"  <!-- {comment} -->"]
    if defs.strip():
        lines.append("  <defs>")
        lines.extend("    " + line for line in dedent(defs))
        lines.append("  </defs>")
    lines.extend("  " + line for line in dedent(body))
    lines.append("</svg>")
    with open(full, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    INDEX[path] = (width, height, what, grid)


def dedent(text):
    rows = [row.rstrip() for row in text.strip("\n").split("\n")]
    rows = [row for row in rows if row.strip()]
    indent = min(len(row) - len(row.lstrip()) for row in rows)
    return [row[indent:] for row in rows]


def indent(text, spaces):
    pad = " " * spaces
    return "\n".join(pad + row for row in dedent(text))


def fmt(value):
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def star_points(cx, cy, outer, inner, points=5, rotation=-90.0):
    coords = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(rotation + i * 180.0 / points)
        coords.append(f"{fmt(cx + radius * math.cos(angle))},{fmt(cy + radius * math.sin(angle))}")
    return " ".join(coords)


def star(cx, cy, outer, inner, fill, extra="", points=5, rotation=-90.0):
    return f'<polygon points="{star_points(cx, cy, outer, inner, points, rotation)}" fill="{fill}"{extra}/>'


SHADOW = '<ellipse cx="64" cy="120" rx="34" ry="6" fill="#000000" fill-opacity="0.2"/>'


# ---------------------------------------------------------------------------------------------
# Mood faces: the customer's face above its seat, swapped by mood (happy, neutral, upset).

def face(path, fill, rim, features, what):
    body = f'''
<circle cx="64" cy="66" r="58" fill="#000000" fill-opacity="0.18"/>
<circle cx="64" cy="62" r="58" fill="#ffffff"/>
<circle cx="64" cy="62" r="50" fill="{fill}" stroke="{rim}" stroke-width="4"/>
<ellipse cx="48" cy="36" rx="16" ry="9" transform="rotate(-25 48 36)" fill="#ffffff" fill-opacity="0.35"/>
{features}
'''
    write(path, 128, 128, what, body, what)


def faces():
    face("happyFace.svg", "#8fd160", "#4f9a34", '''
<path d="M36 52 Q44 42 52 52" fill="none" stroke="#2b3a22" stroke-width="6" stroke-linecap="round"/>
<path d="M76 52 Q84 42 92 52" fill="none" stroke="#2b3a22" stroke-width="6" stroke-linecap="round"/>
<path d="M38 68 Q64 100 90 68 Z" fill="#7a2a24" stroke="#2b3a22" stroke-width="4" stroke-linejoin="round"/>
<path d="M50 84 Q64 78 78 84 Q64 94 50 84 Z" fill="#ef7d6e"/>
<circle cx="34" cy="72" r="7" fill="#ef9a8a" fill-opacity="0.8"/>
<circle cx="94" cy="72" r="7" fill="#ef9a8a" fill-opacity="0.8"/>
''', "Mood face, happy: a green beaming face on a white badge.")
    face("neutralFace.svg", "#f5cf4b", "#c39a1c", '''
<circle cx="46" cy="52" r="7" fill="#3a2f16"/>
<circle cx="82" cy="52" r="7" fill="#3a2f16"/>
<circle cx="48" cy="50" r="2.2" fill="#ffffff"/>
<circle cx="84" cy="50" r="2.2" fill="#ffffff"/>
<path d="M44 82 H84" stroke="#3a2f16" stroke-width="6" stroke-linecap="round"/>
<path d="M36 38 L54 40 M74 40 L92 38" stroke="#3a2f16" stroke-width="4" stroke-linecap="round"/>
''', "Mood face, neutral: a yellow face with a straight mouth, on a white badge.")
    face("upsetFace.svg", "#ef6a4f", "#a83222", '''
<path d="M34 38 L56 48 M94 38 L72 48" stroke="#3a1410" stroke-width="6" stroke-linecap="round"/>
<circle cx="48" cy="56" r="6.5" fill="#3a1410"/>
<circle cx="80" cy="56" r="6.5" fill="#3a1410"/>
<path d="M42 90 Q64 70 86 90" fill="none" stroke="#3a1410" stroke-width="6" stroke-linecap="round"/>
<path d="M84 22 q6 2 8 -4 M100 18 q-2 6 4 8 M104 34 q-6 -2 -8 4 M88 38 q2 -6 -4 -8" fill="none" stroke="#a83222" stroke-width="3.5" stroke-linecap="round"/>
''', "Mood face, upset: a red scowling face on a white badge.")


# ---------------------------------------------------------------------------------------------
# Customer sheets: the layout of Animation/CustomerSheet.svg (512 x 256, cells of 128 px;
# row 0 walks in four frames, row 1 idles in two), so every race runs on the same frame lists.

# (left foot y, right foot y, body lift) per cell, in sheet order.
CELLS = [((0, 0), 113, 120, 0), ((1, 0), 120, 120, -3), ((2, 0), 120, 113, 0), ((3, 0), 120, 120, -3),
         ((0, 1), 120, 120, 0), ((1, 1), 120, 120, -2)]


def customer_sheet(path, race, foot, foot_rx, figure, back=""):
    cells = []
    for (column, row), left, right, lift in CELLS:
        cells.append(f'''<g transform="translate({column * 128} {row * 128}) translate(64 66) scale(0.92) translate(-64 -64)">
  {SHADOW}
  <ellipse cx="44" cy="{left}" rx="{foot_rx}" ry="5" fill="{foot}"/>
  <ellipse cx="84" cy="{right}" rx="{foot_rx}" ry="5" fill="{foot}"/>
  <g transform="translate(0 {lift})">
{indent(back + figure, 4) if (back + figure).strip() else ""}
  </g>
</g>''')
    comment = (f"A {race} customer: row 0 walks in four frames, row 1 idles in two (each cell 128 pixels).\n"
               "       Each cell is drawn slightly smaller than the cell, so no ink touches its edges and\n"
               "       the texture filter never pulls in a neighbouring cell.")
    write(path, 512, 256, comment, "\n".join(cells),
          f"The {race} customer, walking and idle.", grid="4 x 2 cells of 128 x 128: row 0 walk frames 0-3, "
          "row 1 idle frames 0-1 (same grid as CustomerSheet)")


EYES = '''
<circle cx="52" cy="44" r="7" fill="#ffffff"/>
<circle cx="76" cy="44" r="7" fill="#ffffff"/>
<circle cx="53" cy="45" r="3.5" fill="#2b2b2b"/>
<circle cx="77" cy="45" r="3.5" fill="#2b2b2b"/>
'''

PEASANT = '''
<rect x="30" y="62" width="68" height="56" rx="26" fill="#8fa14a"/>
<path d="M52 64 L64 80 L76 64 Z" fill="#f2c69b"/>
<path d="M52 64 L64 80 L76 64" fill="none" stroke="#6e7d33" stroke-width="3" stroke-linejoin="round"/>
<rect x="31" y="94" width="66" height="7" rx="3" fill="#c9a45c"/>
<path d="M70 101 l-3 12 M74 101 l3 11" stroke="#c9a45c" stroke-width="3" stroke-linecap="round"/>
<rect x="40" y="104" width="10" height="9" rx="2" fill="#a3b65e" transform="rotate(-8 45 108)"/>
<circle cx="64" cy="44" r="32" fill="#f2c69b"/>
<path d="M34 34 Q38 24 50 26 Q46 34 52 36 Q56 28 64 28 Q62 34 70 36 Q74 28 82 28 Q80 34 94 34 Q92 26 80 20 H46 Q36 24 34 34 Z" fill="#c8642a"/>
<ellipse cx="64" cy="20" rx="46" ry="10" fill="#e8c466" stroke="#b8923a" stroke-width="2"/>
<path d="M40 20 Q42 -2 64 -2 Q86 -2 88 20 Z" fill="#edcf78" stroke="#b8923a" stroke-width="2"/>
<path d="M41 14 Q64 20 87 14 L88 19 Q64 25 40 19 Z" fill="#c0483a"/>
<path d="M50 6 L54 12 M64 2 L64 9 M78 6 L74 12" stroke="#c9a24a" stroke-width="1.5" stroke-linecap="round"/>
''' + EYES + '''
<circle cx="44" cy="53" r="1.3" fill="#c8763f"/><circle cx="48" cy="56" r="1.3" fill="#c8763f"/><circle cx="41" cy="57" r="1.3" fill="#c8763f"/>
<circle cx="84" cy="53" r="1.3" fill="#c8763f"/><circle cx="80" cy="56" r="1.3" fill="#c8763f"/><circle cx="87" cy="57" r="1.3" fill="#c8763f"/>
<path d="M52 60 Q64 68 76 60" fill="none" stroke="#8c3b2e" stroke-width="3" stroke-linecap="round"/>
<circle cx="42" cy="62" r="4" fill="#ef9a8a" fill-opacity="0.7"/>
<circle cx="86" cy="62" r="4" fill="#ef9a8a" fill-opacity="0.7"/>
'''

ORC = '''
<path d="M36 38 L10 26 L34 54 Z" fill="#7fb04e" stroke="#5b8a34" stroke-width="2" stroke-linejoin="round"/>
<path d="M92 38 L118 26 L94 54 Z" fill="#7fb04e" stroke="#5b8a34" stroke-width="2" stroke-linejoin="round"/>
<path d="M30 38 L18 32 L32 46 Z" fill="#d08a7a"/>
<path d="M98 38 L110 32 L96 46 Z" fill="#d08a7a"/>
<rect x="24" y="62" width="80" height="56" rx="28" fill="#b5452f"/>
<path d="M34 66 L90 112" stroke="#6b4226" stroke-width="9" stroke-linecap="round"/>
<rect x="55" y="82" width="12" height="10" rx="2" fill="#d9b44a" transform="rotate(40 61 87)"/>
<path d="M36 66 Q40 58 46 64 Q50 56 56 63 Q60 55 64 62 Q68 55 72 63 Q78 56 82 64 Q88 58 92 66 Q64 74 36 66 Z" fill="#e4d6b6" stroke="#b8a882" stroke-width="1.5"/>
<circle cx="64" cy="44" r="32" fill="#8cbf5a"/>
<path d="M56 14 Q64 -2 72 14 Q64 11 56 14 Z" fill="#2f2a2a"/>
<ellipse cx="64" cy="8" rx="8" ry="7" fill="#2f2a2a"/>
<path d="M70 8 Q86 4 84 22" fill="none" stroke="#2f2a2a" stroke-width="5" stroke-linecap="round"/>
<rect x="59" y="13" width="10" height="4" rx="2" fill="#c0483a"/>
<path d="M42 34 L58 39 M86 34 L70 39" stroke="#2f3a1e" stroke-width="5" stroke-linecap="round"/>
<circle cx="51" cy="46" r="6" fill="#fffbe6"/>
<circle cx="77" cy="46" r="6" fill="#fffbe6"/>
<circle cx="52" cy="47" r="3.2" fill="#2b2b2b"/>
<circle cx="76" cy="47" r="3.2" fill="#2b2b2b"/>
<ellipse cx="64" cy="54" rx="6" ry="4" fill="#76a846"/>
<path d="M48 62 Q64 72 80 62" fill="none" stroke="#2f3a1e" stroke-width="3.5" stroke-linecap="round"/>
<path d="M50 63 L52 55 L55 64 Z M78 63 L76 55 L73 64 Z" fill="#fffbe6" stroke="#cfc7a8" stroke-width="1" stroke-linejoin="round"/>
<circle cx="40" cy="58" r="4.5" fill="#6f9f42" fill-opacity="0.8"/>
<circle cx="88" cy="58" r="4.5" fill="#6f9f42" fill-opacity="0.8"/>
'''

WIZARD = '''
<path d="M36 70 Q64 54 92 70 L102 112 Q64 118 26 112 Z" fill="#5b4bbf"/>
<path d="M26 112 Q64 118 102 112" fill="none" stroke="#3f318f" stroke-width="3"/>
<path d="M96 110 L112 78" stroke="#8a5a33" stroke-width="4.5" stroke-linecap="round"/>
<circle cx="97" cy="102" r="5" fill="#f5d2b0"/>
''' + star(38, 100, 5, 2.2, "#f6d85a") + star(84, 94, 4, 1.8, "#f6d85a") + star(112, 76, 7, 3, "#f6d85a") + '''
<circle cx="64" cy="46" r="30" fill="#f5d2b0"/>
<path d="M34 52 Q30 72 42 82 Q46 94 56 90 Q64 100 72 90 Q82 94 86 82 Q98 72 94 52 Q88 62 78 60 Q64 66 50 60 Q40 62 34 52 Z" fill="#f4f4f8" stroke="#c9c9d6" stroke-width="2"/>
<path d="M46 58 Q54 52 62 57 Q64 60 66 57 Q74 52 82 58 Q74 64 64 62 Q54 64 46 58 Z" fill="#ffffff" stroke="#c9c9d6" stroke-width="1.5"/>
<path d="M58 70 Q64 74 70 70" fill="none" stroke="#8c3b2e" stroke-width="3" stroke-linecap="round"/>
<circle cx="52" cy="44" r="6.5" fill="#ffffff"/>
<circle cx="76" cy="44" r="6.5" fill="#ffffff"/>
<circle cx="53" cy="45" r="3.3" fill="#2b2b2b"/>
<circle cx="77" cy="45" r="3.3" fill="#2b2b2b"/>
<path d="M42 36 Q50 30 58 36 M70 36 Q78 30 86 36" fill="none" stroke="#f4f4f8" stroke-width="5" stroke-linecap="round"/>
<ellipse cx="64" cy="53" rx="6" ry="5" fill="#eaa98a"/>
<ellipse cx="64" cy="27" rx="42" ry="8" fill="#4a3ba8" stroke="#33277f" stroke-width="2"/>
<path d="M38 26 Q46 10 60 4 Q80 -4 104 4 Q86 6 80 12 Q88 20 90 26 Q64 32 38 26 Z" fill="#5b4bbf" stroke="#33277f" stroke-width="2" stroke-linejoin="round"/>
<path d="M40 22 Q64 28 89 22 L90 26 Q64 32 38 26 Z" fill="#e8c34a"/>
''' + star(64, 14, 5, 2.2, "#f6d85a") + '''
<path d="M80 16 a5 5 0 1 0 3 -7 a4 4 0 1 1 -3 7 Z" fill="#f6d85a"/>
<circle cx="104" cy="4" r="3.5" fill="#f6d85a"/>
'''

ROGUE = '''
<path d="M30 74 Q64 56 98 74 L100 116 Q64 122 28 116 Z" fill="#2e5e4e"/>
<rect x="30" y="62" width="68" height="56" rx="26" fill="#3d7a66"/>
<path d="M64 66 V116" stroke="#2e5e4e" stroke-width="3"/>
<rect x="31" y="96" width="66" height="7" rx="3" fill="#5a3b22"/>
<rect x="60" y="95" width="9" height="9" rx="1.5" fill="none" stroke="#d9b44a" stroke-width="2"/>
<path d="M84 100 L92 116" stroke="#6b4226" stroke-width="6" stroke-linecap="round"/>
<path d="M84 100 L80 92" stroke="#c9ced6" stroke-width="4" stroke-linecap="round"/>
<ellipse cx="42" cy="108" rx="7" ry="6" fill="#8a5a33"/>
<path d="M64 6 Q100 6 100 46 Q100 74 64 74 Q28 74 28 46 Q28 6 64 6 Z" fill="#2e5e4e"/>
<path d="M64 6 Q70 2 72 -2 Q76 8 66 10 Z" fill="#2e5e4e"/>
<ellipse cx="64" cy="48" rx="26" ry="24" fill="#e8b98f"/>
<path d="M38 42 Q46 22 64 22 Q82 22 90 42 Q82 30 64 30 Q46 30 38 42 Z" fill="#254c40"/>
<path d="M38 52 Q64 48 90 52 Q90 70 64 72 Q38 70 38 52 Z" fill="#7a2e3a"/>
<path d="M42 56 Q64 53 86 56" fill="none" stroke="#5a1e28" stroke-width="2" stroke-linecap="round"/>
<path d="M86 58 L98 64 L92 54 Z" fill="#7a2e3a"/>
<circle cx="52" cy="42" r="6.5" fill="#ffffff"/>
<circle cx="76" cy="42" r="6.5" fill="#ffffff"/>
<circle cx="54" cy="43" r="3.3" fill="#2b2b2b"/>
<circle cx="78" cy="43" r="3.3" fill="#2b2b2b"/>
<path d="M45 38 Q52 35 59 38 L59 40 Q52 37 45 40 Z" fill="#e8b98f"/>
<path d="M44 35 L60 37" stroke="#3a2a20" stroke-width="3" stroke-linecap="round"/>
<path d="M68 34 Q76 28 84 33" fill="none" stroke="#3a2a20" stroke-width="3" stroke-linecap="round"/>
'''


def customers():
    customer_sheet("Animation/PeasantSheet.svg", "peasant", "#5a3b22", 10, PEASANT)
    customer_sheet("Animation/OrcSheet.svg", "orc", "#3e4a2a", 12, ORC)
    customer_sheet("Animation/WizardSheet.svg", "wizard", "#3a2c5a", 10, WIZARD)
    customer_sheet("Animation/RogueSheet.svg", "rogue", "#22262c", 10, ROGUE)


# ---------------------------------------------------------------------------------------------
# Restaurant props: stations, trash bin, seats, tables.

def stations():
    write("Sprites/stationFish.svg", 128, 128, "Fish station: a crate of crushed ice with fish poking out.", '''
<ellipse cx="64" cy="118" rx="54" ry="8" fill="#000000" fill-opacity="0.2"/>
<path d="M18 52 Q22 34 40 40 Q48 28 62 36 Q76 26 88 38 Q104 32 110 52 Z" fill="#e4f5fb" stroke="#9cc9dc" stroke-width="2"/>
<path d="M36 16 L30 4 L42 10 L50 2 L48 16 Z" fill="#e58a32" stroke="#b86a22" stroke-width="2" stroke-linejoin="round"/>
<ellipse cx="42" cy="32" rx="10" ry="18" transform="rotate(-14 42 32)" fill="#f0a04b" stroke="#b86a22" stroke-width="2"/>
<path d="M36 26 Q42 30 48 26 M36 34 Q42 38 48 34" fill="none" stroke="#b86a22" stroke-width="1.5"/>
<path d="M70 46 Q72 24 86 18 Q96 22 92 46 Z" fill="#7fb0d8" stroke="#4a7aa6" stroke-width="2"/>
<circle cx="84" cy="26" r="2.5" fill="#2b2b2b"/>
<path d="M80 36 L88 34 M80 42 L88 40" stroke="#4a7aa6" stroke-width="2" stroke-linecap="round"/>
<path d="M58 48 Q60 34 66 30 Q70 38 68 48 Z" fill="#f0a04b" stroke="#b86a22" stroke-width="2"/>
<rect x="30" y="40" width="10" height="9" rx="2" fill="#ffffff" fill-opacity="0.8" transform="rotate(-12 35 44)"/>
<rect x="94" y="40" width="10" height="9" rx="2" fill="#ffffff" fill-opacity="0.8" transform="rotate(14 99 44)"/>
<rect x="12" y="50" width="104" height="64" rx="6" fill="#b07a45" stroke="#7a4f26" stroke-width="3"/>
<path d="M14 71 H114 M14 92 H114" stroke="#7a4f26" stroke-width="2.5"/>
<rect x="12" y="50" width="12" height="64" rx="4" fill="#8f5f30"/>
<rect x="104" y="50" width="12" height="64" rx="4" fill="#8f5f30"/>
<circle cx="64" cy="82" r="17" fill="#3f8fc9" stroke="#ffffff" stroke-width="3"/>
<path d="M52 82 Q58 74 68 78 L76 73 L75 82 L76 91 L68 86 Q58 90 52 82 Z" fill="#ffffff"/>
''', "Fish station: a wooden crate of ice with fish, a blue fish sign on its front.")

    write("Sprites/stationDrink.svg", 128, 128, "Drink station: a barrel with a tap and a full glass.", '''
<ellipse cx="64" cy="118" rx="52" ry="8" fill="#000000" fill-opacity="0.2"/>
<path d="M26 20 Q18 66 26 112 H102 Q110 66 102 20 Z" fill="#b5783f" stroke="#7a4f26" stroke-width="3" stroke-linejoin="round"/>
<path d="M46 20 Q42 66 46 112 M64 20 V112 M82 20 Q86 66 82 112" stroke="#94602f" stroke-width="2"/>
<ellipse cx="64" cy="20" rx="38" ry="9" fill="#c98f52" stroke="#7a4f26" stroke-width="3"/>
<ellipse cx="64" cy="20" rx="28" ry="5" fill="#b5783f"/>
<path d="M23 40 Q64 48 105 40" fill="none" stroke="#6b6f78" stroke-width="6"/>
<path d="M23 94 Q64 102 105 94" fill="none" stroke="#6b6f78" stroke-width="6"/>
<circle cx="64" cy="66" r="15" fill="#b23a8e" stroke="#ffffff" stroke-width="3"/>
<path d="M58 58 H70 L68 74 H60 Z" fill="#ffffff"/>
<rect x="84" y="62" width="20" height="8" rx="3" fill="#c9ced6" stroke="#6b6f78" stroke-width="2"/>
<rect x="98" y="56" width="6" height="22" rx="2" fill="#c9ced6" stroke="#6b6f78" stroke-width="2"/>
<circle cx="101" cy="84" r="2.5" fill="#b23a8e"/>
<path d="M96 88 H116 L114 112 Q114 114 112 114 H100 Q98 114 98 112 Z" fill="#d9f0fb" fill-opacity="0.9" stroke="#7aa9c2" stroke-width="2"/>
<path d="M98 96 H114 L113 111 H99 Z" fill="#b23a8e"/>
''', "Drink station: an upright barrel with iron hoops, a tap and a glass of berry juice.")

    write("Sprites/stationMeat.svg", 128, 128, "Meat station: a grill on legs with drumsticks over glowing coals.", '''
<ellipse cx="64" cy="118" rx="52" ry="8" fill="#000000" fill-opacity="0.2"/>
<path d="M34 90 L26 116 M94 90 L102 116 M64 92 V116" stroke="#3a3a42" stroke-width="5" stroke-linecap="round"/>
<path d="M36 24 Q44 16 40 8 M64 22 Q72 14 66 4 M90 24 Q98 16 92 8" fill="none" stroke="#dde6ee" stroke-opacity="0.8" stroke-width="4" stroke-linecap="round"/>
<path d="M14 52 H114 L106 90 Q104 96 98 96 H30 Q24 96 22 90 Z" fill="#4a4a55" stroke="#2b2b33" stroke-width="3" stroke-linejoin="round"/>
<path d="M20 52 Q26 40 34 48 Q40 34 50 46 Q56 36 64 46 Q72 34 80 46 Q88 36 94 48 Q102 40 108 52 Z" fill="#f2a23a"/>
<path d="M28 52 Q34 44 42 50 Q52 42 60 50 Q70 42 78 50 Q88 42 100 52 Z" fill="#f6d85a"/>
<path d="M14 52 H114" stroke="#c9ced6" stroke-width="4" stroke-linecap="round"/>
<g transform="rotate(-20 40 40)">
  <path d="M48 44 L58 54" stroke="#f4eee0" stroke-width="5" stroke-linecap="round"/>
  <ellipse cx="38" cy="38" rx="15" ry="11" fill="#a3522a" stroke="#6e3114" stroke-width="2"/>
  <ellipse cx="34" cy="34" rx="6" ry="3" fill="#c97a4a"/>
</g>
<g transform="rotate(16 86 40)">
  <path d="M74 44 L64 54" stroke="#f4eee0" stroke-width="5" stroke-linecap="round"/>
  <ellipse cx="86" cy="38" rx="15" ry="11" fill="#a3522a" stroke="#6e3114" stroke-width="2"/>
  <ellipse cx="90" cy="34" rx="6" ry="3" fill="#c97a4a"/>
</g>
<rect x="24" y="64" width="80" height="5" rx="2.5" fill="#5d5d6a"/>
<circle cx="64" cy="80" r="11" fill="#a3522a" stroke="#ffffff" stroke-width="3"/>
<path d="M58 76 Q64 70 70 76 Q70 84 64 86 Q58 84 58 76 Z" fill="#ffffff"/>
''', "Meat station: a grill on three legs, coals glowing, two drumsticks roasting, a meat sign.")

    write("Sprites/trashBin.svg", 128, 128, "Trash bin: a dented metal bin with its lid ajar.", '''
<ellipse cx="64" cy="118" rx="42" ry="7" fill="#000000" fill-opacity="0.2"/>
<path d="M30 40 L38 112 Q40 116 44 116 H84 Q88 116 90 112 L98 40 Z" fill="#8fa3ad" stroke="#5d6e78" stroke-width="3" stroke-linejoin="round"/>
<path d="M46 50 L50 106 M64 50 V106 M82 50 L78 106" stroke="#70838e" stroke-width="4" stroke-linecap="round"/>
<path d="M92 66 Q86 72 92 78" fill="none" stroke="#5d6e78" stroke-width="2"/>
<path d="M52 40 Q54 30 62 32 Q66 26 72 32 L76 40 Z" fill="#6b4226"/>
<path d="M44 40 Q40 28 46 22 Q50 30 52 40 Z" fill="#f6d85a" stroke="#c9a22a" stroke-width="1.5"/>
<path d="M66 34 L78 22 M72 28 L76 34 M70 30 L66 26" stroke="#f4eee0" stroke-width="2.5" stroke-linecap="round"/>
<rect x="24" y="34" width="80" height="9" rx="4" fill="#a9bac3" stroke="#5d6e78" stroke-width="3"/>
<g transform="rotate(-18 30 34)">
  <rect x="22" y="20" width="82" height="10" rx="5" fill="#a9bac3" stroke="#5d6e78" stroke-width="3"/>
  <rect x="54" y="12" width="18" height="8" rx="3" fill="#70838e"/>
</g>
''', "Trash bin: a grey metal bin, lid tipped open, a banana peel and a fish bone on top.")


def seats_and_tables():
    write("Sprites/stool.svg", 64, 64, "A round wooden stool seen from above.", '''
<ellipse cx="33" cy="35" rx="26" ry="25" fill="#000000" fill-opacity="0.18"/>
<circle cx="32" cy="32" r="26" fill="#9a6a3d" stroke="#6e4520" stroke-width="3"/>
<circle cx="32" cy="32" r="18" fill="none" stroke="#b4814f" stroke-width="2"/>
<path d="M18 26 Q32 20 46 26" fill="none" stroke="#b4814f" stroke-width="2" stroke-linecap="round"/>
<circle cx="32" cy="32" r="3" fill="#6e4520"/>
''', "Tavern seat: a round wooden stool seen from above.")

    write("Sprites/stoolSeaside.svg", 64, 64, "A rope-wrapped stool with a blue cushion, seen from above.", '''
<ellipse cx="33" cy="35" rx="26" ry="25" fill="#000000" fill-opacity="0.18"/>
<circle cx="32" cy="32" r="26" fill="#d9bf8a" stroke="#a68a55" stroke-width="3"/>
<circle cx="32" cy="32" r="22" fill="none" stroke="#a68a55" stroke-width="2" stroke-dasharray="4 3"/>
<circle cx="32" cy="32" r="17" fill="#3f8fc9" stroke="#2c6a99" stroke-width="2"/>
<path d="M20 32 H44 M32 20 V44" stroke="#ffffff" stroke-width="3" stroke-opacity="0.7"/>
''', "Seaside seat: a rope-wrapped stool with a blue-and-white cushion, from above.")

    write("Sprites/stoolCastle.svg", 64, 64, "A velvet seat with gold studs, seen from above.", '''
<ellipse cx="33" cy="35" rx="27" ry="26" fill="#000000" fill-opacity="0.18"/>
<rect x="6" y="6" width="52" height="52" rx="12" fill="#6b3a1e" stroke="#4a2410" stroke-width="3"/>
<rect x="12" y="12" width="40" height="40" rx="9" fill="#b02a3a" stroke="#7a1624" stroke-width="2"/>
<circle cx="20" cy="20" r="2.5" fill="#e8c34a"/><circle cx="44" cy="20" r="2.5" fill="#e8c34a"/>
<circle cx="20" cy="44" r="2.5" fill="#e8c34a"/><circle cx="44" cy="44" r="2.5" fill="#e8c34a"/>
<circle cx="32" cy="32" r="3" fill="#e8c34a"/>
''', "Castle seat: a square velvet seat on dark wood with gold studs, from above.")

    write("Sprites/tableSeaside.svg", 128, 128, "A round table with a blue-and-white cloth and a shell, seen from above.", '''
<ellipse cx="66" cy="70" rx="56" ry="54" fill="#000000" fill-opacity="0.18"/>
<circle cx="64" cy="64" r="56" fill="#d9bf8a"/>
<circle cx="64" cy="64" r="56" fill="none" stroke="#a68a55" stroke-width="3" stroke-dasharray="6 4"/>
<circle cx="64" cy="64" r="50" fill="url(#stripes)"/>
<circle cx="64" cy="64" r="50" fill="none" stroke="#2c6a99" stroke-width="3"/>
<circle cx="64" cy="64" r="18" fill="#f7f3ea" stroke="#c9c2b2" stroke-width="2"/>
<circle cx="64" cy="64" r="11" fill="none" stroke="#ddd6c6" stroke-width="1.5"/>
<path d="M88 92 Q96 80 104 92 Q96 98 88 92 Z" fill="#f2b8a0" stroke="#c9806a" stroke-width="1.5"/>
<path d="M96 84 V95 M92 86 L94 94 M100 86 L98 94" stroke="#c9806a" stroke-width="1"/>
''', "Seaside table: round, blue-and-white striped cloth on a rope-edged top, a plate and a shell.",
          defs='''
<pattern id="stripes" width="16" height="16" patternUnits="userSpaceOnUse">
  <rect width="16" height="16" fill="#ffffff"/>
  <rect width="16" height="8" fill="#5aa6dd"/>
</pattern>
''')

    write("Sprites/tableCastle.svg", 128, 128, "A round royal table with a purple cloth, gold trim and a candle, seen from above.", '''
<ellipse cx="66" cy="70" rx="56" ry="54" fill="#000000" fill-opacity="0.18"/>
<circle cx="64" cy="64" r="56" fill="#5a3418"/>
<circle cx="64" cy="64" r="50" fill="#6a3d9a"/>
<circle cx="64" cy="64" r="50" fill="none" stroke="#e8c34a" stroke-width="4"/>
<circle cx="64" cy="64" r="42" fill="none" stroke="#e8c34a" stroke-width="1.5" stroke-dasharray="3 5"/>
<circle cx="64" cy="64" r="18" fill="#f7f3ea" stroke="#c9a22a" stroke-width="3"/>
<circle cx="64" cy="64" r="11" fill="none" stroke="#ddd6c6" stroke-width="1.5"/>
<circle cx="96" cy="38" r="9" fill="#e8c34a" stroke="#a8841a" stroke-width="2"/>
<circle cx="96" cy="38" r="5" fill="#f7f3ea"/>
<circle cx="96" cy="38" r="2.5" fill="#f2a23a"/>
''', "Castle table: round, purple cloth with gold trim, a plate and a candle.")


# ---------------------------------------------------------------------------------------------
# Signs over heads: the delivery prompt, the full inventory, the attack wind-up, the mood bubble.

def signs():
    write("Sprites/promptBubble.svg", 64, 64, "Delivery prompt: a speech bubble with an exclamation mark.", '''
<path d="M10 8 H54 Q60 8 60 14 V40 Q60 46 54 46 H30 L18 58 L20 46 H10 Q4 46 4 40 V14 Q4 8 10 8 Z" fill="#ffffff" stroke="#3a2a20" stroke-width="3" stroke-linejoin="round"/>
<path d="M32 14 V31" stroke="#f08a24" stroke-width="7" stroke-linecap="round"/>
<circle cx="32" cy="39" r="3.8" fill="#f08a24"/>
''', "Delivery prompt: white speech bubble with an orange '!'.")

    write("Sprites/promptOk.svg", 128, 64, "Delivery prompt: a key cap that reads Ok.", '''
<rect x="10" y="12" width="108" height="46" rx="12" fill="#000000" fill-opacity="0.2"/>
<rect x="8" y="6" width="108" height="46" rx="12" fill="#f08a24" stroke="#3a2a20" stroke-width="3"/>
<rect x="14" y="10" width="96" height="30" rx="9" fill="#f6a84a"/>
<text x="62" y="39" text-anchor="middle" font-size="30" ''' + FONT + ''' fill="#ffffff" stroke="#3a2a20" stroke-width="5" stroke-linejoin="round" paint-order="stroke">Ok</text>
''', "Delivery prompt, second form: an orange key cap reading 'Ok' (text in Comfortaa Bold).")

    write("Sprites/inventoryFull.svg", 128, 64, "Inventory full: a red tag reading FULL.", '''
<path d="M22 10 H112 Q120 10 120 18 V46 Q120 54 112 54 H22 L6 32 Z" fill="#000000" fill-opacity="0.2" transform="translate(2 4)"/>
<path d="M22 10 H112 Q120 10 120 18 V46 Q120 54 112 54 H22 L6 32 Z" fill="#e04a3a" stroke="#8a1f16" stroke-width="3" stroke-linejoin="round"/>
<circle cx="22" cy="32" r="5" fill="#ffffff" stroke="#8a1f16" stroke-width="2"/>
<text x="74" y="42" text-anchor="middle" font-size="26" ''' + FONT + ''' fill="#ffffff">FULL</text>
''', "Inventory-full box: a red luggage tag reading 'FULL' (text in Comfortaa Bold).")

    write("Sprites/inventoryBox.svg", 64, 256, "Inventory full: a glowing frame around the stack of five carried dishes.", '''
<rect x="6" y="6" width="52" height="244" rx="14" fill="#f6d85a" fill-opacity="0.18" stroke="#e04a3a" stroke-width="5" stroke-dasharray="14 8"/>
<rect x="14" y="14" width="36" height="228" rx="9" fill="none" stroke="#ffffff" stroke-width="2" stroke-opacity="0.7"/>
''', "Inventory-full box, second form: a red dashed frame for the stack of five dishes (stretches well).")

    write("Sprites/attackIndicator.svg", 64, 64, "Attack wind-up: a red burst with an angry vein; it reads the same at any turn.", '''
''' + star(32, 32, 30, 21, "#e04a3a", ' stroke="#8a1f16" stroke-width="2.5" stroke-linejoin="round"', points=10, rotation=0) + '''
<circle cx="32" cy="32" r="17" fill="#ffffff"/>
<path d="M22 28 Q28 28 28 22 M42 28 Q36 28 36 22 M42 36 Q36 36 36 42 M22 36 Q28 36 28 42" fill="none" stroke="#e04a3a" stroke-width="4" stroke-linecap="round"/>
''', "Attack indicator: red ten-point burst with a white centre and an angry vein; rotation-neutral.")

    write("Sprites/attackArrow.svg", 64, 64, "Attack wind-up: a red arrow pointing up the texture (+y of the sprite).", '''
<path d="M32 4 L56 32 H42 V58 H22 V32 H8 Z" fill="#e04a3a" stroke="#8a1f16" stroke-width="3" stroke-linejoin="round"/>
<path d="M32 12 L46 28 H38" fill="none" stroke="#ffffff" stroke-width="3" stroke-opacity="0.6" stroke-linecap="round" stroke-linejoin="round"/>
''', "Attack indicator, second form: a red arrow pointing to the top of the image.")

    write("Sprites/moodBubble.svg", 128, 128, "Mood frame: a thought bubble that the mood face sits in.", '''
<circle cx="30" cy="118" r="5" fill="#000000" fill-opacity="0.15"/>
<circle cx="42" cy="106" r="8" fill="#000000" fill-opacity="0.15"/>
<circle cx="66" cy="56" r="54" fill="#000000" fill-opacity="0.15"/>
<circle cx="28" cy="116" r="5" fill="#ffffff" stroke="#3a2a20" stroke-width="2.5"/>
<circle cx="40" cy="104" r="8" fill="#ffffff" stroke="#3a2a20" stroke-width="2.5"/>
<circle cx="64" cy="54" r="54" fill="#ffffff" stroke="#3a2a20" stroke-width="3"/>
''', "Mood indicator frame: a white thought bubble; the face goes in the round part (centre 64,54, r 54).")


def stun_stars():
    cells = []
    for frame in range(4):
        items = []
        for i, colour in enumerate(["#f6c343", "#ffffff", "#f6c343"]):
            angle = math.radians(frame * 30 + i * 120)
            x, y = 64 + 44 * math.cos(angle), 34 + 14 * math.sin(angle)
            size = 11 + 3 * math.sin(angle)
            items.append(star(x, y, size, size * 0.45, colour,
                              ' stroke="#c9861a" stroke-width="1.5" stroke-linejoin="round"'))
        # Stars behind the head (upper half of the ring) come first, so the nearer ones overlap them.
        items.sort(key=lambda text: float(text.split(",")[1].split(" ")[0]))
        cells.append(f'<g transform="translate({frame * 128} 0)">\n'
                     f'  <ellipse cx="64" cy="34" rx="44" ry="14" fill="none" stroke="#ffffff" stroke-opacity="0.5" '
                     f'stroke-width="2" stroke-dasharray="4 6"/>\n'
                     + "\n".join("  " + item for item in items) + "\n</g>")
    write("Animation/StunStars.svg", 512, 64, "Stars circling over a stunned head, in four frames of 128 x 64.",
          "\n".join(cells), "Stun stars: three stars circling on a flat ring, to show over the stunned chef.",
          grid="4 x 1 cells of 128 x 64: frames 0-3 (one third of a turn in all; loop them)")


# ---------------------------------------------------------------------------------------------
# Projectiles, drawn flying to the right (+x of the sprite).

def projectiles():
    write("Projectiles/axe.svg", 64, 64, "The orc's throwing axe, head first to the right.", '''
<path d="M4 34 L44 31" stroke="#8a5a33" stroke-width="7" stroke-linecap="round"/>
<path d="M6 34 L17 33" stroke="#5a3418" stroke-width="8" stroke-linecap="round"/>
<path d="M38 8 Q56 6 62 32 Q56 58 38 56 Q46 32 38 8 Z" fill="#c9ced6" stroke="#5d6470" stroke-width="2.5" stroke-linejoin="round"/>
<path d="M52 16 Q59 32 52 48" fill="none" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round"/>
<rect x="36" y="24" width="12" height="14" rx="2" fill="#6b6f78"/>
''', "Orc projectile: a throwing axe, handle left, steel head right.")

    write("Projectiles/fireball.svg", 64, 64, "The wizard's fireball, flying to the right with its tail behind.", '''
<path d="M40 14 Q22 12 4 22 Q16 26 12 32 Q16 38 4 42 Q22 52 40 50 Z" fill="#f2a23a" fill-opacity="0.85"/>
<path d="M40 20 Q28 20 14 26 Q22 32 14 38 Q28 44 40 44 Z" fill="#f6d85a"/>
<circle cx="42" cy="32" r="18" fill="#e8582a"/>
<circle cx="44" cy="31" r="12" fill="#f6a83a"/>
<circle cx="47" cy="29" r="6" fill="#fff3b0"/>
''', "Wizard projectile: a round fireball with a flickering tail to the left.")

    write("Projectiles/dagger.svg", 64, 64, "The rogue's dagger, point to the right; it spins in flight.", '''
<path d="M28 25 L61 32 L28 39 Z" fill="#dfe3ea" stroke="#5d6470" stroke-width="2" stroke-linejoin="round"/>
<path d="M30 32 L56 32" stroke="#aab1bd" stroke-width="2"/>
<rect x="23" y="16" width="6" height="32" rx="3" fill="#d9b44a" stroke="#8a6a1a" stroke-width="1.5"/>
<rect x="6" y="28" width="18" height="8" rx="4" fill="#5a3418"/>
<circle cx="6" cy="32" r="5" fill="#7a2e3a"/>
''', "Rogue projectile: a small dagger, hilt left, point right.")


# ---------------------------------------------------------------------------------------------
# Particles: small, mostly white, so that the effects tint them with their "C: Color".

def particles():
    write("Particles/flame.svg", 64, 64, "A flame tongue, orange outside and yellow inside.", '''
<path d="M32 4 Q42 18 48 30 Q56 48 44 58 Q32 64 20 58 Q8 48 16 30 Q20 40 26 40 Q20 22 32 4 Z" fill="#f2762a"/>
<path d="M32 22 Q40 34 42 44 Q42 56 32 58 Q22 56 22 46 Q26 50 30 48 Q26 36 32 22 Z" fill="#f6c343"/>
<path d="M32 40 Q36 46 36 51 Q34 56 31 55 Q28 54 28 50 Q30 46 32 40 Z" fill="#fff3b0"/>
''', "Particle: a coloured flame tongue (orange, yellow core).")

    write("Particles/flameWhite.svg", 64, 64, "A flame tongue in white and light grey, to be tinted.", '''
<path d="M32 4 Q42 18 48 30 Q56 48 44 58 Q32 64 20 58 Q8 48 16 30 Q20 40 26 40 Q20 22 32 4 Z" fill="#d9d9d9"/>
<path d="M32 22 Q40 34 42 44 Q42 56 32 58 Q22 56 22 46 Q26 50 30 48 Q26 36 32 22 Z" fill="#ffffff"/>
''', "Particle: a flame tongue in white and light grey, for tinting.")

    write("Particles/smoke.svg", 64, 64, "A soft puff of smoke.", '''
<circle cx="24" cy="36" r="16" fill="#ffffff" fill-opacity="0.75"/>
<circle cx="40" cy="34" r="18" fill="#ffffff" fill-opacity="0.75"/>
<circle cx="32" cy="22" r="14" fill="#ffffff" fill-opacity="0.8"/>
<circle cx="34" cy="40" r="14" fill="#e8e8ee" fill-opacity="0.7"/>
''', "Particle: a round soft smoke puff in white (tint grey for smoke).")

    write("Particles/spark.svg", 32, 32, "A four-point sparkle.", '''
<path d="M16 1 Q18 14 31 16 Q18 18 16 31 Q14 18 1 16 Q14 14 16 1 Z" fill="#ffffff"/>
<circle cx="16" cy="16" r="3.5" fill="#ffffff"/>
''', "Particle: a white four-point sparkle.")

    write("Particles/star.svg", 32, 32, "A round five-point star.", '''
''' + star(16, 17, 15, 7, "#ffffff", ' stroke="#ffffff" stroke-width="2" stroke-linejoin="round"') + '''
''', "Particle: a white five-point star.")

    write("Particles/scoreStar.svg", 32, 32, "A golden score star that flies to the thermometer.", '''
''' + star(16, 17, 15, 7, "#f6c343", ' stroke="#c9861a" stroke-width="2" stroke-linejoin="round"') + '''
<circle cx="12" cy="13" r="2.5" fill="#fff3b0"/>
''', "Particle: a golden star with an outline (score particles).")

    write("Particles/softDot.svg", 32, 32, "A round dot that fades to its edge.", '''
<circle cx="16" cy="16" r="15" fill="url(#glow)"/>
''', "Particle: a white dot fading to transparent at its edge (glows, embers).", defs='''
<radialGradient id="glow">
  <stop offset="0" stop-color="#ffffff"/>
  <stop offset="0.5" stop-color="#ffffff" stop-opacity="0.7"/>
  <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
</radialGradient>
''')

    write("Particles/impact.svg", 64, 64, "A hit: a jagged white burst.", '''
''' + star(32, 32, 30, 13, "#ffffff", ' stroke="#ffffff" stroke-width="2" stroke-linejoin="round"', points=8, rotation=-80) + '''
<circle cx="32" cy="32" r="9" fill="#ffffff"/>
''', "Particle: a white eight-point jagged burst (hits, pops), for tinting.")

    write("Particles/confettiSquare.svg", 16, 16, "A square scrap of confetti.", '''
<rect x="2" y="2" width="12" height="12" rx="1.5" fill="#ffffff"/>
''', "Confetti: white square, for tinting.")
    write("Particles/confettiStrip.svg", 32, 16, "A curled strip of confetti.", '''
<path d="M3 10 Q9 2 16 8 Q23 14 29 6" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>
''', "Confetti: white curled strip, for tinting.")
    write("Particles/confettiCircle.svg", 16, 16, "A round scrap of confetti.", '''
<circle cx="8" cy="8" r="6" fill="#ffffff"/>
''', "Confetti: white disc, for tinting.")
    write("Particles/confettiTriangle.svg", 16, 16, "A triangle scrap of confetti.", '''
<path d="M8 2 L14 13 H2 Z" fill="#ffffff" stroke="#ffffff" stroke-width="1.5" stroke-linejoin="round"/>
''', "Confetti: white triangle, for tinting.")


# ---------------------------------------------------------------------------------------------
# Grade thermometer: glass, mercury, bulb, glow, end column, streak flame.

GRADES = ["S", "A", "B", "C", "D", "F"]


def thermometer():
    marks = []
    for i, letter in enumerate(GRADES):
        y = 30 + i * 33
        marks.append(f'<path d="M34 {y} H44" stroke="#3a2a20" stroke-width="2" stroke-linecap="round"/>')
        marks.append(f'<text x="52" y="{y + 5}" font-size="14" {FONT} fill="#3a2a20">{letter}</text>')
    write("Thermometer/thermoTube.svg", 64, 256, "The grade thermometer's glass with its bulb; bands S to F from the top.", f'''
<rect x="18" y="8" width="28" height="204" rx="14" fill="#eef6fb" fill-opacity="0.55" stroke="#3a2a20" stroke-width="3"/>
<circle cx="32" cy="222" r="26" fill="#eef6fb" fill-opacity="0.55" stroke="#3a2a20" stroke-width="3"/>
<rect x="21" y="196" width="22" height="20" fill="#eef6fb" fill-opacity="0.55"/>
<rect x="23" y="14" width="5" height="180" rx="2.5" fill="#ffffff" fill-opacity="0.8"/>
<circle cx="24" cy="212" r="6" fill="#ffffff" fill-opacity="0.8"/>
{chr(10).join(marks)}
''', "Thermometer glass: tube and bulb outline, marks with the letters S, A, B, C, D, F down its side "
         "(letters in Comfortaa Bold); the tube's inside runs from y 8 to y 212.")

    write("Thermometer/thermoMercury.svg", 32, 128, "The mercury column; it is stretched to the score's height.", '''
<rect x="4" y="0" width="24" height="128" fill="#e04a3a"/>
<rect x="8" y="0" width="5" height="128" fill="#f49a8a"/>
<rect x="22" y="0" width="6" height="128" fill="#b8322a"/>
''', "Thermometer mercury: a red column with a highlight, made to stretch vertically.")

    write("Thermometer/thermoBulb.svg", 64, 64, "The filled bulb at the foot of the thermometer.", '''
<circle cx="32" cy="32" r="24" fill="#e04a3a" stroke="#8a1f16" stroke-width="3"/>
<circle cx="25" cy="24" r="7" fill="#f49a8a"/>
''', "Thermometer bulb: a red ball with a highlight.")

    write("Thermometer/thermoEnd.svg", 32, 128, "The end-screen column that rises to the final grade.", '''
<rect x="4" y="0" width="24" height="128" fill="#f2b33a"/>
<rect x="8" y="0" width="5" height="128" fill="#fbe29a"/>
<rect x="22" y="0" width="6" height="128" fill="#c9861a"/>
''', "Thermometer end column: a golden column with a highlight, made to stretch vertically.")

    write("Thermometer/thermoGlow.svg", 128, 256, "The glow behind the glass while a multiplier is on.", '''
<ellipse cx="64" cy="128" rx="62" ry="126" fill="url(#glow)"/>
''', "Thermometer glow: a soft white-to-transparent oval (tint orange); pulses behind the glass.", defs='''
<radialGradient id="glow">
  <stop offset="0" stop-color="#ffffff" stop-opacity="0.9"/>
  <stop offset="0.6" stop-color="#ffffff" stop-opacity="0.45"/>
  <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
</radialGradient>
''')

    write("Thermometer/thermoBackground.svg", 128, 320, "A wooden plaque the thermometer hangs on.", '''
<rect x="8" y="8" width="112" height="304" rx="20" fill="#000000" fill-opacity="0.2" transform="translate(3 4)"/>
<rect x="8" y="8" width="112" height="304" rx="20" fill="#b5783f" stroke="#7a4f26" stroke-width="4"/>
<rect x="18" y="18" width="92" height="284" rx="14" fill="#f7ecd2" stroke="#d9c49a" stroke-width="2"/>
<circle cx="64" cy="16" r="4" fill="#7a4f26"/>
''', "Thermometer backing: a wooden plaque with a cream panel (behind the glass).")

    write("Thermometer/fireShadow.svg", 64, 64, "One streak flame, with its dark shadow behind.", '''
<path d="M35 8 Q45 22 51 34 Q59 52 47 60 Q35 66 23 60 Q11 52 19 34 Q23 44 29 44 Q23 26 35 8 Z" fill="#5a1e10" fill-opacity="0.45"/>
<path d="M32 4 Q42 18 48 30 Q56 48 44 58 Q32 64 20 58 Q8 48 16 30 Q20 40 26 40 Q20 22 32 4 Z" fill="#f2762a" stroke="#b8401a" stroke-width="2" stroke-linejoin="round"/>
<path d="M32 22 Q40 34 42 44 Q42 56 32 58 Q22 56 22 46 Q26 50 30 48 Q26 36 32 22 Z" fill="#f6c343"/>
<path d="M32 40 Q36 46 36 51 Q34 56 31 55 Q28 54 28 50 Q30 46 32 40 Z" fill="#fff3b0"/>
''', "Streak flame (FireShadowFill): an outlined orange flame with a dark shadow offset behind it.")


# ---------------------------------------------------------------------------------------------
# Level backgrounds, 960 x 540: the whole screen, 180 pixels to a world unit, world (0, 0) at
# the centre. The back wall takes the top 88 pixels and a counter stands along it down to
# pixel 176 (world y 0.522), where the floor begins: the stations stand at the counter and
# the level data holds the chef in front of it, low enough that the five dishes it can carry
# stacked over its head stay on screen. A low front wall or rail takes the bottom 60 pixels,
# with a dark sign in the middle for the level timer (world y -1.32); the counter's right end
# carries a light plate for the multiplier text (world (2.3, 0.82)). Side walls are 26 pixels
# wide. The torch smoke of every level rises from world (-2.46, 0.3), pixel (37, 216), so each
# room has a flame there.

TORCH_X, TORCH_Y = 37, 216
COUNTER_TOP, FLOOR_TOP = 88, 176


def counter(top, face, line, foot, trim=""):
    """The counter along the back wall: its top, its panelled front and its foot, whose lower
    edge (the rectangle with id "counterFoot") is where the floor begins; then the multiplier's
    plate ("multiplierPlate") at its right end and the shadow it casts on the floor. The floor
    ends at the front wall, the rectangle with id "frontWall"."""
    panels = "".join(f'<path d="M{x} 102 V168" stroke="{line}" stroke-width="2"/>' for x in range(26, 934, 76))
    return f'''<rect x="0" y="{FLOOR_TOP}" width="960" height="16" fill="url(#counterShade)"/>
<rect x="0" y="{COUNTER_TOP}" width="960" height="14" fill="{top}"/>
<rect x="0" y="{COUNTER_TOP + 14}" width="960" height="{FLOOR_TOP - COUNTER_TOP - 20}" fill="{face}"/>
<path d="M0 {COUNTER_TOP + 14} H960" stroke="{line}" stroke-width="2.5"/>
{panels}
{trim}
<rect id="counterFoot" x="0" y="{FLOOR_TOP - 6}" width="960" height="6" fill="{foot}"/>
<rect id="multiplierPlate" x="856" y="100" width="76" height="46" rx="8" fill="#fbf3dd" stroke="{line}" stroke-width="3"/>'''


COUNTER_SHADE_DEF = '''
<linearGradient id="counterShade" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#000000" stop-opacity="0.25"/>
  <stop offset="1" stop-color="#000000" stop-opacity="0"/>
</linearGradient>
'''


def timer_sign():
    """The dark sign ("timerSign") in the middle of the front wall that the level timer is
    written on."""
    return '''<rect x="376" y="486" width="208" height="50" rx="10" fill="#000000" fill-opacity="0.25"/>
<rect id="timerSign" x="372" y="482" width="208" height="50" rx="10" fill="#3a2414" stroke="#c9a45c" stroke-width="3"/>'''


def torch_glow():
    return f'<circle cx="{TORCH_X}" cy="{TORCH_Y}" r="70" fill="url(#torchGlow)"/>'


TORCH_GLOW_DEF = '''
<radialGradient id="torchGlow">
  <stop offset="0" stop-color="#ffd27a" stop-opacity="0.55"/>
  <stop offset="1" stop-color="#ffd27a" stop-opacity="0"/>
</radialGradient>
'''


def flame_at(x, y, size=1.0):
    s = fmt(size)
    return f'''<g transform="translate({x} {y}) scale({s})">
  <path d="M0 -20 Q9 -8 9 2 Q9 12 0 12 Q-9 12 -9 2 Q-9 -6 -4 -10 Q-4 -2 0 0 Q-4 -10 0 -20 Z" fill="#f2762a"/>
  <path d="M0 -8 Q5 -1 5 4 Q5 10 0 10 Q-5 10 -5 4 Q-5 0 0 -8 Z" fill="#f6c343"/>
</g>'''


def rug(cx, cy, rx, ry, outer, inner, trim):
    return f'''<ellipse cx="{cx}" cy="{cy + 6}" rx="{rx}" ry="{ry}" fill="#000000" fill-opacity="0.12"/>
<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{outer}"/>
<ellipse cx="{cx}" cy="{cy}" rx="{rx - 16}" ry="{ry - 12}" fill="{inner}"/>
<ellipse cx="{cx}" cy="{cy}" rx="{rx - 8}" ry="{ry - 6}" fill="none" stroke="{trim}" stroke-width="3" stroke-dasharray="10 6"/>
<ellipse cx="{cx}" cy="{cy}" rx="{rx // 3}" ry="{ry // 3}" fill="none" stroke="{trim}" stroke-width="3"/>'''


def tavern():
    defs = TORCH_GLOW_DEF + COUNTER_SHADE_DEF + '''
<pattern id="planks" width="240" height="44" patternUnits="userSpaceOnUse">
  <rect width="240" height="22" fill="#c8935a"/>
  <rect x="150" width="90" height="22" fill="#bd8851"/>
  <rect y="22" width="240" height="22" fill="#c08b53"/>
  <rect y="22" width="70" height="22" fill="#cf9c63"/>
  <path d="M0 0.75 H240 M0 22 H240 M150 0 V22 M70 22 V44" stroke="#8f5f30" stroke-width="1.5"/>
  <path d="M20 11 Q60 8 100 12 M180 14 Q200 11 226 13 M100 33 Q140 30 200 34" fill="none" stroke="#b07a45" stroke-width="1.2"/>
  <circle cx="6" cy="6" r="1.5" fill="#7a4f26"/><circle cx="144" cy="6" r="1.5" fill="#7a4f26"/>
  <circle cx="76" cy="28" r="1.5" fill="#7a4f26"/><circle cx="234" cy="28" r="1.5" fill="#7a4f26"/>
</pattern>
'''
    bottles = []
    for i, colour in enumerate(["#4f9a34", "#b23a8e", "#3f8fc9", "#d8433a", "#e8c34a", "#4f9a34"]):
        x = 196 + i * 22
        bottles.append(f'<rect x="{x}" y="26" width="12" height="20" rx="4" fill="{colour}"/>'
                       f'<rect x="{x + 4}" y="18" width="4" height="9" fill="{colour}"/>')
    beams = "".join(f'<rect x="{x}" y="0" width="14" height="88" fill="#6b4226"/>' for x in (140, 380, 580, 820))
    body = f'''
<rect width="960" height="540" fill="url(#planks)"/>
{rug(480, 322, 250, 116, "#a8322b", "#c9503f", "#f2c94c")}
<rect x="0" y="0" width="960" height="88" fill="#eddcb8"/>
<path d="M0 44 Q40 40 80 46 M600 30 Q640 26 700 34 M860 60 Q900 56 940 62" fill="none" stroke="#dcc79e" stroke-width="2"/>
<rect x="0" y="0" width="960" height="12" fill="#6b4226"/>
{beams}
<rect x="0" y="78" width="960" height="12" fill="#5a3418"/>
{counter("#b5824f", "#8a5a33", "#5a3418", "#4a2a12")}
<rect x="184" y="46" width="160" height="8" rx="2" fill="#7a4f26"/>
{"".join(bottles)}
<rect x="320" y="30" width="18" height="16" rx="3" fill="#d9c49a" stroke="#8a6a3a" stroke-width="1.5"/>
<rect x="424" y="16" width="118" height="56" rx="6" fill="#8fd0f0" stroke="#5a3418" stroke-width="6"/>
<circle cx="512" cy="34" r="9" fill="#fff3b0"/>
<path d="M430 62 Q460 50 490 60 Q512 48 536 58 V66 H430 Z" fill="#7fb04e"/>
<path d="M483 16 V72 M424 44 H542" stroke="#5a3418" stroke-width="4"/>
<circle cx="660" cy="44" r="24" fill="#2f5a3a" stroke="#5a3418" stroke-width="4"/>
<circle cx="660" cy="44" r="16" fill="#e9d8b4"/>
<circle cx="660" cy="44" r="9" fill="#d8433a"/>
<circle cx="660" cy="44" r="3" fill="#2f5a3a"/>
<path d="M652 36 L668 52" stroke="#6b6f78" stroke-width="2"/>
<g transform="translate(720 48)">
  <path d="M0 10 Q2 -14 30 -14 Q58 -14 60 10 Q58 34 30 34 Q2 34 0 10 Z" fill="#b5783f" stroke="#7a4f26" stroke-width="3"/>
  <path d="M2 0 Q30 6 58 0 M2 20 Q30 26 58 20" fill="none" stroke="#6b6f78" stroke-width="4"/>
  <ellipse cx="30" cy="10" rx="7" ry="7" fill="#7a4f26"/>
  <path d="M66 10 Q68 -14 96 -14 Q124 -14 126 10 Q124 34 96 34 Q68 34 66 10 Z" fill="#b5783f" stroke="#7a4f26" stroke-width="3"/>
  <path d="M68 0 Q96 6 124 0 M68 20 Q96 26 124 20" fill="none" stroke="#6b6f78" stroke-width="4"/>
  <ellipse cx="96" cy="10" rx="7" ry="7" fill="#7a4f26"/>
</g>
<path d="M40 20 H110" stroke="#5a3418" stroke-width="4"/>
<path d="M56 20 V30 M80 20 V34 M100 20 V28" stroke="#3a3a42" stroke-width="2"/>
<circle cx="56" cy="38" r="9" fill="#3a3a42"/><rect x="54" y="40" width="16" height="3" fill="#3a3a42"/>
<path d="M72 34 H88 L86 50 H74 Z" fill="#c8763f" stroke="#8a4a16" stroke-width="2"/>
<circle cx="100" cy="36" r="8" fill="#d9b44a" stroke="#8a6a1a" stroke-width="2"/>
<rect x="0" y="0" width="26" height="540" fill="#8a5a33"/>
<rect x="22" y="0" width="4" height="540" fill="#5a3418"/>
<rect x="934" y="0" width="26" height="540" fill="#8a5a33"/>
<rect x="934" y="0" width="4" height="540" fill="#5a3418"/>
{torch_glow()}
<rect x="22" y="234" width="16" height="8" rx="2" fill="#3a3a42"/>
<path d="M32 262 L38 226" stroke="#6b4226" stroke-width="7" stroke-linecap="round"/>
<path d="M30 226 H46 L44 232 H32 Z" fill="#3a3a42"/>
{flame_at(TORCH_X, TORCH_Y + 2)}
<rect id="frontWall" x="0" y="480" width="960" height="60" fill="#7a4f26"/>
<rect x="0" y="480" width="960" height="8" fill="#a8703d"/>
<path d="M0 488 H960" stroke="#5a3418" stroke-width="2"/>
{"".join(f'<rect x="{x}" y="496" width="104" height="36" rx="4" fill="none" stroke="#5a3418" stroke-width="2"/>' for x in range(12, 960, 120))}
{timer_sign()}
'''
    return defs, body


def seaside():
    defs = TORCH_GLOW_DEF + COUNTER_SHADE_DEF + '''
<pattern id="boards" width="60" height="200" patternUnits="userSpaceOnUse">
  <rect width="60" height="200" fill="#e3ebe6"/>
  <rect width="30" height="200" fill="#d8e2dd"/>
  <rect x="0" y="120" width="30" height="80" fill="#dde6e1"/>
  <rect x="30" y="40" width="30" height="110" fill="#e8eeea"/>
  <path d="M0.75 0 V200 M30 0 V200 M0 120 H30 M30 40 H60 M30 150 H60" stroke="#b9c7c0" stroke-width="1.5"/>
  <circle cx="15" cy="116" r="1.4" fill="#9aa9a2"/><circle cx="45" cy="44" r="1.4" fill="#9aa9a2"/>
</pattern>
<pattern id="wallBoards" width="24" height="88" patternUnits="userSpaceOnUse">
  <rect width="24" height="88" fill="#4a90b8"/>
  <rect width="2" height="88" fill="#3b7aa0"/>
</pattern>
<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#7ec8f2"/>
  <stop offset="1" stop-color="#d2effc"/>
</linearGradient>
'''
    def porthole(cx):
        return f'''<circle cx="{cx}" cy="44" r="30" fill="#d9b44a" stroke="#8a6a1a" stroke-width="3"/>
<circle cx="{cx}" cy="44" r="22" fill="url(#sky)"/>
<path d="M{cx - 22} 50 Q{cx - 11} 44 {cx} 50 Q{cx + 11} 56 {cx + 22} 50 V56 Q{cx} 70 {cx - 22} 56 Z" fill="#2f7fb8"/>
<circle cx="{cx - 8}" cy="36" r="5" fill="#ffffff" fill-opacity="0.6"/>
{"".join(f'<circle cx="{fmt(cx + 26 * math.cos(math.radians(a)))}" cy="{fmt(44 + 26 * math.sin(math.radians(a)))}" r="2" fill="#8a6a1a"/>' for a in range(0, 360, 45))}'''
    net = "".join(f'<path d="M{60 + i * 14} 14 Q{66 + i * 14} 50 {58 + i * 14} 84" fill="none" stroke="#c9b48a" stroke-width="1.5"/>'
                  for i in range(8))
    net += "".join(f'<path d="M56 {20 + j * 14} Q{110} {28 + j * 14} 160 {20 + j * 14}" fill="none" stroke="#c9b48a" stroke-width="1.5"/>'
                   for j in range(5))
    waves = "".join(f'<path d="M{x} 516 q15 -10 30 0 t30 0" fill="none" stroke="#bfe6f7" stroke-width="3" stroke-linecap="round"/>'
                    for x in range(10, 960, 90))
    body = f'''
<rect width="960" height="540" fill="url(#boards)"/>
<ellipse cx="860" cy="420" rx="70" ry="26" fill="#eadfbf" fill-opacity="0.7"/>
<ellipse cx="140" cy="250" rx="60" ry="20" fill="#eadfbf" fill-opacity="0.6"/>
<ellipse cx="480" cy="326" rx="236" ry="112" fill="#000000" fill-opacity="0.12"/>
{"".join(f'<ellipse cx="480" cy="320" rx="{236 - i * 40}" ry="{112 - i * 19:.1f}" fill="{c}" stroke="#ffffff" stroke-opacity="0.4" stroke-width="2" stroke-dasharray="5 4"/>' for i, c in enumerate(["#7fbde6", "#e8dcc0", "#a9d3ef", "#e8dcc0", "#7fbde6"]))}
<rect x="0" y="0" width="960" height="88" fill="url(#wallBoards)"/>
<rect x="0" y="0" width="960" height="10" fill="#ffffff"/>
<rect x="0" y="80" width="960" height="10" fill="#ffffff"/>
{counter("#4a90b8", "#f4f7f5", "#8fa8b8", "#2f5a7a", '<path d="M0 108 Q40 114 80 108 Q120 114 160 108 Q200 114 240 108 Q280 114 320 108 Q360 114 400 108 Q440 114 480 108 Q520 114 560 108 Q600 114 640 108 Q680 114 720 108 Q760 114 800 108 Q840 114 880 108 Q920 114 960 108" fill="none" stroke="#d9bf8a" stroke-width="4"/>')}
{net}
{star(86, 56, 12, 5, "#f08a4a", ' stroke="#c0602a" stroke-width="1.5" stroke-linejoin="round"')}
<path d="M130 40 Q138 28 146 40 Q138 46 130 40 Z" fill="#f2b8a0" stroke="#c9806a" stroke-width="1.5"/>
{porthole(250)}
<rect x="392" y="12" width="176" height="66" rx="8" fill="url(#sky)" stroke="#ffffff" stroke-width="7"/>
<circle cx="530" cy="34" r="10" fill="#fff3b0"/>
<path d="M396 58 Q430 50 470 58 Q510 66 564 56 V74 H396 Z" fill="#2f7fb8"/>
<path d="M452 56 L466 30 V56 Z M468 30 L480 54 H468 Z" fill="#ffffff"/>
<path d="M448 56 H484 L478 62 H454 Z" fill="#b5783f"/>
<path d="M480 12 V78" stroke="#ffffff" stroke-width="5"/>
<circle cx="660" cy="44" r="28" fill="#e04a3a"/>
<path d="M660 16 A28 28 0 0 1 688 44 L674 44 A14 14 0 0 0 660 30 Z M660 72 A28 28 0 0 1 632 44 L646 44 A14 14 0 0 0 660 58 Z" fill="#ffffff"/>
<circle cx="660" cy="44" r="14" fill="url(#wallBoards)"/>
<circle cx="660" cy="44" r="28" fill="none" stroke="#a8322b" stroke-width="2"/>
{porthole(770)}
<g transform="translate(880 44)" fill="none" stroke="#2f4a5a" stroke-width="6" stroke-linecap="round">
  <path d="M0 -24 V26 M-12 -14 H12 M-22 10 Q-20 28 0 28 Q20 28 22 10"/>
  <circle cx="0" cy="-30" r="6" stroke-width="4"/>
</g>
<rect x="0" y="0" width="26" height="540" fill="#ffffff"/>
<rect x="22" y="0" width="4" height="540" fill="#b9c7c0"/>
<rect x="934" y="0" width="26" height="540" fill="#ffffff"/>
<rect x="934" y="0" width="4" height="540" fill="#b9c7c0"/>
{torch_glow()}
<path d="M22 238 H36 V250" fill="none" stroke="#2f4a5a" stroke-width="4"/>
<rect x="26" y="206" width="22" height="30" rx="4" fill="#fff3b0" fill-opacity="0.5" stroke="#8a6a1a" stroke-width="3"/>
<path d="M24 206 H50 L44 198 H30 Z" fill="#d9b44a" stroke="#8a6a1a" stroke-width="2"/>
<rect x="25" y="234" width="24" height="5" rx="2" fill="#d9b44a"/>
{flame_at(TORCH_X, TORCH_Y + 12, 0.7)}
<g transform="translate(900 470)">
  <ellipse cx="0" cy="6" rx="18" ry="5" fill="#000000" fill-opacity="0.15"/>
  <ellipse cx="0" cy="0" rx="14" ry="10" fill="#e04a3a"/>
  <path d="M-14 -2 Q-24 -10 -20 -18 Q-16 -12 -12 -12 M14 -2 Q24 -10 20 -18 Q16 -12 12 -12" fill="none" stroke="#e04a3a" stroke-width="4" stroke-linecap="round"/>
  <circle cx="-5" cy="-8" r="3" fill="#ffffff"/><circle cx="5" cy="-8" r="3" fill="#ffffff"/>
  <circle cx="-5" cy="-8" r="1.5" fill="#2b2b2b"/><circle cx="5" cy="-8" r="1.5" fill="#2b2b2b"/>
</g>
<g transform="translate(70 440)" fill="none" stroke="#c9a45c" stroke-width="5">
  <ellipse cx="0" cy="0" rx="26" ry="14"/><ellipse cx="0" cy="0" rx="16" ry="8"/><ellipse cx="0" cy="0" rx="6" ry="3"/>
</g>
<rect id="frontWall" x="0" y="480" width="960" height="60" fill="#2f7fb8"/>
{waves}
<rect x="0" y="476" width="960" height="10" fill="#b5783f"/>
{"".join(f'<rect x="{x}" y="470" width="14" height="70" rx="3" fill="#8a5a33"/>' for x in range(40, 960, 160))}
<path d="M47 490 Q127 510 207 490 Q287 510 367 490 Q447 510 527 490 Q607 510 687 490 Q767 510 847 490 Q927 510 960 496" fill="none" stroke="#d9bf8a" stroke-width="4"/>
{timer_sign()}
'''
    return defs, body


def castle():
    defs = TORCH_GLOW_DEF + COUNTER_SHADE_DEF + '''
<pattern id="slabs" width="160" height="96" patternUnits="userSpaceOnUse">
  <rect width="160" height="96" fill="#b3b0b8"/>
  <rect x="2" y="2" width="76" height="44" rx="4" fill="#c3c0c8"/>
  <rect x="82" y="2" width="76" height="44" rx="4" fill="#bcb9c2"/>
  <rect x="-38" y="50" width="76" height="44" rx="4" fill="#bcb9c2"/>
  <rect x="42" y="50" width="76" height="44" rx="4" fill="#c6c3cb"/>
  <rect x="122" y="50" width="76" height="44" rx="4" fill="#c0bdc5"/>
  <path d="M14 14 l6 4 M100 30 l8 -3 M70 70 l5 5" stroke="#a9a6ae" stroke-width="1.5"/>
</pattern>
<pattern id="wallStones" width="64" height="32" patternUnits="userSpaceOnUse">
  <rect width="64" height="32" fill="#7d7a88"/>
  <rect x="1" y="1" width="38" height="14" rx="2" fill="#8e8b99"/>
  <rect x="41" y="1" width="22" height="14" rx="2" fill="#878492"/>
  <rect x="-11" y="17" width="30" height="14" rx="2" fill="#878492"/>
  <rect x="21" y="17" width="40" height="14" rx="2" fill="#928f9d"/>
</pattern>
<linearGradient id="glass" x1="0" y1="0" x2="1" y2="1">
  <stop offset="0" stop-color="#5aa6dd"/>
  <stop offset="0.5" stop-color="#b36ad9"/>
  <stop offset="1" stop-color="#f2c94c"/>
</linearGradient>
'''
    def banner(x, colour, dark):
        return f'''<rect x="{x - 4}" y="8" width="60" height="6" rx="3" fill="#5a3418"/>
<path d="M{x} 12 H{x + 52} V80 L{x + 26} 68 L{x} 80 Z" fill="{colour}" stroke="{dark}" stroke-width="2"/>
<path d="M{x + 6} 14 V70 M{x + 46} 14 V70" stroke="#e8c34a" stroke-width="2"/>
{star(x + 26, 38, 12, 5, "#e8c34a")}'''

    def window(x):
        return f'''<path d="M{x} 78 V30 Q{x} 12 {x + 16} 12 Q{x + 32} 12 {x + 32} 30 V78 Z" fill="url(#glass)" stroke="#4a4756" stroke-width="4"/>
<path d="M{x + 16} 12 V78 M{x} 44 H{x + 32}" stroke="#4a4756" stroke-width="2.5"/>'''

    def shield(x, a, b):
        return f'''<path d="M{x - 22} 22 L{x + 22} 70 M{x + 22} 22 L{x - 22} 70" stroke="#c9ced6" stroke-width="4" stroke-linecap="round"/>
<path d="M{x - 16} 24 H{x + 16} V44 Q{x + 16} 62 {x} 68 Q{x - 16} 62 {x - 16} 44 Z" fill="{a}" stroke="#4a2410" stroke-width="2.5"/>
<path d="M{x} 24 V67 M{x - 16} 42 H{x + 16}" stroke="{b}" stroke-width="5"/>'''

    body = f'''
<rect width="960" height="540" fill="url(#slabs)"/>
<rect x="416" y="{FLOOR_TOP}" width="128" height="{480 - FLOOR_TOP}" fill="#000000" fill-opacity="0.1"/>
<rect x="412" y="{FLOOR_TOP}" width="136" height="{480 - FLOOR_TOP}" fill="#b02a3a"/>
<path d="M422 {FLOOR_TOP} V480 M538 {FLOOR_TOP} V480" stroke="#e8c34a" stroke-width="4"/>
<path d="M430 {FLOOR_TOP} V480 M530 {FLOOR_TOP} V480" stroke="#e8c34a" stroke-width="1.5" stroke-dasharray="6 6"/>
<rect x="0" y="0" width="960" height="88" fill="url(#wallStones)"/>
<rect x="0" y="80" width="960" height="10" fill="#5d5a68"/>
{counter("#a9a6b4", "#7d7a88", "#4a4756", "#3a3844", '<path d="M0 110 H960" stroke="#e8c34a" stroke-width="3"/>')}
<path d="M440 88 V38 Q440 10 480 10 Q520 10 520 38 V88 Z" fill="#7a4f26" stroke="#4a4756" stroke-width="5"/>
<path d="M460 88 V40 M480 88 V14 M500 88 V40" stroke="#5a3418" stroke-width="2"/>
<circle cx="508" cy="56" r="3.5" fill="#3a3a42"/>
<path d="M440 40 H520 M440 70 H520" stroke="#3a3a42" stroke-width="4"/>
{banner(120, "#b02a3a", "#7a1624")}
{banner(286, "#2c5aa0", "#1c3a70")}
{banner(622, "#2c5aa0", "#1c3a70")}
{banner(788, "#b02a3a", "#7a1624")}
{window(226)}
{window(702)}
{shield(392, "#2c5aa0", "#e8c34a")}
{shield(568, "#b02a3a", "#e8c34a")}
<rect x="0" y="0" width="26" height="540" fill="url(#wallStones)"/>
<rect x="22" y="0" width="4" height="540" fill="#5d5a68"/>
<rect x="934" y="0" width="26" height="540" fill="url(#wallStones)"/>
<rect x="934" y="0" width="4" height="540" fill="#5d5a68"/>
{torch_glow()}
<path d="M22 246 H34 L40 232" fill="none" stroke="#3a3a42" stroke-width="5" stroke-linecap="round"/>
<path d="M30 226 H48 L42 240 H36 Z" fill="#3a3a42"/>
{flame_at(TORCH_X + 2, TORCH_Y + 4, 1.1)}
{torch_glow().replace(f'cx="{TORCH_X}"', 'cx="923"')}
<path d="M938 246 H926 L920 232" fill="none" stroke="#3a3a42" stroke-width="5" stroke-linecap="round"/>
<path d="M930 226 H912 L918 240 H924 Z" fill="#3a3a42"/>
{flame_at(921, TORCH_Y + 4, 1.1)}
<rect id="frontWall" x="0" y="480" width="960" height="60" fill="#8e8b99"/>
<rect x="0" y="476" width="960" height="12" rx="3" fill="#a9a6b4" stroke="#5d5a68" stroke-width="2"/>
{"".join(f'<path d="M{x} 540 V506 Q{x} 492 {x + 14} 492 Q{x + 28} 492 {x + 28} 506 V540 Z" fill="#5d5a68"/>' for x in range(18, 960, 48))}
{timer_sign()}
'''
    return defs, body


BACKGROUNDS = [
    ("tavern", tavern, "Level 1, the tavern: plank floor, red round rug, timber wall with shelves, "
     "a window, a dartboard, barrels and pans; torch on the left wall; dark wooden bar front at the bottom."),
    ("seaside", seaside, "Level 2, the seaside inn: whitewashed boards with sand, blue rug, blue wall with "
     "portholes, a sea window, a fishing net, a lifebuoy and an anchor; ship lantern on the left wall, "
     "a crab and a rope coil; sea and a rope rail at the bottom."),
    ("castle", castle, "Level 3, the castle hall: stone slabs, a red carpet up the middle, stone wall with "
     "banners, stained-glass windows, shields and an arched door; torches on both walls; stone "
     "balustrade at the bottom."),
]


def backgrounds():
    for name, make, what in BACKGROUNDS:
        defs, body = make()
        write(f"Backgrounds/{name}.svg", 960, 540, f"Level background: the {name}, the whole 960 x 540 screen.",
              body, what, defs=defs)


# ---------------------------------------------------------------------------------------------
# Menus: logos, mascot, buttons, boards, overlays, the how-to-play sheet, level thumbnails.

def inline(path):
    """The drawing inside an existing SVG file of assets/art, without its wrapper and comments."""
    with open(os.path.join(ART, path), encoding="utf-8") as source:
        text = source.read()
    inner = text[text.index(">", text.index("<svg")) + 1:text.rindex("</svg>")]
    while "<!--" in inner:
        inner = inner[:inner.index("<!--")] + inner[inner.index("-->") + 3:]
    return "\n".join(row.strip() for row in inner.split("\n") if row.strip())


def place(drawing, x, y, scale):
    return f'<g transform="translate({fmt(x)} {fmt(y)}) scale({fmt(scale)})">\n{indent(drawing, 2)}\n</g>'


def label(x, y, text, size, fill="#ffffff", outline="#5a2a10", width=None, anchor="middle"):
    width = width if width is not None else max(2, size // 6)
    return (f'<text x="{x}" y="{y}" text-anchor="{anchor}" font-size="{size}" {FONT} fill="{fill}" '
            f'stroke="{outline}" stroke-width="{width}" stroke-linejoin="round" paint-order="stroke">{text}</text>')


def logos():
    write("Menus/titleLogo.svg", 512, 256, "The game's title: Tavora, with a chef's hat on the T.", f'''
<path d="M362 66 q-10 -14 0 -26 q10 -12 0 -26 M386 72 q-10 -14 0 -26 q10 -12 0 -26" fill="none" stroke="#ffffff" stroke-opacity="0.85" stroke-width="7" stroke-linecap="round"/>
<text x="259" y="172" text-anchor="middle" font-size="132" {FONT} fill="#5a2a10" stroke="#5a2a10" stroke-width="18" stroke-linejoin="round" opacity="0.35">Tavora</text>
<text x="256" y="166" text-anchor="middle" font-size="132" {FONT} fill="url(#letters)" stroke="#5a2a10" stroke-width="16" stroke-linejoin="round" paint-order="stroke">Tavora</text>
<text x="256" y="166" text-anchor="middle" font-size="132" {FONT} fill="none" stroke="#fff3b0" stroke-width="2" stroke-opacity="0.6">Tavora</text>
<g transform="translate(30 26) rotate(-14) scale(0.8)">
  <rect x="6" y="40" width="70" height="20" rx="4" fill="#ffffff" stroke="#5a2a10" stroke-width="5"/>
  <circle cx="16" cy="28" r="18" fill="#ffffff" stroke="#5a2a10" stroke-width="5"/>
  <circle cx="41" cy="18" r="22" fill="#ffffff" stroke="#5a2a10" stroke-width="5"/>
  <circle cx="66" cy="28" r="18" fill="#ffffff" stroke="#5a2a10" stroke-width="5"/>
  <rect x="10" y="28" width="62" height="24" fill="#ffffff"/>
  <path d="M26 42 V54 M41 40 V54 M56 42 V54" stroke="#e0e0e0" stroke-width="3" stroke-linecap="round"/>
</g>
<path d="M118 194 H394 L380 214 L394 234 H118 L132 214 Z" fill="#d8433a" stroke="#5a2a10" stroke-width="5" stroke-linejoin="round"/>
{label(256, 223, "a restaurant rush", 26, "#ffffff", "#8a1f16", 4)}
''', "Title logo: 'Tavora' in orange-to-yellow letters with a dark outline, a chef's hat on the T, steam over "
         "the last letters, a red ribbon reading 'a restaurant rush' (Comfortaa Bold).", defs='''
<linearGradient id="letters" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0.1" stop-color="#ffd95a"/>
  <stop offset="0.9" stop-color="#f2762a"/>
</linearGradient>
''')

    write("Menus/studioLogo.svg", 512, 256, "The studio's logo: a ladle in a round badge beside its name.", f'''
<circle cx="110" cy="128" r="84" fill="#f7ecd2" stroke="#5a2a10" stroke-width="8"/>
<circle cx="110" cy="128" r="70" fill="none" stroke="#d8433a" stroke-width="4" stroke-dasharray="10 8"/>
<path d="M136 58 L104 140" stroke="#8a5a33" stroke-width="12" stroke-linecap="round"/>
<path d="M136 58 L104 140" stroke="#b5783f" stroke-width="5" stroke-linecap="round"/>
<path d="M72 142 Q74 186 108 186 Q140 184 138 144 Z" fill="#c9ced6" stroke="#5a2a10" stroke-width="6" stroke-linejoin="round"/>
<path d="M80 150 Q84 174 106 176" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
<path d="M90 118 q-6 -10 0 -18 M112 112 q-6 -10 0 -18" fill="none" stroke="#f2a23a" stroke-width="5" stroke-linecap="round"/>
{label(214, 122, "Little Ladle", 50, "#5a2a10", "#f7ecd2", 8, "start")}
{label(218, 170, "G A M E S", 30, "#d8433a", "#f7ecd2", 6, "start")}
''', "Studio logo: a ladle with steam in a cream badge, beside 'Little Ladle' and 'G A M E S' "
         "(Comfortaa Bold); transparent around, for a dark or light screen.")

    teeth = "".join(f'<rect x="-9" y="-84" width="18" height="22" rx="4" fill="#5d6e78" transform="rotate({a})"/>'
                    for a in range(0, 360, 45))
    write("Menus/engineLogo.svg", 512, 256, "The engine's logo: a gear holding a little sprite tile.", f'''
<g transform="translate(112 128)">
  {teeth}
  <circle r="66" fill="#70838e" stroke="#3a4650" stroke-width="6"/>
  <rect x="-34" y="-34" width="68" height="68" rx="10" fill="#8fd0f0" stroke="#3a4650" stroke-width="5"/>
  <path d="M-34 18 L-12 -4 L6 14 L16 4 L34 22 V24 Q34 34 24 34 H-24 Q-34 34 -34 24 Z" fill="#7fb04e"/>
  <circle cx="14" cy="-14" r="8" fill="#fff3b0"/>
</g>
{label(214, 118, "Quorvel", 56, "#3a4650", "#ffffff", 8, "start")}
{label(218, 166, "E N G I N E", 30, "#3f8fc9", "#ffffff", 6, "start")}
''', "Engine logo: a grey gear framing a tiny landscape tile, beside 'Quorvel' and 'E N G I N E' (Comfortaa Bold).")


def mascot():
    write("Menus/mascot.svg", 256, 256, "The mascot: a ginger cat in a chef's hat, waving with a ladle.", '''
<ellipse cx="128" cy="242" rx="72" ry="10" fill="#000000" fill-opacity="0.2"/>
<path d="M176 206 Q226 210 222 160 Q220 136 236 130" fill="none" stroke="#e08a3a" stroke-width="16" stroke-linecap="round"/>
<path d="M228 134 Q232 130 236 130" fill="none" stroke="#fff3e0" stroke-width="16" stroke-linecap="round"/>
<ellipse cx="104" cy="236" rx="20" ry="10" fill="#f0a04b" stroke="#b86a22" stroke-width="3"/>
<ellipse cx="152" cy="236" rx="20" ry="10" fill="#f0a04b" stroke="#b86a22" stroke-width="3"/>
<rect x="76" y="142" width="104" height="94" rx="40" fill="#ffffff" stroke="#cfcfcf" stroke-width="3"/>
<path d="M104 146 L128 166 L152 146" fill="#d8433a"/>
<circle cx="128" cy="184" r="5" fill="#d8433a"/>
<circle cx="128" cy="208" r="5" fill="#d8433a"/>
<path d="M84 168 Q60 150 50 110" fill="none" stroke="#ffffff" stroke-width="22" stroke-linecap="round"/>
<path d="M84 168 Q60 150 50 110" fill="none" stroke="#cfcfcf" stroke-width="3" stroke-dasharray="0 0"/>
<circle cx="48" cy="100" r="15" fill="#f0a04b" stroke="#b86a22" stroke-width="3"/>
<path d="M40 90 l-2 -6 M48 86 v-6 M56 90 l3 -5" stroke="#b86a22" stroke-width="3" stroke-linecap="round"/>
<path d="M30 94 q-8 4 -8 12 M28 114 q-6 0 -10 4" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
<path d="M60 28 L86 70 L50 76 Z" fill="#f0a04b" stroke="#b86a22" stroke-width="4" stroke-linejoin="round"/>
<path d="M196 28 L170 70 L206 76 Z" fill="#f0a04b" stroke="#b86a22" stroke-width="4" stroke-linejoin="round"/>
<path d="M62 42 L76 66 L58 68 Z" fill="#f2b8a0"/>
<path d="M194 42 L180 66 L198 68 Z" fill="#f2b8a0"/>
<ellipse cx="128" cy="110" rx="70" ry="58" fill="#f0a04b" stroke="#b86a22" stroke-width="4"/>
<path d="M112 56 l4 16 M128 54 v18 M144 56 l-4 16" stroke="#c8642a" stroke-width="6" stroke-linecap="round"/>
<path d="M60 112 h16 M60 124 l16 -4 M196 112 h-16 M196 124 l-16 -4" stroke="#c8642a" stroke-width="5" stroke-linecap="round"/>
<ellipse cx="112" cy="134" rx="18" ry="14" fill="#fff3e0"/>
<ellipse cx="144" cy="134" rx="18" ry="14" fill="#fff3e0"/>
<path d="M120 122 H136 L128 132 Z" fill="#e8738a" stroke="#a84a5a" stroke-width="2" stroke-linejoin="round"/>
<path d="M128 132 V138 M116 140 Q122 146 128 138 Q134 146 140 140" fill="none" stroke="#5a2a10" stroke-width="3" stroke-linecap="round"/>
<path d="M98 134 L62 128 M98 140 L62 144 M158 134 L194 128 M158 140 L194 144" stroke="#5a2a10" stroke-width="2" stroke-linecap="round"/>
<ellipse cx="102" cy="104" rx="12" ry="14" fill="#2b2b2b"/>
<ellipse cx="154" cy="104" rx="12" ry="14" fill="#2b2b2b"/>
<circle cx="106" cy="98" r="5" fill="#ffffff"/>
<circle cx="158" cy="98" r="5" fill="#ffffff"/>
<circle cx="98" cy="110" r="2.5" fill="#ffffff"/>
<circle cx="150" cy="110" r="2.5" fill="#ffffff"/>
<circle cx="84" cy="128" r="7" fill="#ef9a8a" fill-opacity="0.7"/>
<circle cx="172" cy="128" r="7" fill="#ef9a8a" fill-opacity="0.7"/>
<rect x="92" y="52" width="72" height="20" rx="4" fill="#ffffff" stroke="#cfcfcf" stroke-width="3"/>
<circle cx="100" cy="38" r="20" fill="#ffffff" stroke="#cfcfcf" stroke-width="3"/>
<circle cx="128" cy="26" r="24" fill="#ffffff" stroke="#cfcfcf" stroke-width="3"/>
<circle cx="156" cy="38" r="20" fill="#ffffff" stroke="#cfcfcf" stroke-width="3"/>
<rect x="96" y="36" width="64" height="30" fill="#ffffff"/>
<path d="M200 100 L176 196" stroke="#8a5a33" stroke-width="8" stroke-linecap="round"/>
<path d="M156 196 Q158 224 178 222 Q198 220 196 196 Z" fill="#c9ced6" stroke="#5d6470" stroke-width="4" stroke-linejoin="round"/>
<circle cx="186" cy="160" r="14" fill="#f0a04b" stroke="#b86a22" stroke-width="3"/>
''', "Mascot: a ginger cat chef in a white coat and hat, waving one paw and holding a ladle.")


def buttons():
    write("Menus/button.svg", 256, 64, "A menu button: an orange rounded plank with a dark rim.", '''
<rect x="6" y="10" width="244" height="50" rx="22" fill="#000000" fill-opacity="0.2"/>
<rect x="4" y="4" width="248" height="52" rx="22" fill="#e8792e" stroke="#5a2a10" stroke-width="4"/>
<rect x="14" y="9" width="228" height="20" rx="10" fill="#f6a84a"/>
<circle cx="20" cy="30" r="3" fill="#5a2a10"/><circle cx="236" cy="30" r="3" fill="#5a2a10"/>
''', "Menu button: orange rounded plank, dark rim, lighter top; readable with white text at full alpha "
         "and with black text at half alpha (the focus modifier's default colours).")

    write("Menus/buttonFocused.svg", 256, 64, "A focused menu button: the orange plank in a golden glow.", '''
<rect x="2" y="2" width="252" height="60" rx="28" fill="#ffd95a" fill-opacity="0.55"/>
<rect x="6" y="6" width="244" height="52" rx="24" fill="#f28a36" stroke="#ffd95a" stroke-width="5"/>
<rect x="10" y="8" width="236" height="48" rx="22" fill="none" stroke="#5a2a10" stroke-width="3"/>
<rect x="16" y="11" width="224" height="20" rx="10" fill="#f8b85a"/>
<circle cx="22" cy="32" r="3" fill="#5a2a10"/><circle cx="234" cy="32" r="3" fill="#5a2a10"/>
''', "Menu button, focused: the orange plank with a golden outline and glow.")

    write("Menus/buttonWhite.svg", 256, 64, "A white menu button, for the colour of the focus modifier to tint.", '''
<rect x="6" y="10" width="244" height="50" rx="22" fill="#000000" fill-opacity="0.2"/>
<rect x="4" y="4" width="248" height="52" rx="22" fill="#ffffff" stroke="#8a8a8a" stroke-width="4"/>
<rect x="14" y="9" width="228" height="20" rx="10" fill="#ffffff"/>
<rect x="14" y="34" width="228" height="14" rx="7" fill="#e6e6e6"/>
''', "Menu button, white: for tinting by a colour component.")

    write("Menus/closeButton.svg", 64, 64, "A round close button with a cross.", '''
<circle cx="33" cy="35" r="27" fill="#000000" fill-opacity="0.2"/>
<circle cx="32" cy="32" r="27" fill="#d8433a" stroke="#5a2a10" stroke-width="4"/>
<path d="M22 22 L42 42 M42 22 L22 42" stroke="#ffffff" stroke-width="7" stroke-linecap="round"/>
''', "Close button: a red round button with a white cross.")

    write("Menus/tickBox.svg", 64, 64, "A tick box, empty.", '''
<rect x="8" y="10" width="50" height="50" rx="10" fill="#000000" fill-opacity="0.2"/>
<rect x="6" y="6" width="50" height="50" rx="10" fill="#fff8ea" stroke="#5a2a10" stroke-width="4"/>
''', "Tick box, off: an empty cream box with a dark rim.")

    tick = '<path d="M16 32 L28 44 L52 12" fill="none" stroke="#4f9a34" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"/>'
    write("Menus/tickCheck.svg", 64, 64, "The tick alone, to lay over the empty box.", tick,
          "Tick mark alone: a green tick, drawn to sit on tickBox.")
    write("Menus/tickBoxOn.svg", 64, 64, "A tick box, ticked.", '''
<rect x="8" y="10" width="50" height="50" rx="10" fill="#000000" fill-opacity="0.2"/>
<rect x="6" y="6" width="50" height="50" rx="10" fill="#fff8ea" stroke="#5a2a10" stroke-width="4"/>
''' + tick, "Tick box, on: the cream box with a green tick.")


def boards():
    write("Menus/panel.svg", 512, 384, "A board for menus and the end screen: parchment in a wooden frame.", '''
<rect x="10" y="14" width="496" height="364" rx="26" fill="#000000" fill-opacity="0.25"/>
<rect x="6" y="6" width="496" height="364" rx="26" fill="#9a6a3d" stroke="#5a2a10" stroke-width="6"/>
<rect x="26" y="26" width="456" height="324" rx="14" fill="#f7ecd2" stroke="#d9c49a" stroke-width="3"/>
<rect x="36" y="36" width="436" height="304" rx="10" fill="none" stroke="#e4d3ac" stroke-width="2" stroke-dasharray="8 6"/>
<circle cx="24" cy="24" r="6" fill="#5a2a10"/><circle cx="484" cy="24" r="6" fill="#5a2a10"/>
<circle cx="24" cy="352" r="6" fill="#5a2a10"/><circle cx="484" cy="352" r="6" fill="#5a2a10"/>
''', "Panel: cream parchment (inside 26..482 x 26..350) in a wooden frame with corner studs.")

    # The credits roll behind this frame: the text lies between the parchment (drawn below it)
    # and the frame, which is solid everywhere but the window and reaches the top and the
    # bottom of the screen, so a line that leaves the window is hidden at once.
    write("Menus/creditsFrame.svg", 648, 540, "The credits' frame: a wooden board the height of the screen with a window\n"
          "       for the rolling text.", '''
<path d="M8 0 H640 Q648 0 648 8 V532 Q648 540 640 540 H8 Q0 540 0 532 V8 Q0 0 8 0 Z
         M52 112 Q36 112 36 128 V452 Q36 468 52 468 H596 Q612 468 612 452 V128 Q612 112 596 112 Z"
      fill="#9a6a3d" fill-rule="evenodd" stroke="#5a2a10" stroke-width="6"/>
<path d="M14 8 H634 M14 532 H634" stroke="#b5824f" stroke-width="4" stroke-linecap="round"/>
<path d="M52 112 Q36 112 36 128 V452 Q36 468 52 468 H596 Q612 468 612 452 V128 Q612 112 596 112 Z"
      fill="none" stroke="#6b4226" stroke-width="8"/>
<path d="M50 118 H598" stroke="#000000" stroke-opacity="0.25" stroke-width="6"/>
<path d="M196 34 H452 L440 96 H208 Z" fill="#f7ecd2" stroke="#5a2a10" stroke-width="5" stroke-linejoin="round"/>
<circle cx="22" cy="24" r="7" fill="#5a2a10"/><circle cx="626" cy="24" r="7" fill="#5a2a10"/>
<circle cx="22" cy="516" r="7" fill="#5a2a10"/><circle cx="626" cy="516" r="7" fill="#5a2a10"/>
''', "Credits frame: a wooden board the whole screen high with a see-through window (36..612 x 112..468) "
          "for the rolling text and an empty cream plate at the top (196..452 x 34..96) for the title.")

    write("Menus/reviewBoard.svg", 512, 512, "The review board: a cork board in a wooden frame with a name plate.", '''
<rect x="12" y="16" width="492" height="490" rx="20" fill="#000000" fill-opacity="0.25"/>
<rect x="8" y="8" width="492" height="490" rx="20" fill="#8a5a33" stroke="#5a2a10" stroke-width="6"/>
<rect x="28" y="70" width="452" height="408" rx="8" fill="url(#cork)" stroke="#6b4226" stroke-width="3"/>
<path d="M136 14 H376 L360 62 H152 Z" fill="#f7ecd2" stroke="#5a2a10" stroke-width="5" stroke-linejoin="round"/>
<rect x="110" y="438" width="292" height="40" rx="8" fill="#f7ecd2" stroke="#5a2a10" stroke-width="4"/>
''' + label(256, 50, "Reviews", 32, "#5a2a10", "#f7ecd2", 2) + '''
''', "Review board: cork board (inside 28..480 x 70..478) in a wooden frame, a cream plate reading "
         "'Reviews' at the top (Comfortaa Bold) and an empty cream plate at the foot (110..402 x 438..478) "
         "for a caption in dark text.", defs='''
<pattern id="cork" width="24" height="24" patternUnits="userSpaceOnUse">
  <rect width="24" height="24" fill="#c99a62"/>
  <circle cx="4" cy="5" r="1.6" fill="#a8784a"/><circle cx="15" cy="9" r="1.2" fill="#dab07a"/>
  <circle cx="9" cy="18" r="1.4" fill="#a8784a"/><circle cx="20" cy="20" r="1.6" fill="#b5854f"/>
</pattern>
''')

    write("Menus/reviewCard.svg", 384, 128, "One review card: pinned paper with a round place for the face.", '''
<path d="M12 14 H374 L370 120 H16 Z" fill="#000000" fill-opacity="0.2" transform="translate(3 4)"/>
<path d="M12 14 H374 L370 120 H16 Z" fill="#fffdf6" stroke="#d9c49a" stroke-width="2" stroke-linejoin="round"/>
<circle cx="68" cy="68" r="40" fill="#f3ead4"/>
<path d="M112 24 V112" stroke="#f2b8a0" stroke-width="2"/>
<circle cx="192" cy="14" r="9" fill="#d8433a" stroke="#8a1f16" stroke-width="2"/>
<circle cx="189" cy="11" r="3" fill="#f49a8a"/>
''', "Review card: white paper pinned with a red pin; a round place for the face at (68, 68) r 40, "
         "name and text go right of x 124 (no ruled lines: the game's text keeps its own spacing).")

    write("Menus/gradeBadge.svg", 256, 256, "A golden rosette that the grade letter sits on.", '''
<path d="M92 170 L60 246 L92 230 L110 252 L130 180 Z" fill="#d8433a" stroke="#8a1f16" stroke-width="3" stroke-linejoin="round"/>
<path d="M164 170 L196 246 L164 230 L146 252 L126 180 Z" fill="#3f8fc9" stroke="#2c5a80" stroke-width="3" stroke-linejoin="round"/>
''' + star(128, 118, 108, 92, "#f6c343", ' stroke="#c9861a" stroke-width="4" stroke-linejoin="round"', points=16, rotation=0) + '''
<circle cx="128" cy="118" r="78" fill="#fff3c4" stroke="#c9861a" stroke-width="4"/>
<circle cx="128" cy="118" r="68" fill="none" stroke="#f6c343" stroke-width="3" stroke-dasharray="6 5"/>
''', "Grade badge: a gold rosette with red and blue ribbons; the letter goes on its cream centre (128, 118), r 68.")


def sunburst(path, comment, foods, what):
    rays = "".join(f'<path d="M480 270 L{fmt(480 + 1200 * math.cos(math.radians(a)))} {fmt(270 + 1200 * math.sin(math.radians(a)))} '
                   f'L{fmt(480 + 1200 * math.cos(math.radians(a + 10)))} {fmt(270 + 1200 * math.sin(math.radians(a + 10)))} Z" fill="#ffd98a"/>'
                   for a in range(0, 360, 20))
    scattered = "\n".join(place(inline(food), x, y, scale) for food, x, y, scale in foods)
    write(path, 960, 540, comment, f'''
<rect width="960" height="540" fill="#f7c56a"/>
{rays}
<rect width="960" height="540" fill="url(#centreLight)"/>
{scattered}
''', what, defs='''
<radialGradient id="centreLight" cx="0.5" cy="0.5" r="0.6">
  <stop offset="0" stop-color="#fff6dc" stop-opacity="0.9"/>
  <stop offset="0.6" stop-color="#fff6dc" stop-opacity="0"/>
</radialGradient>
''')


def overlays():
    write("Menus/pauseOverlay.svg", 960, 540, "Dims the level behind the pause menu.", '''
<rect width="960" height="540" fill="#1a1020" fill-opacity="0.55"/>
<rect width="960" height="540" fill="url(#vignette)"/>
''', "Pause overlay: the whole screen darkened to about half, darker at the corners.", defs='''
<radialGradient id="vignette" cx="0.5" cy="0.5" r="0.75">
  <stop offset="0.5" stop-color="#000000" stop-opacity="0"/>
  <stop offset="1" stop-color="#000000" stop-opacity="0.45"/>
</radialGradient>
''')

    # Clear of the start screen's button column and the end screen's panels.
    sunburst("Menus/menuBackground.svg",
             "Behind the menus: warm sun rays with the three dishes scattered around, clear of the\n"
             "       start screen's button column and the end screen's panels.",
             [("Sprites/fish.svg", 8, 6, 1.1), ("Sprites/drink.svg", 810, 50, 1.8), ("Sprites/meat.svg", 6, 462, 1.1),
              ("Sprites/fish.svg", 800, 400, 1.7), ("Sprites/meat.svg", 660, 20, 1.2), ("Sprites/drink.svg", 330, 6, 1.0)],
             "Menu background: orange sunburst from the centre, fish, drinks and drumsticks around the edges.")
    # The end screen's right edge holds the thermometer: its dishes keep to the other corners.
    sunburst("Menus/endBackground.svg",
             "Behind the end screen: the menus' sun rays, with dishes only where the results panel,\n"
             "       the grade badge and the thermometer leave room.",
             [("Sprites/fish.svg", 8, 6, 1.1), ("Sprites/meat.svg", 6, 462, 1.1), ("Sprites/drink.svg", 330, 6, 1.0),
              ("Sprites/meat.svg", 640, 8, 1.0)],
             "End screen background: the menu sunburst with four small dishes in the top and bottom-left corners; "
             "the right edge left plain for the thermometer.")

    write("Menus/transitionOverlay.svg", 960, 540, "A full-screen card shown between scenes while it fades.", '''
<rect width="960" height="540" fill="url(#checks)"/>
<rect width="960" height="540" fill="url(#fadeToCentre)"/>
<circle cx="480" cy="270" r="120" fill="#f7f3ea" stroke="#c9c2b2" stroke-width="6"/>
<circle cx="480" cy="270" r="84" fill="none" stroke="#ddd6c6" stroke-width="4"/>
<path d="M320 180 V250 Q320 270 334 274 V370 M306 180 V240 M334 180 V240" fill="none" stroke="#c9ced6" stroke-width="10" stroke-linecap="round"/>
<path d="M640 180 Q666 230 640 280 V370" fill="none" stroke="#c9ced6" stroke-width="12" stroke-linecap="round"/>
''', "Transition overlay: red-and-white tablecloth checks with a plate, fork and knife in the middle.", defs='''
<pattern id="checks" width="80" height="80" patternUnits="userSpaceOnUse">
  <rect width="80" height="80" fill="#ffffff"/>
  <rect width="40" height="40" fill="#d8433a"/>
  <rect x="40" y="40" width="40" height="40" fill="#d8433a"/>
  <rect x="40" width="40" height="40" fill="#eba19c"/>
  <rect y="40" width="40" height="40" fill="#eba19c"/>
</pattern>
<radialGradient id="fadeToCentre" cx="0.5" cy="0.5" r="0.5">
  <stop offset="0" stop-color="#ffffff" stop-opacity="0.5"/>
  <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
</radialGradient>
''')


def how_to_play():
    chef = inline("Sprites/chef.svg")
    customer = inline("Sprites/customer.svg")
    fish, drink, meat = (inline(f"Sprites/{name}.svg") for name in ("fish", "drink", "meat"))
    station = inline("Sprites/stationFish.svg")
    trash = inline("Sprites/trashBin.svg")
    happy = inline("happyFace.svg")
    axe, fire, dagger = (inline(f"Projectiles/{name}.svg") for name in ("axe", "fireball", "dagger"))
    prompt = inline("Sprites/promptBubble.svg")

    # The sheet leaves the bottom of the screen to the game: a line of goal text in the data at
    # y 376 and the "Got it" button centred at y 508 (about 482..534 when focused), so the cards
    # end at 354 and the keys keep between them.
    def card(x, y, title, text):
        return f'''<rect x="{x + 4}" y="{y + 6}" width="212" height="266" rx="18" fill="#000000" fill-opacity="0.2"/>
<rect x="{x}" y="{y}" width="212" height="266" rx="18" fill="#fffdf6" stroke="#5a2a10" stroke-width="4"/>
{label(x + 106, y + 36, title, 24, "#d8433a", "#fffdf6", 2)}
<text x="{x + 106}" y="{y + 232}" text-anchor="middle" font-size="16" {FONT} fill="#5a2a10">{text[0]}</text>
<text x="{x + 106}" y="{y + 254}" text-anchor="middle" font-size="16" {FONT} fill="#5a2a10">{text[1]}</text>'''

    def key(x, y, text, width=36):
        return f'''<rect x="{x}" y="{y + 4}" width="{width}" height="34" rx="7" fill="#5a2a10"/>
<rect x="{x}" y="{y}" width="{width}" height="34" rx="7" fill="#fff8ea" stroke="#5a2a10" stroke-width="3"/>
<text x="{x + width / 2}" y="{y + 23}" text-anchor="middle" font-size="16" {FONT} fill="#5a2a10">{text}</text>'''

    top = 88  # the cards' top; every drawing on a card is placed from it
    body = f'''
<rect width="960" height="540" fill="#f7c56a"/>
<rect width="960" height="540" fill="url(#light)"/>
{label(480, 58, "How to play", 42, "#ffffff", "#5a2a10", 9)}
{card(20, top, "1. Pick up", ("Walk to a station,", "press Ok to take food."))}
{place(station, 36, top + 92, 0.9)}
{place(chef, 120, top + 100, 0.78)}
{place(prompt, 170, top + 74, 0.6)}
{card(256, top, "2. Serve", ("Bring each customer", "the dish they ask for."))}
{place(customer, 266, top + 104, 0.8)}
{place(happy, 300, top + 54, 0.38)}
{place(fish, 342, top + 130, 0.5)}
{place(chef, 364, top + 104, 0.8)}
{card(492, top, "3. Trash", ("Carry five at most;", "bin what nobody wants."))}
{place(trash, 506, top + 104, 0.8)}
{place(chef, 602, top + 104, 0.8)}
{place(meat, 586, top + 64, 0.5)}
<path d="M596 {top + 94} Q570 {top + 60} 560 {top + 96}" fill="none" stroke="#5a2a10" stroke-width="3" stroke-dasharray="5 4" stroke-linecap="round"/>
{card(728, top, "4. Dodge", ("Slow service angers", "orcs, wizards, rogues!"))}
{place(chef, 770, top + 110, 0.8)}
{place(axe, 742, top + 60, 0.7)}
{place(fire, 852, top + 110, 0.7)}
{place(dagger, 850, top + 166, 0.6)}
<path d="M792 {top + 116} l-10 -10 M864 {top + 126} l10 -6" stroke="#5a2a10" stroke-width="3" stroke-linecap="round"/>
{key(120, 396, "W")}
{key(80, 434, "A")}{key(120, 434, "S")}{key(160, 434, "D")}
<text x="212" y="442" font-size="19" {FONT} fill="#5a2a10">or arrows: walk</text>
{key(420, 415, "Space", 96)}
<text x="528" y="438" font-size="19" {FONT} fill="#5a2a10">Ok</text>
{key(640, 415, "Esc", 56)}
<text x="708" y="438" font-size="19" {FONT} fill="#5a2a10">Back / pause</text>
'''
    write("Menus/howToPlay.svg", 960, 540, "The how-to-play sheet: four steps and the keys.", body,
          "How to play: four cards (pick up at a station, serve the customer, trash spare dishes, dodge "
          "thrown axes, fire and daggers, y 88..354) and the keys (WASD or arrows walk, Space is Ok, Esc is "
          "Back, y 396..472), texts in Comfortaa Bold; the whole 960 x 540 screen, with y 360..390 and the "
          "bottom 62 pixels left free for the goal text and the button.", defs='''
<radialGradient id="light" cx="0.5" cy="0.45" r="0.7">
  <stop offset="0" stop-color="#fff6dc" stop-opacity="0.9"/>
  <stop offset="1" stop-color="#fff6dc" stop-opacity="0"/>
</radialGradient>
''')


LEVEL_NAMES = ["The Tavern", "Seaside Inn", "Castle Hall"]


def thumbnails():
    for number, ((name, make, _), title) in enumerate(zip(BACKGROUNDS, LEVEL_NAMES), start=1):
        defs, body = make()
        write(f"Menus/levelThumb{number}.svg", 256, 144, f"Level {number} for the level select: the {name} in small.", f'''
<clipPath id="frame"><rect x="4" y="4" width="248" height="136" rx="12"/></clipPath>
<g clip-path="url(#frame)">
  <g transform="scale(0.26667)">
{indent(body, 4)}
  </g>
  <rect x="0" y="110" width="256" height="34" fill="#000000" fill-opacity="0.45"/>
</g>
<rect x="4" y="4" width="248" height="136" rx="12" fill="none" stroke="#5a2a10" stroke-width="6"/>
<circle cx="28" cy="28" r="18" fill="#f6c343" stroke="#5a2a10" stroke-width="4"/>
{label(28, 36, str(number), 22, "#5a2a10", "#f6c343", 1)}
{label(128, 134, title, 20, "#ffffff", "#5a2a10", 4)}
''', f"Level select thumbnail {number}: the {name} background in small, a gold number badge and the name "
              f"'{title}' (Comfortaa Bold).", defs=defs)


# ---------------------------------------------------------------------------------------------
# The index: one line per file, for the people who write the game's data.

# Drawn by hand before this script; listed so the index is complete.
HAND_DRAWN = {
    "Sprites/chef.svg": (128, 128, "The player, a chef with a tall hat and a moustache (single pose).", None),
    "Sprites/customer.svg": (128, 128, "A generic customer in a blue shirt (single pose).", None),
    "Sprites/fish.svg": (64, 64, "Food icon: a grilled fish on a plate.", None),
    "Sprites/drink.svg": (64, 64, "Food icon: a glass of berry juice with a straw and lemon.", None),
    "Sprites/meat.svg": (64, 64, "Food icon: a drumstick.", None),
    "Sprites/floor.svg": (64, 64, "Floor tile, repeats seamlessly (cream and tan squares).", None),
    "Sprites/table.svg": (128, 128, "Tavern table: round, red-and-white checked cloth, a plate, from above.", None),
    "Animation/ChefSheet.svg": (512, 256, "The chef, walking and idle.",
                                "4 x 2 cells of 128 x 128: row 0 walk frames 0-3, row 1 idle frames 0-1"),
    "Animation/CustomerSheet.svg": (512, 256, "The generic customer, walking and idle.",
                                    "4 x 2 cells of 128 x 128: row 0 walk frames 0-3, row 1 idle frames 0-1"),
    "Animation/SteamingDish.svg": (512, 128, "A bowl of soup whose steam rises and sways.",
                                   "4 x 1 cells of 128 x 128: frames 0-3"),
}

README_HEAD = """# Art sources

Every `<path>.svg` here becomes `Assets/<path>.png` in the build's run-time folder, at the size
the SVG declares (so `Sprites/chef.svg` is `Assets/Sprites/chef.png`). Most files are written by
`assets/generate_art.py`: change a drawing there, run `python3 assets/generate_art.py`, look at
the result and commit the SVG files with the script; the build itself never runs Python.

Conventions:
- Characters and props are seen from the front, floor things (tables, seats) from above; what
  stands on the floor has a soft shadow at its foot.
- Sheets are grids of equal cells; a cell's index in the data is [column, row] from the top left.
  The character sheets all share one grid, so the frame lists "CustomerWalkAnimation" (cells
  [0,0]..[3,0]) and "CustomerIdleAnimation" ([0,1], [1,1]) fit every race.
- Projectiles fly toward +x of the image (to the right); the attack arrow points to the top.
- White images (confetti, sparks, smoke, the glow, the white button) are meant to be tinted by
  a "C: Color".
- Backgrounds fill the 960 x 540 screen at 180 pixels to a world unit, world (0, 0) at the
  centre: back wall in the top 88 pixels, a counter along it down to pixel 176 (its foot has
  the id "counterFoot"; the floor begins below it), a low front wall or rail in the bottom 60
  (id "frontWall") with a dark sign for the level timer in its middle (id "timerSign"), side
  walls 26 pixels wide; a light plate at the counter's right end for the multiplier (id
  "multiplierPlate"). The level data keeps the chef on the floor between the first two, and
  the guests' orders off the signs (tests/game/LevelData_test.cpp reads the ids). Each has a
  flame at pixel (37, 216), world (-2.46, 0.3), where "TorchSmoke" rises.
- Texts drawn into images use Comfortaa Bold (fonts-comfortaa, installed by
  scripts/install-deps), the font the game itself uses.

| file | size | what it shows | frames |
|---|---|---|---|
"""


def write_readme():
    entries = dict(HAND_DRAWN)
    entries.update(INDEX)

    def order(path):
        folder = os.path.dirname(path)
        return (folder != "", folder, path.lower())

    rows = [f"| `{path}` | {w} x {h} | {what} | {grid or ''} |"
            for path, (w, h, what, grid) in sorted(entries.items(), key=lambda item: order(item[0]))]
    with open(os.path.join(ART, "README.md"), "w", encoding="utf-8") as out:
        out.write(README_HEAD + "\n".join(rows) + "\n")


def main():
    faces()
    customers()
    stations()
    seats_and_tables()
    signs()
    stun_stars()
    projectiles()
    particles()
    thermometer()
    backgrounds()
    logos()
    mascot()
    buttons()
    boards()
    overlays()
    how_to_play()
    thumbnails()
    write_readme()
    print(f"wrote {len(INDEX)} files", file=sys.stderr)


if __name__ == "__main__":
    main()
