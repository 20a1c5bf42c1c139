"""Draws the installer window's pictures and packs them with the two skin
files into the skin zip that the setup program carries as "SkinZip" 133.

    draw_setup_skin.py SKIN_DIR OUT_ZIP
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "skinart"))
import skinart as art  # noqa: E402
from skinart import Picture, rgba  # noqa: E402


def pictures():
    p = {}
    p["bg_install.png"] = art.window_background(480, 360)
    p["bg_install_big.png"] = art.window_background(480, 418)
    drag = Picture(480, 40)
    drag.cr.rectangle(0, 0, 480, 1)
    drag.fill(rgba("#FFFFFF", 0.25))
    p["title-drag.png"] = drag
    p["close_btn.png"] = Picture(24, 24).cross(rgba("#FFFFFF"), 9, 1.6)

    # The client's mark; the product's name below it is a text of the skin,
    # so that it stays, in the system's colours, in high contrast.
    logo = Picture(72, 72)
    art.app_mark(logo, 0, 0, 72)
    p["logo.png"] = logo
    left = Picture(150, 190)
    art.dots(left, [(18, 40, 26, "#4AA3FF", 0.10), (58, 96, 14, "#2F7BF5", 0.10), (24, 150, 34, "#7FC1FF", 0.10),
                    (96, 150, 7, "#2F7BF5", 0.14), (82, 30, 5, "#4AA3FF", 0.18)])
    p["leftimage.png"] = left

    p["btn_sure_big.png"] = Picture(300, 50).button(art.ACCENT_TOP, art.ACCENT_BOTTOM, 25)
    p["btn_sure.png"] = Picture(100, 32).button(art.ACCENT_TOP, art.ACCENT_BOTTOM, 16)
    p["btn_cancel.png"] = Picture(100, 32).button("#FFFFFF", "#F3F6FA", 16, border=art.LINE)
    p["unchecked.png"] = Picture(16, 16).checkbox(False, art.ACCENT_BOTTOM, "#9AA8B8")
    p["check.png"] = Picture(16, 16).checkbox(True, art.ACCENT_BOTTOM, "#9AA8B8")

    p["bg_more.png"] = art.panel(300, 40, 6, fill="#F4F7FB", border="#E1E8F0")
    p["bg_input.png"] = art.panel(240, 30, 4)
    p["public_icon_more.png"] = art.folder_icon(24, "#F2B33D")

    bar = Picture(302, 10)
    bar.rounded_rect(0, 0, 302, 10, 2)
    bar.fill(bar.horizontal_gradient(0, 302, [(0, rgba("#36C2FF")), (1, rgba(art.ACCENT_BOTTOM))]))
    p["progress bar_normal.png"] = bar

    p["image_installcom.png"] = art.status_badge(100, "#34C77B", "#1FA463", "tick")
    p["img_failedcom.png"] = art.status_badge(100, "#FF8A5B", "#F0533A", "cross")

    p["proto_bg.png"] = art.panel(392, 248, 8)
    title = Picture(392, 36)
    title.rounded_rect(1, 1, 390, 44, 7)
    title.fill(rgba("#F1F5FB"))
    title.cr.rectangle(1, 35, 390, 1)
    title.fill(rgba("#E1E8F0"))
    p["bg_proto_title.png"] = title
    p["scor_normal.png"] = Picture(10, 40).pill(["#C3CCD8", "#C3CCD8"])
    p["scor_hot.png"] = Picture(10, 40).pill(["#8E9BAD", "#8E9BAD"])
    return {name: picture.png_bytes() for name, picture in p.items()}


if __name__ == "__main__":
    art.write_skin_zip(sys.argv[1], sys.argv[2], pictures())
