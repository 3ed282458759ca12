#!/usr/bin/python3
"""Draws HELMORA's toolbar strips, cursors, icon, splash picture and the arrow buttons of
Ports: Prioritize (res/toolbars/*.png, res/cursors/*.png, res/icons/100.png,
res/bitmaps/253.png, res/bitmaps/IDB_UPARROW?.png and IDB_DOWNARROW?.png).

Every picture is drawn here from simple shapes, in the project's own design; run it again
after changing a drawing and commit the PNG files it writes:

    /usr/bin/python3 res/tools/draw_artwork.py

Toolbar images are drawn on a 32x30 grid and rendered at full size (32x30, the large
strips) and at half size (16x15, the small strips), one image per button, left to right in
the order of res/toolbars.txt. Cursors are 32x32 with their hotspot in res/cursors.txt.
Icon 100 (the main window's and the tips dialog's) is 32x32; picture 253 (the splash and
About window) is 500x375 with 8 bits a pixel and a colour table of 256 entries, none of
them the cyan (0, 255, 255) that the About text is drawn in.
"""
import math
import os
import re

from PIL import Image, ImageDraw, ImageFont

RES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (128, 128, 128, 255)
LIGHT = (200, 200, 200, 255)
RED = (200, 0, 0, 255)
BLUE = (0, 0, 220, 255)
NAVY = (0, 40, 120, 255)
GREEN = (0, 140, 0, 255)
MAGENTA = (200, 0, 180, 255)
YELLOW = (250, 230, 80, 255)
ORANGE = (240, 120, 0, 255)
PAPER = (250, 250, 240, 255)


class Pen:
    """Draws on a 32x30 design grid scaled onto an image."""

    def __init__(self, image, scale):
        self.d = ImageDraw.Draw(image)
        self.s = scale

    def p(self, pts):
        return [(x * self.s, y * self.s) for x, y in pts]

    def w(self, width):
        return max(1, int(round(width * self.s)))

    def line(self, pts, colour, width=2):
        self.d.line(self.p(pts), fill=colour, width=self.w(width))

    def rect(self, box, fill=None, outline=BLACK, width=1):
        x0, y0, x1, y1 = box
        self.d.rectangle(self.p([(x0, y0), (x1, y1)]), fill=fill, outline=outline, width=self.w(width))

    def ellipse(self, box, fill=None, outline=BLACK, width=1):
        x0, y0, x1, y1 = box
        self.d.ellipse(self.p([(x0, y0), (x1, y1)]), fill=fill, outline=outline, width=self.w(width))

    def poly(self, pts, fill=None, outline=BLACK):
        self.d.polygon(self.p(pts), fill=fill, outline=outline)

    def dashed(self, pts, colour, width=2, dash=3):
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            length = math.hypot(x1 - x0, y1 - y0)
            n = max(1, int(length / dash))
            for i in range(0, n, 2):
                a, b = i / n, min(1.0, (i + 1) / n)
                self.line([(x0 + (x1 - x0) * a, y0 + (y1 - y0) * a),
                           (x0 + (x1 - x0) * b, y0 + (y1 - y0) * b)], colour, width)


def boat(pen, cx, cy, size=6, colour=NAVY):
    pen.poly([(cx, cy - size), (cx + size * 0.6, cy + size), (cx - size * 0.6, cy + size)], fill=colour, outline=BLACK)


def mark(pen, cx, cy, r=4, colour=RED):
    pen.ellipse((cx - r, cy - r, cx + r, cy + r), fill=WHITE, outline=colour, width=2)
    pen.line([(cx - r, cy), (cx + r, cy)], colour, 1)
    pen.line([(cx, cy - r), (cx, cy + r)], colour, 1)


def page(pen, box, fill=PAPER):
    pen.rect(box, fill=fill, outline=BLACK, width=1)


def arrow(pen, pts, colour, width=2, head=4):
    pen.line(pts, colour, width)
    (x0, y0), (x1, y1) = pts[-2], pts[-1]
    a = math.atan2(y1 - y0, x1 - x0)
    left = (x1 - head * math.cos(a - 0.5), y1 - head * math.sin(a - 0.5))
    right = (x1 - head * math.cos(a + 0.5), y1 - head * math.sin(a + 0.5))
    pen.poly([(x1, y1), left, right], fill=colour, outline=colour)


def magnifier(pen, cx, cy, r=7):
    pen.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(220, 240, 255, 255), outline=BLACK, width=2)
    pen.line([(cx + r * 0.7, cy + r * 0.7), (cx + r * 1.8, cy + r * 1.8)], BLACK, 4)


def crosshair(pen, colour=BLACK):
    pen.ellipse((6, 5, 26, 25), outline=colour, width=2)
    pen.line([(16, 1), (16, 29)], colour, 1)
    pen.line([(2, 15), (30, 15)], colour, 1)


# The toolbar images, by command id.
def print_icon(pen):
    page(pen, (9, 2, 23, 12))
    pen.rect((3, 11, 29, 23), fill=LIGHT, outline=BLACK, width=1)
    page(pen, (8, 19, 24, 28))
    pen.ellipse((24, 13, 27, 16), fill=GREEN, outline=GREEN)


def preview_icon(pen):
    page(pen, (4, 2, 22, 27))
    for y in (7, 11, 15):
        pen.line([(7, y), (19, y)], GREY, 1)
    magnifier(pen, 19, 17, 6)


def context_help_icon(pen):
    pen.poly([(3, 2), (3, 22), (8, 17), (12, 26), (15, 25), (11, 16), (17, 16)], fill=WHITE, outline=BLACK)
    pen.ellipse((19, 4, 29, 14), outline=BLUE, width=2)
    pen.line([(24, 14), (24, 18)], BLUE, 2)
    pen.ellipse((23, 21, 25, 23), fill=BLUE, outline=BLUE)


def instant_waypoint_icon(pen):
    boat(pen, 7, 21, 5)
    pen.dashed([(9, 17), (23, 8)], RED, 2)
    mark(pen, 24, 7, 4)


def route_icon(pen):
    pts = [(4, 24), (13, 9), (21, 20), (28, 5)]
    pen.line(pts, RED, 2)
    for x, y in pts:
        mark(pen, x, y, 3)


def mark_icon(pen):
    mark(pen, 16, 15, 9)


def annotation_icon(pen):
    pen.poly([(4, 4), (28, 4), (28, 20), (14, 20), (8, 27), (9, 20), (4, 20)], fill=YELLOW, outline=BLACK)
    for y in (9, 13, 17):
        pen.line([(8, y), (24, y)], GREY, 1)


def boundary_icon(pen):
    pen.dashed([(4, 6), (27, 4), (28, 25), (6, 26), (4, 6)], MAGENTA, 2)


def boundary_circle_icon(pen):
    pen.ellipse((4, 3, 28, 27), outline=MAGENTA, width=2)
    pen.ellipse((15, 14, 17, 16), fill=MAGENTA, outline=MAGENTA)


def rb_point_icon(pen):
    arrow(pen, [(5, 24), (26, 6)], BLUE, 2)
    pen.line([(2, 24), (8, 24)], BLACK, 1)
    pen.line([(5, 21), (5, 27)], BLACK, 1)


def rb_boat_icon(pen):
    boat(pen, 7, 20, 6)
    arrow(pen, [(10, 16), (27, 5)], BLUE, 2)


def event_mark_icon(pen):
    pts = []
    for i in range(10):
        r = 12 if i % 2 == 0 else 5
        a = math.pi / 2 + i * math.pi / 5
        pts.append((16 + r * math.cos(a), 15 - r * math.sin(a)))
    pen.poly(pts, fill=ORANGE, outline=BLACK)


def mob_icon(pen):
    pen.ellipse((3, 2, 29, 28), fill=RED, outline=BLACK, width=1)
    pen.ellipse((10, 9, 22, 21), fill=WHITE, outline=BLACK, width=1)
    for a in (45, 135, 225, 315):
        r = math.radians(a)
        pen.line([(16 + 7 * math.cos(r), 15 + 7 * math.sin(r)), (16 + 12 * math.cos(r), 15 + 12 * math.sin(r))], WHITE, 3)


def pointer_icon(pen):
    pen.poly([(9, 2), (9, 24), (14, 19), (18, 28), (22, 26), (18, 17), (25, 17)], fill=WHITE, outline=BLACK)


def pan_icon(pen):
    for pts in ([(16, 15), (16, 2)], [(16, 15), (16, 28)], [(16, 15), (3, 15)], [(16, 15), (29, 15)]):
        arrow(pen, pts, BLACK, 2, 5)


def zoom_icon(pen):
    magnifier(pen, 13, 12, 9)
    pen.line([(9, 12), (17, 12)], BLACK, 2)
    pen.line([(13, 8), (13, 16)], BLACK, 2)


def center_boat_icon(pen):
    pen.ellipse((3, 2, 29, 28), outline=GREEN, width=2)
    boat(pen, 16, 15, 8)


def no_autoscroll_icon(pen):
    crosshair(pen)


def follow_boat_icon(pen):
    crosshair(pen)
    boat(pen, 16, 15, 6)


def follow_predictor_icon(pen):
    crosshair(pen)
    pen.line([(11, 10), (21, 20)], BLUE, 3)
    pen.line([(21, 10), (11, 20)], BLUE, 3)


def other_charts_icon(pen):
    for i, fill in enumerate(((200, 220, 255, 255), (220, 240, 200, 255), PAPER)):
        page(pen, (3 + i * 5, 2 + i * 4, 19 + i * 5, 18 + i * 4), fill)


def chart_up_icon(pen):
    page(pen, (3, 8, 19, 28), (200, 220, 255, 255))
    arrow(pen, [(24, 26), (24, 3)], GREEN, 3, 6)


def chart_down_icon(pen):
    page(pen, (3, 2, 19, 22), (200, 220, 255, 255))
    arrow(pen, [(24, 4), (24, 27)], RED, 3, 6)


ICONS = {
    57607: print_icon, 57609: preview_icon, 57669: context_help_icon,
    32944: instant_waypoint_icon, 32783: route_icon, 32784: mark_icon, 32856: annotation_icon,
    32850: boundary_icon, 32945: boundary_circle_icon, 32883: rb_point_icon, 32892: rb_boat_icon,
    32962: event_mark_icon, 32873: mob_icon,
    32793: pointer_icon, 32796: pan_icon, 32794: zoom_icon, 32798: center_boat_icon,
    32808: no_autoscroll_icon, 32809: follow_boat_icon, 32810: follow_predictor_icon,
    32957: other_charts_icon, 32919: chart_up_icon, 32920: chart_down_icon,
}


def read_toolbars():
    tables = []
    with open(os.path.join(RES, "toolbars.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            assert line[0] == "toolbar" and line[2] == "large" and line[4] == "buttons", line
            tables.append((int(line[1]), int(line[3]), [int(b) for b in line[5:] if int(b) != 0]))
    return tables


def draw_strip(buttons, width, height, path):
    strip = Image.new("RGBA", (width * len(buttons), height), (0, 0, 0, 0))
    for i, button in enumerate(buttons):
        tile = Image.new("RGBA", (width, height), (0, 0, 0, 0))
        ICONS[button](Pen(tile, width / 32.0))
        strip.paste(tile, (i * width, 0))
    strip.save(path)


# Cursors: a crosshair at the hotspot with the tool's sign beside it, or a pan arrow.
def cursor_base(pen):
    for colour, width in ((WHITE, 3), (BLACK, 1)):
        pen.line([(15, 4), (15, 13)], colour, width)
        pen.line([(15, 17), (15, 26)], colour, width)
        pen.line([(4, 15), (13, 15)], colour, width)
        pen.line([(17, 15), (26, 15)], colour, width)


def tool_cursor(sign):
    def draw(pen):
        cursor_base(pen)
        sign(pen)
    return draw


def sign_mark(pen):
    mark(pen, 25, 25, 4)


def sign_route(pen):
    pen.line([(19, 30), (24, 21), (30, 27)], RED, 2)


def sign_annotation(pen):
    pen.rect((19, 20, 30, 29), fill=YELLOW, outline=BLACK)


def sign_boundary(pen):
    pen.dashed([(19, 20), (30, 20), (30, 30), (19, 30), (19, 20)], MAGENTA, 1, 2)


def sign_rb_point(pen):
    pen.line([(19, 30), (30, 20)], BLUE, 2)


def sign_rb_boat(pen):
    boat(pen, 24, 25, 5)


def sign_circle(pen):
    pen.ellipse((19, 19, 30, 30), outline=MAGENTA, width=2)


def sign_join(pen):
    pen.ellipse((18, 21, 25, 28), outline=GREY, width=2)
    pen.ellipse((23, 21, 30, 28), outline=GREY, width=2)


def pan_cursor(dx, dy):
    def draw(pen):
        cx, cy = 15.5 + dx * 14.5, 15.5 + dy * 14.5
        start = (15.5 - dx * 8, 15.5 - dy * 8)
        for colour, width in ((WHITE, 5), (BLACK, 2)):
            arrow(pen, [start, (cx, cy)], colour, width, 8)
    return draw


CURSORS = {
    138: tool_cursor(sign_mark), 141: tool_cursor(sign_route), 151: tool_cursor(sign_annotation),
    188: tool_cursor(sign_boundary), 198: tool_cursor(sign_rb_point), 202: tool_cursor(sign_rb_boat),
    279: tool_cursor(sign_circle), 281: tool_cursor(sign_join),
    243: pan_cursor(0, -1), 244: pan_cursor(1, -1), 250: pan_cursor(1, 0), 248: pan_cursor(1, 1),
    249: pan_cursor(0, 1), 247: pan_cursor(-1, 1), 246: pan_cursor(-1, 0), 245: pan_cursor(-1, -1),
}


# The program's icon: a ship's wheel.
def wheel(pen, cx=16, cy=15, r=9, colour=NAVY):
    for i in range(8):
        a = math.pi * i / 4
        inner, outer = (cx + 2 * math.cos(a), cy + 2 * math.sin(a)), (cx + (r + 5) * math.cos(a),
                                                                      cy + (r + 5) * math.sin(a))
        pen.line([inner, outer], colour, 2)
    pen.ellipse((cx - r, cy - r, cx + r, cy + r), outline=colour, width=2.5)
    pen.ellipse((cx - 3, cy - 3, cx + 3, cy + 3), fill=YELLOW, outline=colour, width=1.5)


def draw_icon(path):
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    pen = Pen(image, 1.0)
    pen.ellipse((1, 0, 30, 29), fill=(215, 235, 250, 255), outline=None)
    wheel(pen, 15.5, 14.5)
    image.save(path)


def splash_font(size):
    for name in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"):
        if os.path.exists(name):
            return ImageFont.truetype(name, size)
    return ImageFont.load_default()


def draw_splash(path):
    w, h = 500, 375
    image = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(image)
    horizon = 150
    for y in range(horizon):  # evening sky, light at the horizon
        t = y / horizon
        d.line([(0, y), (w, y)], fill=(int(20 + 130 * t), int(40 + 110 * t), int(90 + 100 * t)))
    for y in range(horizon, h):  # deep sea
        t = (y - horizon) / (h - horizon)
        d.line([(0, y), (w, y)], fill=(int(10 + 10 * t), int(45 - 20 * t), int(95 - 35 * t)))
    for i in range(14):  # swell
        y = horizon + 12 + i * 16
        pts = [(x, y + 3 * math.sin((x + i * 37) / 23.0)) for x in range(0, w + 10, 10)]
        d.line(pts, fill=(60, 100, 150), width=1)
    for x in range(25, w, 75):  # a chart's graticule
        d.line([(x, 0), (x, h)], fill=(120, 120, 105), width=1)
    for y in range(30, h, 75):
        d.line([(0, y), (w, y)], fill=(120, 120, 105), width=1)
    # A sloop on the horizon at the left.
    bx, by = 72, horizon + 32
    d.polygon([(bx - 45, by), (bx + 50, by), (bx + 35, by + 16), (bx - 32, by + 16)], fill=(235, 235, 225))
    d.line([(bx, by), (bx, by - 95)], fill=(60, 50, 40), width=3)
    d.polygon([(bx + 3, by - 92), (bx + 3, by - 6), (bx + 52, by - 6)], fill=(245, 240, 220))
    d.polygon([(bx - 3, by - 82), (bx - 3, by - 8), (bx - 38, by - 8)], fill=(225, 220, 200))
    # A compass rose at the right.
    cx, cy, r = 400, 265, 70
    d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=(200, 190, 150), width=2)
    d.ellipse((cx - r + 12, cy - r + 12, cx + r - 12, cy + r - 12), outline=(200, 190, 150), width=1)
    for i in range(8):
        a = math.pi * i / 4 - math.pi / 2
        length = r - 4 if i % 2 == 0 else r * 0.6
        tip = (cx + length * math.cos(a), cy + length * math.sin(a))
        left = (cx + 9 * math.cos(a - math.pi / 2), cy + 9 * math.sin(a - math.pi / 2))
        right = (cx + 9 * math.cos(a + math.pi / 2), cy + 9 * math.sin(a + math.pi / 2))
        d.polygon([left, tip, (cx, cy)], fill=(230, 220, 180))
        d.polygon([right, tip, (cx, cy)], fill=(170, 40, 30) if i == 0 else (150, 140, 110))
    # The name.
    font = splash_font(54)
    text = "HELMORA"
    box = d.textbbox((0, 0), text, font=font)
    tx = (w - (box[2] - box[0])) // 2
    d.text((tx + 3, 33), text, font=font, fill=(10, 20, 40))
    d.text((tx, 30), text, font=font, fill=(250, 235, 180))
    small = splash_font(15)
    sub = "Navigation on raster charts"
    box = d.textbbox((0, 0), sub, font=small)
    d.text(((w - (box[2] - box[0])) // 2, 96), sub, font=small, fill=(235, 230, 210))

    picture = image.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = picture.getpalette()[:768]
    palette += [0] * (768 - len(palette))
    for i in range(256):
        if palette[3 * i:3 * i + 3] == [0, 255, 255]:
            palette[3 * i + 1] = 254  # the About text's colour stays the text's own
    picture.putpalette(palette)
    picture.save(path, bits=8)


def main():
    for small, large, buttons in read_toolbars():
        draw_strip(buttons, 16, 15, os.path.join(RES, "toolbars", "%d.png" % small))
        draw_strip(buttons, 32, 30, os.path.join(RES, "toolbars", "%d.png" % large))
    with open(os.path.join(RES, "cursors.txt"), encoding="utf-8") as f:
        ids = [int(m.group(1)) for m in re.finditer(r"^cursor (\d+)", f.read(), re.M)]
    for cid in ids:
        image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
        CURSORS[cid](Pen(image, 1.0))
        image.save(os.path.join(RES, "cursors", "%d.png" % cid))
    os.makedirs(os.path.join(RES, "icons"), exist_ok=True)
    draw_icon(os.path.join(RES, "icons", "100.png"))
    os.makedirs(os.path.join(RES, "bitmaps"), exist_ok=True)
    draw_splash(os.path.join(RES, "bitmaps", "253.png"))
    draw_arrow_buttons()


def draw_arrow_buttons():
    """The up and down arrows of Ports: Prioritize, 20x20, each in four states: U up, D
    pressed (sunken, the arrow one pixel down and right), F focused (a dotted ring) and X
    disabled (grey)."""
    size = 20
    for name, up in (("IDB_UPARROW", True), ("IDB_DOWNARROW", False)):
        for state in "UDFX":
            image = Image.new("RGBA", (size, size), (212, 208, 200, 255))
            draw = ImageDraw.Draw(image)
            light, dark = (WHITE, GREY) if state != "D" else (GREY, WHITE)
            draw.line([(0, size - 1), (0, 0), (size - 1, 0)], fill=light)
            draw.line([(size - 1, 0), (size - 1, size - 1), (0, size - 1)], fill=dark)
            shift = 1 if state == "D" else 0
            colour = GREY if state == "X" else NAVY
            if up:
                pts = [(10 + shift, 5 + shift), (15 + shift, 12 + shift), (5 + shift, 12 + shift)]
            else:
                pts = [(5 + shift, 7 + shift), (15 + shift, 7 + shift), (10 + shift, 14 + shift)]
            draw.polygon(pts, fill=colour, outline=colour)
            if state == "F":
                for i in range(3, size - 3, 2):
                    for xy in ((i, 3), (i, size - 4), (3, i), (size - 4, i)):
                        draw.point(xy, fill=BLACK)
            image.save(os.path.join(RES, "bitmaps", "%s%s.png" % (name, state)))


if __name__ == "__main__":
    main()
