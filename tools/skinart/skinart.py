"""Drawing helpers for the skins' pictures, rendered with cairo at build time.

Every picture is drawn as vectors at its exact pixel size, so edges are
antialiased and crisp; the toolkit scales them for higher DPI.
"""
import math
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
