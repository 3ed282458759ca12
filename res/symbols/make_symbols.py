#!/usr/bin/python3
"""Draws the symbol strips of the positioned objects: symbols.png (the pictures) and
masks.png (white where a picture is, black around it), each 352 x 16 pixels, 8 bits per
pixel, 22 symbols of 16 x 16 side by side (symbol i at x = 16 i):

  0..17  mark icons           18  boundary mark     19  man overboard
  20     first end of a range/bearing line          21  its other end

The pictures are white outside their shapes, so that drawing the mask with OR and then
the picture with AND leaves the background around a symbol untouched.

Run from this folder:  /usr/bin/python3 make_symbols.py
"""
from PIL import Image, ImageDraw

SIZE, COUNT = 16, 22
PALETTE = {
    "white": (255, 255, 255), "black": (0, 0, 0), "red": (220, 0, 0), "green": (0, 150, 0),
    "blue": (0, 60, 220), "yellow": (255, 210, 0), "orange": (255, 120, 0),
    "magenta": (255, 0, 255), "grey": (110, 110, 110), "navy": (0, 0, 110),
}
NAMES = list(PALETTE)
INDEX = {n: i for i, n in enumerate(NAMES)}


def palette_bytes():
    flat = []
    for name in NAMES:
        flat.extend(PALETTE[name])
    return flat + [0] * (768 - len(flat))


# Each symbol is a list of drawing steps (method, coordinates, colour, extra options) in a
# 16 x 16 square. Every step also paints the mask, so the mask is the union of the shapes.
def circle(box, fill, outline=None, width=1):
    return ("ellipse", box, fill, outline, width)


def rect(box, fill, outline=None, width=1):
    return ("rectangle", box, fill, outline, width)


def poly(points, fill, outline=None, width=1):
    return ("polygon", points, fill, outline, width)


def line(points, colour, width=1):
    return ("line", points, colour, None, width)


SYMBOLS = [
    # 0 waypoint: a ring with a dot
    [circle((1, 1, 14, 14), "white", "black", 2), circle((6, 6, 9, 9), "black")],
    # 1 square marker
    [rect((2, 2, 13, 13), "red", "black")],
    # 2 triangle
    [poly([(7.5, 1), (14, 14), (1, 14)], "yellow", "black")],
    # 3 diamond
    [poly([(7.5, 0), (15, 7.5), (7.5, 15), (0, 7.5)], "blue", "black")],
    # 4 cross
    [line([(2, 2), (13, 13)], "black", 3), line([(2, 13), (13, 2)], "black", 3)],
    # 5 flag
    [line([(3, 1), (3, 15)], "black", 2), poly([(4, 1), (14, 4), (4, 8)], "red")],
    # 6 anchor
    [circle((6, 0, 9, 3), "white", "navy"), line([(7.5, 3), (7.5, 14)], "navy", 2),
     line([(4, 6), (11, 6)], "navy", 2), line([(1, 10), (4, 14), (11, 14), (14, 10)], "navy", 2)],
    # 7 star
    [poly([(7.5, 0), (9.5, 5.5), (15, 5.5), (10.5, 9), (12.5, 15), (7.5, 11.5), (2.5, 15),
           (4.5, 9), (0, 5.5), (5.5, 5.5)], "orange", "black")],
    # 8 red nun buoy
    [poly([(7.5, 1), (13, 13), (2, 13)], "red", "black"), line([(3, 14), (12, 14)], "black")],
    # 9 green can buoy
    [rect((3, 2, 12, 13), "green", "black"), line([(2, 14), (13, 14)], "black")],
    # 10 fish
    [circle((1, 4, 11, 11), "blue", "black"), poly([(10, 7.5), (15, 3), (15, 12)], "blue", "black"),
     circle((3, 6, 4, 7), "white")],
    # 11 diver's flag
    [rect((1, 2, 14, 13), "red", "black"), line([(2, 3), (13, 12)], "white", 3)],
    # 12 harbour
    [poly([(7.5, 1), (14, 7), (1, 7)], "grey", "black"), rect((3, 7, 12, 14), "white", "black"),
     rect((6, 10, 9, 14), "black")],
    # 13 fuel
    [rect((2, 3, 10, 14), "orange", "black"), rect((4, 5, 8, 8), "white"),
     line([(10, 5), (13, 8), (13, 12)], "black", 2)],
    # 14 wreck
    [line([(1, 8), (14, 8)], "black", 2), line([(7.5, 4), (7.5, 12)], "black", 2),
     line([(4, 5), (4, 11)], "black", 2), line([(11, 5), (11, 11)], "black", 2)],
    # 15 rock
    [line([(7.5, 1), (7.5, 14)], "black", 2), line([(1, 7.5), (14, 7.5)], "black", 2),
     circle((2, 2, 4, 4), "black"), circle((11, 2, 13, 4), "black"), circle((2, 11, 4, 13), "black"),
     circle((11, 11, 13, 13), "black")],
    # 16 light
    [poly([(6, 4), (9, 4), (11, 15), (4, 15)], "white", "black"), circle((4, 0, 11, 6), "yellow", "black")],
    # 17 information
    [circle((0, 0, 15, 15), "blue", "black"), rect((7, 6, 8, 12), "white"), rect((7, 3, 8, 4), "white")],
    # 18 boundary mark
    [rect((3, 3, 12, 12), "white", "red", 2), line([(5, 5), (10, 10)], "red"), line([(5, 10), (10, 5)], "red")],
    # 19 man overboard
    [circle((0, 0, 15, 15), "red", "black"), circle((4, 4, 11, 11), "white"), circle((6, 6, 9, 9), "red")],
    # 20 first end of a range/bearing line
    [circle((2, 2, 13, 13), "white", "magenta", 2), circle((6, 6, 9, 9), "magenta")],
    # 21 other end of a range/bearing line
    [circle((2, 2, 13, 13), "magenta", "black"), circle((6, 6, 9, 9), "white")],
]


def paint(draw, step, colour_of):
    kind, coords, fill, outline, width = step
    if kind == "line":
        draw.line(coords, fill=colour_of(fill), width=width)
        return
    getattr(draw, kind)(coords, fill=colour_of(fill), outline=colour_of(outline) if outline else None,
                        width=width)


def make():
    assert len(SYMBOLS) == COUNT
    symbols = Image.new("P", (SIZE * COUNT, SIZE), INDEX["white"])
    masks = Image.new("P", (SIZE * COUNT, SIZE), 0)
    symbols.putpalette(palette_bytes())
    masks.putpalette([0, 0, 0, 255, 255, 255] + [0] * 762)
    for i, steps in enumerate(SYMBOLS):
        pic = Image.new("P", (SIZE, SIZE), INDEX["white"])
        pic.putpalette(palette_bytes())
        sil = Image.new("P", (SIZE, SIZE), 0)
        sil.putpalette([0, 0, 0, 255, 255, 255] + [0] * 762)
        dp, ds = ImageDraw.Draw(pic), ImageDraw.Draw(sil)
        for step in steps:
            paint(dp, step, lambda c: INDEX[c])
            paint(ds, step, lambda c: 1)
        # White outside the shape, whatever the drawing left there.
        for y in range(SIZE):
            for x in range(SIZE):
                if sil.getpixel((x, y)) == 0:
                    pic.putpixel((x, y), INDEX["white"])
        symbols.paste(pic, (SIZE * i, 0))
        masks.paste(sil, (SIZE * i, 0))
    symbols.save("symbols.png", optimize=True)
    masks.save("masks.png", optimize=True)


if __name__ == "__main__":
    make()
