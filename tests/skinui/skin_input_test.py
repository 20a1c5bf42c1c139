"""SkinDemo driven with real X input: a click on a button and on an option at
their computed positions, typing into the edit box, dragging the caption band;
the notifications must arrive with the right senders and the window must move.
Saves a screenshot of the window before and after.

    skin_input_test.py WINE_RUN SKIN_DEMO_EXE SHOT_DIR NAME LANG DPI
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from gui_driver import Display, LineFile, start_program, windows_path  # noqa: E402


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def main(wine_run, exe, shot_dir, name, lang, dpi):
    work = tempfile.mkdtemp(prefix="skin-input-")
    out = LineFile(os.path.join(work, "events.txt"))
    with Display() as display:
        program = start_program(wine_run, exe, [windows_path(out.path)], display, fresh=name, lang=lang, dpi=dpi)
        try:
            out.wait_for(lambda l: l == "shown", 90, "the window")
            ready = [l for l in out.lines if l.startswith("ready ")][0]
            assert int(ready.split()[1]) == int(dpi), "window DPI %s, expected %s" % (ready, dpi)
            controls = {}
            for line in out.lines:
                if line.startswith("control "):
                    parts = line.split()
                    controls[parts[1]] = tuple(int(v) for v in parts[2:6])
            scale = int(dpi) / 96.0
            root = controls["Root"]
            assert abs((root[2] - root[0]) - 480 * scale) <= 1 and abs((root[3] - root[1]) - 360 * scale) <= 1, root

            display.screenshot(os.path.join(shot_dir, "skin_demo_%s_%s.png" % (lang[:2], dpi)), root)

            display.click(*centre(controls["BtnPrimary"]))
            out.wait_for(lambda l: l == "event click BtnPrimary", 10, "the button's click")

            # The check box image sits at the option's left; click on the text.
            opt = controls["OptAgree"]
            display.click(opt[0] + int(60 * scale), (opt[1] + opt[3]) // 2)
            out.wait_for(lambda l: l == "event selectchanged OptAgree selected", 10, "the option's selection")
            events = [l for l in out.lines if l.startswith("event ")]
            assert events == ["event click BtnPrimary", "event click OptAgree unselected",
                              "event selectchanged OptAgree selected"], events

            display.click(*centre(controls["EditPath"]))
            display.type_text("D:\\Kestrano")
            display.click(*centre(controls["BtnSecondary"]))
            line = out.wait_for(lambda l: l.startswith("edit "), 10, "the edit box's text")
            assert line == "edit D:\\Kestrano", line
            display.screenshot(os.path.join(shot_dir, "skin_demo_%s_%s_used.png" % (lang[:2], dpi)), root)

            # Dragging the caption band (over the title label) moves the window.
            title = controls["LabelTitle"]
            start = (title[0] + int(150 * scale), (title[1] + title[3]) // 2)
            display.drag(start, (start[0] + 60, start[1] + 40))
            moved = out.wait_for(lambda l: l.startswith("moved "), 10, "the window to move")
            left, top = (int(v) for v in moved.split()[1:3])
            assert abs(left - (root[0] + 60)) <= 2 and abs(top - (root[1] + 40)) <= 2, (moved, root)

            close = controls["BtnClose"]
            display.click(centre(close)[0] + left - root[0], centre(close)[1] + top - root[1])
            out.wait_for(lambda l: l == "event click BtnClose", 10, "the close button's click")
            output, _ = program.communicate(timeout=60)
            assert program.returncode == 0, "SkinDemo ended with %d: %s" % (program.returncode, output)
        except BaseException:
            program.kill()
            output, _ = program.communicate()
            sys.stderr.write(output.decode("utf-8", "replace"))
            raise
    print("real input reached SkinDemo (%s, %s DPI): %d lines" % (lang, dpi, len(out.lines)))


if __name__ == "__main__":
    main(*sys.argv[1:7])
