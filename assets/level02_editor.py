#!/usr/bin/env python3
"""assets/level02_editor.py -- the worldedit session that made level 2, the Arena
(assets/level02.lev and assets/level02.dat), as an input script: from a blank level of
24 x 18 cells, the floor, the walls and the gates painted with the tiles, then the start,
the turrets at the gates, the ships inside, the power-ups and the goal placed in objects
mode, and the world saved. To make it again (in a scratch directory holding VEKTRO.PAL,
VK_BACK.TIL, VK_SHIP.TIL and VK_PUps.TIL from build/run):

    printf '2\n23\n17\n' | levelgen && mv Vektro02.LEV VEKTRO02.LEV
    python3 level02_editor.py > arena.txt
    VW_MACHINE=headless VW_SCRIPT=arena.txt worldedit

The editor writes VEKTRO02.LEV (its third line naming VEKTRO02.DAT) and VEKTRO02.DAT; the
two sources here are those files with LF line ends (the build gives them back CR LF)."""
import sys

out = []
tick = 10


def ev(text):
    out.append(f"{tick} {text}")


def wait(n):
    global tick
    tick += n


def mouse(x, y, b):
    ev(f"mouse {x} {y} {b}")


def click(x, y, b=1, after=20):
    mouse(x, y, b)
    wait(6)
    mouse(x, y, 0)
    wait(after)


def key(code, shift=False, ctrl=False, after=20):
    if ctrl: ev("down 29")
    if shift: ev("down 42")
    ev(f"down {code}")
    wait(2)
    ev(f"up {code}")
    if shift: ev("up 42")
    if ctrl: ev("up 29")
    wait(after)


def cell(c, r):
    return c * 16 + 8, r * 16 + 8


def tile_place(n):   # the tile picker: 12 tiles a column
    return (n // 12) * 16 + 8, (n % 12) * 16 + 8


def choice(k):       # the objects picker: two rows of six, every other cell
    return (1 + 2 * (k % 6)) * 16 + 8, (2 + 3 * (k // 6)) * 16 + 8


def drag(a, b, buttons):
    """A held drag from cell a to cell b, one cell at a time."""
    (c0, r0), (c1, r1) = a, b
    mouse(*cell(c0, r0), buttons)
    wait(4)
    steps = max(abs(c1 - c0), abs(r1 - r0))
    for i in range(1, steps + 1):
        mouse(*cell(c0 + (c1 - c0) * i // steps, r0 + (r1 - r0) * i // steps), buttons)
        wait(4)
    wait(10)   # held at the last cell, so that it is painted too
    mouse(*cell(c1, r1), 0)
    wait(20)


T, P, R, G, S = 20, 25, 19, 34, 31
FLOOR, WALL, GATE = 3, 12, 29

# Load VEKTRO02.LEV, the one level in the directory.
click(280, 8, after=30)
click(100, 58)
click(210, 45, after=60)


def brush_of_tile(n):
    key(T)
    click(*tile_place(n), b=2)
    key(T)


# The floor: one row stamped along, taken into the brush, stamped down the arena.
brush_of_tile(FLOOR)
drag((3, 2), (12, 2), 1)
drag((3, 2), (12, 2), 2)
drag((3, 3), (3, 9), 1)
# The walls, and the gates in the middle of the west and east walls.
brush_of_tile(WALL)
drag((2, 1), (13, 1), 1)
drag((2, 10), (13, 10), 1)
drag((2, 1), (2, 10), 1)
drag((13, 1), (13, 10), 1)
brush_of_tile(GATE)
for c, r in [(2, 5), (2, 6), (13, 5), (13, 6)]:
    click(*cell(c, r))

# The objects.
key(P)


def place(k, c, r):
    key(T)
    click(*choice(k))
    click(*cell(c, r))


place(0, 7, 8)                        # the player's start, facing up the arena
place(3, 1, 5)                        # turrets outside the gates
place(3, 14, 6)
place(2, 5, 3)                        # raiders and a ship inside
place(2, 10, 3)
place(1, 8, 5)
for k, c, r in [(11, 4, 8), (11, 11, 8), (7, 7, 6), (4, 10, 6)]:   # random, SpreadFire, Jump
    place(k, c, r)
for c, r in [(5, 3), (10, 3), (8, 5)]:  # the ships turned to face the start
    mouse(*cell(c, r), 0)
    wait(4)
    for _ in range(8):
        key(R, after=6)
key(G)
mouse(300, 195, 0)
wait(10)
ev("capture arena-editor.png")
wait(5)
key(S, ctrl=True, after=60)
click(280, 36, after=30)   # Quit
print("\n".join(out))
