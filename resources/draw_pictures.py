#!/usr/bin/python3
"""Draws the installer's pictures and writes them next to this script.

    mark.gif     63 x 62 emblem for the welcome screen
    Quorrel.jpg  600 x 450 backdrop for the splash window

Run it with Debian's interpreter whenever a picture needs to change, then
commit the images it writes (the build only copies them):

    /usr/bin/python3 resources/draw_pictures.py

Needs the Debian packages python3-pil, fonts-ipafont-gothic,
fonts-dejavu-core and fonts-dejavu-extra.
"""

from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = Path(__file__).resolve().parent

GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
SANS_LIGHT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"

INK = (24, 36, 66)          # dark navy used for the emblem
GOLD = (201, 168, 104)      # accent on the splash


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def font(path, size):
    return ImageFont.truetype(path, size)


def draw_tracked(draw, xy, text, face, fill, tracking):
    x, y = xy
    for ch in text:
        draw.text((x, y), ch, font=face, fill=fill)
        x += draw.textlength(ch, font=face) + tracking


# --------------------------------------------------------------------------
# mark.gif: a round seal with a serif "T", dark on white.

def draw_mark():
    width, height = 63, 62
    scale = 8
    big = Image.new("RGB", (width * scale, height * scale), "white")
    d = ImageDraw.Draw(big)

    cx, cy = width * scale / 2, height * scale / 2
    r = 30.0 * scale

    def circle(radius, **kw):
        d.ellipse((cx - radius, cy - radius, cx + radius, cy + radius), **kw)

    # An outer ring, a white gap, a solid disc and a thin white ring inside
    # it, like a stamped seal.
    circle(r, outline=INK, width=round(1.7 * scale))
    circle(r - 3.0 * scale, fill=INK)
    circle(r - 5.6 * scale, outline="white", width=round(1.0 * scale))

    # The letter, centred on its ink rather than on its advance box.
    face = font(SERIF_BOLD, 32 * scale)
    left, top, right, bottom = d.textbbox((0, 0), "T", font=face)
    d.text((cx - (left + right) / 2, cy - (top + bottom) / 2),
           "T", font=face, fill="white")

    small = big.resize((width, height), Image.LANCZOS)
    small = small.quantize(colors=32, method=Image.MEDIANCUT, dither=Image.NONE)
    small.save(HERE / "mark.gif", optimize=True)


# --------------------------------------------------------------------------
# Quorrel.jpg: splash backdrop.

def gradient(size, top_left, bottom_right):
    w, h = size
    img = Image.new("RGB", size)
    px = img.load()
    for y in range(h):
        for x in range(w):
            t = (x / w) * 0.45 + (y / h) * 0.55
            px[x, y] = lerp(top_left, bottom_right, t)
    return img


def glow(size, centre, radius, colour, strength):
    """A soft round light to lay over the gradient."""
    w, h = size
    mask = Image.new("L", size, 0)
    md = ImageDraw.Draw(mask)
    cx, cy = centre
    md.ellipse((cx - radius, cy - radius, cx + radius, cy + radius),
               fill=round(255 * strength))
    mask = mask.filter(ImageFilter.GaussianBlur(radius * 0.45))
    return Image.new("RGB", size, colour), mask


def outline_mask(size, xy, text, face, stroke):
    """Mask of the outline of text: the stroked shape minus the glyph."""
    full = Image.new("L", size, 0)
    ImageDraw.Draw(full).text(xy, text, font=face, fill=255,
                              stroke_width=stroke, stroke_fill=255)
    inner = Image.new("L", size, 0)
    ImageDraw.Draw(inner).text(xy, text, font=face, fill=255)
    inner = inner.filter(ImageFilter.MinFilter(2 * stroke + 1))
    return ImageChops.subtract(full, inner)


def draw_splash():
    width, height = 600, 450
    s = 2  # draw at twice the size and scale down for smooth edges
    size = (width * s, height * s)

    img = gradient(size, (17, 24, 48), (38, 58, 98))
    light, mask = glow(size, (460 * s, 130 * s), 260 * s, (78, 110, 168), 0.55)
    img.paste(light, (0, 0), mask)

    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)

    # Design grid on the right: an em square with its guide lines and a
    # large outlined kanji "ei" sitting in it, as on a type drawing board;
    # its strokes show every basic brush movement, which is why type
    # designers like it as a sample.
    em_left, em_top, em = 340 * s, 28 * s, 214 * s
    guide = (170, 190, 230, 46)
    d.rectangle((em_left, em_top, em_left + em, em_top + em),
                outline=(170, 190, 230, 70), width=s)
    for frac in (0.12, 0.5, 0.88):
        y = em_top + em * frac
        d.line((em_left - 24 * s, y, em_left + em + 14 * s, y), fill=guide,
               width=s)
    for frac in (0.12, 0.5, 0.88):
        x = em_left + em * frac
        d.line((x, em_top - 14 * s, x, em_top + em + 14 * s), fill=guide,
               width=s)
    d.ellipse((em_left + em * 0.5 - 3 * s, em_top + em * 0.5 - 3 * s,
               em_left + em * 0.5 + 3 * s, em_top + em * 0.5 + 3 * s),
              outline=(170, 190, 230, 90), width=s)
    for cx, cy in ((em_left, em_top), (em_left + em, em_top),
                   (em_left, em_top + em), (em_left + em, em_top + em)):
        d.rectangle((cx - 3 * s, cy - 3 * s, cx + 3 * s, cy + 3 * s),
                    fill=(201, 168, 104, 150))

    motif = font(GOTHIC, round(em * 0.92))
    left, top, right, bottom = d.textbbox((0, 0), "永", font=motif)
    gx = em_left + em / 2 - (left + right) / 2
    gy = em_top + em / 2 - (top + bottom) / 2
    edge = outline_mask(size, (gx, gy), "永", motif, 2 * s)
    fill = Image.new("L", size, 0)
    ImageDraw.Draw(fill).text((gx, gy), "永", font=motif, fill=14)
    glyph_alpha = ImageChops.lighter(fill, edge.point(lambda v: v * 78 // 255))
    glyph = Image.new("RGBA", size, (205, 220, 250, 0))
    glyph.putalpha(glyph_alpha)
    layer = Image.alpha_composite(layer, glyph)
    d = ImageDraw.Draw(layer)

    # A faint dot field in the lower left keeps the dark corner from
    # looking empty.
    for row in range(7):
        for col in range(12):
            x = (36 + col * 14) * s
            y = (392 + row * 9) * s
            fade = max(0.0, 1.0 - (col / 12) - (row / 9))
            if fade <= 0:
                continue
            r = 1.1 * s
            d.ellipse((x - r, y - r, x + r, y + r),
                      fill=(160, 185, 230, round(80 * fade)))

    img = Image.alpha_composite(img.convert("RGBA"), layer)
    d = ImageDraw.Draw(img)

    # Type block on the left.
    margin = 44 * s
    jp = font(GOTHIC, 30 * s)
    d.text((margin, 196 * s), "ソラニカ", font=jp, fill=(236, 240, 250))

    title = font(SANS_LIGHT, 66 * s)
    title_y = 236 * s
    # A soft shadow lifts the title off the glyph grid behind it.
    shadow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    draw_tracked(ImageDraw.Draw(shadow), (margin + 2 * s, title_y + 3 * s),
                 "HOLMVERA", title, (5, 10, 25, 150), 9 * s)
    shadow = shadow.filter(ImageFilter.GaussianBlur(4 * s))
    img = Image.alpha_composite(img, shadow)
    d = ImageDraw.Draw(img)
    draw_tracked(d, (margin, title_y), "HOLMVERA", title, (255, 255, 255),
                 9 * s)

    rule_y = 328 * s
    d.rectangle((margin + 2 * s, rule_y, margin + 58 * s, rule_y + 2 * s),
                fill=GOLD)
    sub = font(SANS, 17 * s)
    draw_tracked(d, (margin + 2 * s, 340 * s), "OpenType Font", sub,
                 (186, 202, 232), 3 * s)

    out = img.convert("RGB").resize((width, height), Image.LANCZOS)
    out.save(HERE / "Quorrel.jpg", quality=90, optimize=True,
             subsampling=0)


if __name__ == "__main__":
    draw_mark()
    draw_splash()
