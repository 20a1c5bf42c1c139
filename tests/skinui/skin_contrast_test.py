#!/usr/bin/env python3
"""The contrast of every text of the installer's and the uninstaller's skins
against what it is drawn on, as a table: at least 4.5:1 for normal text, 3:1
for large text (24 px, or 18.7 px bold), as WCAG AA asks. The backgrounds are
the colours the skins' pictures are drawn with (tools/skinart and the skins'
drawing scripts); a gradient counts with its worse end. Disabled texts are
left out, as WCAG leaves them out.

    skin_contrast_test.py SOURCE_DIR
"""
import os
import re
import sys
import xml.etree.ElementTree as ET


def skinart_colours(name):
    """A pair of colours tools/skinart/skinart.py sets ("BRAND", "ACCENT")."""
    with open(os.path.join(sys.argv[1], "tools", "skinart", "skinart.py"), encoding="utf-8") as f:
        found = re.search(r'^%s_TOP, %s_BOTTOM = "(#[0-9A-Fa-f]{6})", "(#[0-9A-Fa-f]{6})"' % (name, name), f.read(), re.M)
    return [found.group(1).upper(), found.group(2).upper()]


WHITE_PANEL = ["#FFFFFF", "#EEF4FC"]  # the window's background, top to bottom
CAPTION = skinart_colours("BRAND")
ACCENT = skinart_colours("ACCENT")
CANCEL = ["#FFFFFF", "#F3F6FA"]

# What each text lies on, by control name; every other text lies on the window's panel.
BACKGROUNDS = {
    "LabelProgramName": CAPTION,
    "BtnStartInstall": ACCENT,
    "BtnFailedRetry": ACCENT,
    "BtnQORInfoContinue": ACCENT,
    "BtnReadProtocolContinue": ACCENT,
    "BtnUIGoOn": ACCENT,
    "BtnQORInfoCancel": CANCEL,
    "BtnUICancelfour": CANCEL,
    "LabelProtocolTitle": ["#F1F5FB"],
    "EditUIPath": ["#FFFFFF"],
}
SKINS = ["setup/window/skin/Skin.xml", "setup/window/skin/Skin-en.xml", "uninstall/skin/Skin.xml",
         "uninstall/skin/Skin-en.xml"]
# Texts the window sets at run time (the skin gives none).
RUNTIME_TEXTS = {"LabelProgramName", "LableQORRun1", "LableQORHigher1", "FailedInfo", "TextProgameRunning"}
HINT_COLOUR = "#FF757575"  # the edit box's hint (skinui's CEditUI)


def luminance(hex_colour):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def blend(argb, background):
    """The colour an ARGB text colour shows on a background."""
    alpha = int(argb[1:3], 16) / 255.0
    parts = []
    for i in (3, 5, 7):
        fg, bg = int(argb[i:i + 2], 16), int(background[1 + (i - 3):3 + (i - 3)], 16)
        parts.append(round(fg * alpha + bg * (1 - alpha)))
    return "#%02X%02X%02X" % tuple(parts)


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def main():
    failures = 0
    print("%-30s %-26s %-10s %-9s %5s %6s %5s" % ("skin", "control", "text", "on", "px", "ratio", "needs"))
    for skin in SKINS:
        root = ET.parse(os.path.join(sys.argv[1], skin)).getroot()
        fonts = {f.get("id"): (int(f.get("size")), f.get("bold") == "true") for f in root.iter("Font")}
        for element in root.iter():
            colour = element.get("textcolor")
            name = element.get("name", "")
            if not colour or not (element.get("text") or name in RUNTIME_TEXTS or element.tag in ("Edit", "RichEdit")):
                continue
            size, bold = fonts.get(element.get("font", "0"), (12, False))
            large = size >= 24 or (bold and size >= 18.7)
            needed = 3.0 if large else 4.5
            checks = [(colour, name)]
            if element.tag == "Edit":
                checks.append((HINT_COLOUR, name + " (hint)"))
            if element.get("hottextcolor"):
                checks.append((element.get("hottextcolor"), name + " (hot)"))
            for text_colour, label in checks:
                worst = min(ratio(blend(text_colour, bg), bg) for bg in BACKGROUNDS.get(name, WHITE_PANEL))
                ok = worst >= needed
                failures += 0 if ok else 1
                print("%-30s %-26s %-10s %-9s %5d %6.2f %5.1f%s" % (skin, label, text_colour,
                      "/".join(BACKGROUNDS.get(name, WHITE_PANEL))[:9], size, worst, needed, "" if ok else "  TOO LOW"))
    print("%d texts below their contrast" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
