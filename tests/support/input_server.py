"""Real X input for test programs that run under Wine.

    input_server.py COMMAND [ARGS...]

Starts an Xvfb display of its own, runs COMMAND (normally wine-run.sh with a
test program) on it, and serves the program's requests for real input until it
ends; exits with the command's exit code. The program finds the request folder
in KESTRANO_INPUT_DIR and writes one request per file, "NNN.req", holding one
line; this server carries it out and answers with "NNN.ack" (first line "ok"
or "error: ..."). Requests, in screen pixels:
    click X Y            move the pointer there and click the left button
    drag X0 Y0 X1 Y1     press at the first point, move, release at the second
    type TEXT            type the text (UTF-8) with the keyboard
    key KEYS...          press keys by their X names, e.g. End shift+Home Delete
    shot NAME L T R B    save that part of the screen as NAME.png in
                         KESTRANO_SCREENSHOTS (the build tree's screenshots folder)
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_driver import Display  # noqa: E402


def serve(display, request_dir, shots_dir, request):
    words = request.split(" ")
    verb, args = words[0], words[1:]
    if verb == "click":
        display.click(int(args[0]), int(args[1]))
    elif verb == "drag":
        display.drag((int(args[0]), int(args[1])), (int(args[2]), int(args[3])))
    elif verb == "type":
        display.type_text(request[len("type "):])
    elif verb == "key":
        for key in args:
            display.xdotool("key", key)
    elif verb == "shot":
        left, top, right, bottom = (int(v) for v in args[1:5])
        display.screenshot(os.path.join(shots_dir, args[0] + ".png"), (left, top, right, bottom))
    else:
        raise ValueError("unknown request " + verb)


def main(command):
    shots_dir = os.environ.get("KESTRANO_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
    request_dir = tempfile.mkdtemp(prefix="input-requests-")
    with Display() as display:
        env = dict(display.env, KESTRANO_INPUT_DIR=request_dir, KESTRANO_SCREENSHOTS=shots_dir)
        program = subprocess.Popen(command, env=env)
        served = set()
        while True:
            ended = program.poll() is not None
            for name in sorted(os.listdir(request_dir)):
                if not name.endswith(".req") or name in served:
                    continue
                path = os.path.join(request_dir, name)
                with open(path, encoding="utf-8") as f:
                    request = f.read().strip()
                try:
                    serve(display, request_dir, shots_dir, request)
                    answer = "ok"
                except Exception as error:  # the program reads the failure and reports it
                    answer = "error: %s" % error
                served.add(name)
                ack = os.path.join(request_dir, name[:-4] + ".ack")
                with open(ack + ".tmp", "w", encoding="utf-8") as f:
                    f.write(answer + "\n")
                os.rename(ack + ".tmp", ack)
            if ended:
                break
            time.sleep(0.03)
    return program.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
