"""Draws the uninstaller window's pictures and packs them with the two skin
files into the skin zip that the uninstaller carries as "KVSkinZip" 129.

    draw_uninstall_skin.py SKIN_DIR OUT_ZIP
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "skinart"))
import skinart as art  # noqa: E402
from skinart import Picture, rgba  # noqa: E402


def farewell_mascot():
    """The confirm page's picture (206 by 216): the client's mark on a soft
    disc, looking up at a speech bubble that holds an ellipsis."""
    p = Picture(206, 216)
    art.dots(p, [(103, 124, 88, "#4AA3FF", 0.10), (103, 124, 66, "#4AA3FF", 0.10),
                 (30, 52, 6, "#2F7BF5", 0.16), (186, 176, 9, "#7FC1FF", 0.22), (22, 188, 4, "#2F7BF5", 0.20)])
    art.app_mark(p, 55, 78, 96)
    art.soft_shadow(p, 103, 194, 44, 0.18, "#1F63E0", 0.12)
    art.speech_bubble(p, 128, 18, 66, 44, "#FFFFFF", "#C9D3DF", tail=(152, 166, 138, 76))
    for i in range(3):
        p.cr.arc(146 + i * 15, 40, 3.2, 0, 2 * math.pi)
        p.fill(rgba(art.ACCENT_BOTTOM))
    return p


def flying_mark():
    """The farewell panel's picture (180 by 152): the client's mark flying
    off to the upper right, leaving a dashed trail behind."""
    p = Picture(180, 152)
    art.dots(p, [(120, 70, 56, "#4AA3FF", 0.10), (32, 126, 10, "#7FC1FF", 0.25), (164, 20, 5, "#2F7BF5", 0.20)])
    cr = p.cr
    cr.set_dash([6, 6])
    cr.set_line_cap(1)  # round
    cr.move_to(14, 140)
    cr.curve_to(40, 120, 60, 118, 84, 96)
    p.stroke(rgba("#2F7BF5", 0.45), 2.5)
    cr.set_dash([])
    cr.save()
    cr.translate(120, 64)
    cr.rotate(-0.22)
    art.app_mark(p, -38, -38, 76)
    cr.restore()
    # Little motion strokes behind the mark.
    for dx, dy, length in ((-70, 42, 18), (-62, 58, 12)):
        cr.move_to(120 + dx, 64 + dy)
        cr.line_to(120 + dx + length, 64 + dy - length * 0.55)
        p.stroke(rgba("#4AA3FF", 0.6), 2)
    return p


def last_page_picture(colour_top, colour_bottom, mark):
    """The last page's picture (120 by 140): a badge over a soft shadow."""
    p = Picture(120, 140)
    art.soft_shadow(p, 60, 128, 40, 0.16, colour_bottom, 0.16)
    badge = art.status_badge(116, colour_top, colour_bottom, mark)
    p.cr.set_source_surface(badge.surface, 2, 2)
    p.cr.paint()
    return p


def pictures():
    p = {}
    background = art.window_background(480, 360)
    art.dots(background, [(20, 330, 40, "#4AA3FF", 0.06), (470, 70, 26, "#7FC1FF", 0.08)])
    p["bg_uninstall.png"] = background
    p["close_btn.png"] = Picture(24, 24).cross(rgba("#FFFFFF"), 9, 1.6)
    p["btn_sure.png"] = Picture(100, 32).button(art.ACCENT_TOP, art.ACCENT_BOTTOM, 16)
    p["btn_cancel.png"] = Picture(100, 32).button("#FFFFFF", "#F3F6FA", 16, border=art.LINE)
    p["img_failedcom.png"] = art.status_badge(100, "#FF8A5B", "#F0533A", "cross")
    # The green tick when the client is gone; the amber exclamation mark when
    # some of its files stayed.
    p["img_uninstall_succ.png"] = last_page_picture("#34C77B", "#1FA463", "tick")
    p["img_uninstall_incomplete.png"] = last_page_picture("#FFB547", "#F08A1C", "exclaim")
    p["progress bar_normal.png"] = art.gradient_bar(302, 10, ["#36C2FF", art.ACCENT_BOTTOM])
    p["uninstall_ing.png"] = flying_mark()
    p["uninstall_pero.png"] = farewell_mascot()
    return {name: picture.png_bytes() for name, picture in p.items()}


if __name__ == "__main__":
    art.write_skin_zip(sys.argv[1], sys.argv[2], pictures())
