"""Drawing helpers for the skins' pictures, rendered with cairo at build time.

Every picture is drawn as vectors at its exact pixel size, so edges are
antialiased and crisp; the toolkit scales them for higher DPI.
"""
import math
import os
import zipfile

import cairo


def rgba(hex_colour, alpha=1.0):
    """'#RRGGBB' to a cairo colour tuple."""
    h = hex_colour.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, alpha)


class Picture:
    """A transparent ARGB surface of a given size, saved as PNG."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
        self.cr = cairo.Context(self.surface)
        self.cr.set_antialias(cairo.ANTIALIAS_BEST)

    def png_bytes(self):
        import io
        out = io.BytesIO()
        self.surface.write_to_png(out)
        return out.getvalue()

    # Shapes
    def rounded_rect(self, x, y, w, h, r):
        cr = self.cr
        r = min(r, w / 2.0, h / 2.0)
        cr.new_sub_path()
        cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
        cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
        cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
        cr.close_path()

    def fill(self, source):
        self.cr.set_source(source) if isinstance(source, cairo.Pattern) else self.cr.set_source_rgba(*source)
        self.cr.fill()

    def stroke(self, colour, width):
        self.cr.set_source_rgba(*colour)
        self.cr.set_line_width(width)
        self.cr.stroke()

    def vertical_gradient(self, y0, y1, stops):
        g = cairo.LinearGradient(0, y0, 0, y1)
        for offset, colour in stops:
            g.add_color_stop_rgba(offset, *colour)
        return g

    def horizontal_gradient(self, x0, x1, stops):
        g = cairo.LinearGradient(x0, 0, x1, 0)
        for offset, colour in stops:
            g.add_color_stop_rgba(offset, *colour)
        return g

    # Ready-made pictures
    def button(self, top, bottom, radius, border=None):
        """A rounded button filling the picture, with a soft vertical gradient."""
        inset = 0.5
        self.rounded_rect(inset, inset, self.width - 2 * inset, self.height - 2 * inset, radius)
        self.fill(self.vertical_gradient(0, self.height, [(0, rgba(top)), (1, rgba(bottom))]))
        if border:
            self.rounded_rect(inset, inset, self.width - 2 * inset, self.height - 2 * inset, radius)
            self.stroke(rgba(border), 1)
        return self

    def cross(self, colour, size, line_width, circle=None):
        """A close cross centred in the picture, optionally on a circle."""
        cx, cy = self.width / 2.0, self.height / 2.0
        if circle:
            self.cr.arc(cx, cy, min(cx, cy) - 0.5, 0, 2 * math.pi)
            self.fill(circle)
        half = size / 2.0
        self.cr.set_line_cap(cairo.LINE_CAP_ROUND)
        self.cr.move_to(cx - half, cy - half)
        self.cr.line_to(cx + half, cy + half)
        self.cr.move_to(cx + half, cy - half)
        self.cr.line_to(cx - half, cy + half)
        self.stroke(colour, line_width)
        return self

    def checkbox(self, checked, accent, border):
        """A 16-pixel-style check box: an outlined square, or filled with a tick."""
        w, h = self.width, self.height
        self.rounded_rect(1, 1, w - 2, h - 2, 3)
        if checked:
            self.fill(rgba(accent))
            cr = self.cr
            cr.set_line_cap(cairo.LINE_CAP_ROUND)
            cr.set_line_join(cairo.LINE_JOIN_ROUND)
            cr.move_to(w * 0.25, h * 0.52)
            cr.line_to(w * 0.43, h * 0.70)
            cr.line_to(w * 0.76, h * 0.32)
            self.stroke(rgba("#FFFFFF"), max(1.5, w / 9.0))
        else:
            self.fill(rgba("#FFFFFF"))
            self.rounded_rect(1.5, 1.5, w - 3, h - 3, 3)
            self.stroke(rgba(border), 1)
        return self

    def pill(self, colours):
        """A bar with fully rounded ends and a horizontal gradient."""
        self.rounded_rect(0, 0, self.width, self.height, self.height / 2.0)
        self.fill(self.horizontal_gradient(0, self.width, [(i / max(1, len(colours) - 1), rgba(c))
                                                           for i, c in enumerate(colours)]))
        return self


def write_zip(path, files):
    """Writes {name: bytes} into a deflated zip."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(files):
            z.writestr(name, files[name])


def write_skin_zip(skin_dir, out_zip, pictures):
    """A window's skin zip: its pictures ({name: bytes}) with the Chinese and
    English skin files of skin_dir."""
    files = dict(pictures)
    for skin in ("Skin.xml", "Skin-en.xml"):
        with open(os.path.join(skin_dir, skin), "rb") as f:
            files[skin] = f.read()
    os.makedirs(os.path.dirname(os.path.abspath(out_zip)), exist_ok=True)
    write_zip(out_zip, files)


# The look shared by the installer and the uninstaller.
BRAND_TOP, BRAND_BOTTOM = "#2563D9", "#2A6FE6"
ACCENT_TOP, ACCENT_BOTTOM = "#2A6FE6", "#2368E6"
INK, MUTED, LINE = "#1F2D3D", "#6B7A8C", "#C9D3DF"


def window_background(width, height, band=40):
    """White window with the brand band along the top (the caption)."""
    p = Picture(width, height)
    p.cr.rectangle(0, 0, width, height)
    p.fill(p.vertical_gradient(0, height, [(0, rgba("#FFFFFF")), (0.7, rgba("#FFFFFF")), (1, rgba("#EEF4FC"))]))
    p.cr.rectangle(0, 0, width, band)
    p.fill(p.horizontal_gradient(0, width, [(0, rgba(BRAND_TOP)), (1, rgba(BRAND_BOTTOM))]))
    # A faint edge so the borderless window stands off a white desktop.
    p.cr.rectangle(0.5, 0.5, width - 1, height - 1)
    p.stroke(rgba("#9DB3CC"), 1)
    return p


def status_badge(size, colour_top, colour_bottom, mark):
    """A round badge with a white tick ("tick"), cross ("cross") or
    exclamation mark ("exclaim")."""
    p = Picture(size, size)
    c = size / 2.0
    p.cr.arc(c, c, c - 2, 0, 2 * math.pi)
    p.fill(rgba(colour_top, 0.14))
    p.cr.arc(c, c, c * 0.72, 0, 2 * math.pi)
    p.fill(p.vertical_gradient(0, size, [(0, rgba(colour_top)), (1, rgba(colour_bottom))]))
    cr = p.cr
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    if mark == "tick":
        cr.move_to(c - size * 0.17, c + size * 0.01)
        cr.line_to(c - size * 0.04, c + size * 0.14)
        cr.line_to(c + size * 0.19, c - size * 0.12)
    elif mark == "exclaim":
        cr.arc(c, c + size * 0.16, size * 0.05, 0, 2 * math.pi)
        p.fill(rgba("#FFFFFF"))
        cr.move_to(c, c - size * 0.19)
        cr.line_to(c, c + size * 0.05)
    else:
        k = size * 0.13
        cr.move_to(c - k, c - k)
        cr.line_to(c + k, c + k)
        cr.move_to(c + k, c - k)
        cr.line_to(c - k, c + k)
    p.stroke(rgba("#FFFFFF"), size * 0.075)
    return p


def app_mark(p, x, y, size):
    """The client's mark: a rounded square with a kestrel's wing."""
    p.rounded_rect(x, y, size, size, size * 0.24)
    p.fill(p.vertical_gradient(y, y + size, [(0, rgba("#4AA3FF")), (1, rgba("#1F63E0"))]))
    cr = p.cr
    s = size / 72.0
    cr.move_to(x + 16 * s, y + 50 * s)
    cr.curve_to(x + 22 * s, y + 26 * s, x + 40 * s, y + 14 * s, x + 58 * s, y + 18 * s)
    cr.curve_to(x + 46 * s, y + 24 * s, x + 40 * s, y + 34 * s, x + 38 * s, y + 44 * s)
    cr.curve_to(x + 32 * s, y + 40 * s, x + 24 * s, y + 42 * s, x + 16 * s, y + 50 * s)
    cr.close_path()
    p.fill(rgba("#FFFFFF"))
    cr.arc(x + 50 * s, y + 50 * s, 5 * s, 0, 2 * math.pi)
    p.fill(rgba("#FFFFFF", 0.85))


def wordmark(p, text, centre_x, baseline, size, colour):
    cr = p.cr
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(size)
    extents = cr.text_extents(text)
    cr.move_to(centre_x - extents.x_advance / 2.0, baseline)
    cr.set_source_rgba(*rgba(colour))
    cr.show_text(text)


def soft_shadow(p, centre_x, centre_y, radius, flatness, colour, alpha):
    """A flat ellipse under something standing on the ground."""
    p.cr.save()
    p.cr.translate(centre_x, centre_y)
    p.cr.scale(1, flatness)
    p.cr.arc(0, 0, radius, 0, 2 * math.pi)
    p.cr.restore()
    p.fill(rgba(colour, alpha))


def dots(p, spots):
    """Soft decorative circles: (x, y, radius, colour, alpha)."""
    for x, y, r, colour, alpha in spots:
        p.cr.arc(x, y, r, 0, 2 * math.pi)
        p.fill(rgba(colour, alpha))


def folder_icon(size, colour):
    p = Picture(size, size)
    s = size / 24.0
    p.rounded_rect(3 * s, 6 * s, 18 * s, 13 * s, 2 * s)
    p.fill(rgba(colour))
    p.rounded_rect(3 * s, 4.5 * s, 8 * s, 4 * s, 1.5 * s)
    p.fill(rgba(colour))
    p.rounded_rect(3 * s, 8.5 * s, 18 * s, 10.5 * s, 2 * s)
    p.fill(rgba("#FFFFFF", 0.25))
    return p


def gradient_bar(width, height, colours, radius=2):
    """A progress bar's fill: a rounded bar with a left-to-right gradient."""
    p = Picture(width, height)
    p.rounded_rect(0, 0, width, height, radius)
    p.fill(p.horizontal_gradient(0, width, [(i / max(1, len(colours) - 1), rgba(c)) for i, c in enumerate(colours)]))
    return p


def speech_bubble(p, x, y, w, h, fill, border, tail):
    """A rounded speech bubble with a pointed tail; tail is (x0, x1, tip_x, tip_y)
    where the tail leaves the bubble's bottom edge between x0 and x1."""
    r = h / 2.0
    cr = p.cr
    x0, x1, tip_x, tip_y = tail
    bottom = y + h
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, math.pi / 2)
    cr.line_to(x1, bottom)
    cr.line_to(tip_x, tip_y)
    cr.line_to(x0, bottom)
    cr.arc(x + r, y + r, r, math.pi / 2, 3 * math.pi / 2)
    cr.close_path()
    path = cr.copy_path()
    p.fill(rgba(fill))
    cr.append_path(path)
    p.stroke(rgba(border), 1.2)


def panel(width, height, radius, fill="#FFFFFF", border=LINE):
    p = Picture(width, height)
    p.rounded_rect(0.5, 0.5, width - 1, height - 1, radius)
    p.fill(rgba(fill))
    p.rounded_rect(0.5, 0.5, width - 1, height - 1, radius)
    p.stroke(rgba(border), 1)
    return p
