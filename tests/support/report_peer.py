#!/usr/bin/env python3
"""Stand-in for the usage-data server in tests: an HTTP server on the loopback
address that records every request and answers with a chosen status and text.

  report_peer.py --record FILE [--port N] [--port-file FILE] [--status N]
                 [--answer TEXT] [--key KEY] [--lifetime SECONDS]

Each request becomes one JSON line in the record file, written before the
answer goes out:
  request_line, method, target, path, query   the request line and its parts
  header_lines    the header lines exactly as received (without CR LF)
  body_hex        the body bytes (de-chunked when sent chunked), hexadecimal
  body_length     their count
  chunked         whether the body came with "Transfer-Encoding: chunked"
  signature_ok    with --key: whether "xsign:" equals SHA-1 of key + the
                  "xts:" text (null when either header is missing)
  key_seen        with --key: whether the key's text appears anywhere in the
                  request
  status          the status it was answered with

The query may change the answer of one request: peer-status=N, peer-answer=TEXT
(sent peer-answer-repeat=N times over, for long answers)
and peer-delay=SECONDS (wait before answering). A request to /shutdown stops
the peer; so does the end of --lifetime (default 600 s) and the end of the
process that started it. With --port 0 (the default) any free port is taken;
it is written to --port-file (replaced in one step) or printed.
"""

import argparse
import subprocess
import hashlib
import json
import os
import socketserver
import sys
import threading
import time
import urllib.parse

REASONS = {100: "Continue", 200: "OK", 201: "Created", 204: "No Content", 400: "Bad Request",
           403: "Forbidden", 404: "Not Found", 500: "Internal Server Error", 503: "Service Unavailable"}
MAX_HEAD_LINES = 200
MAX_BODY_BYTES = 64 * 1024 * 1024


class BadRequest(Exception):
    pass


def read_line(stream):
    line = stream.readline(65537)
    if not line.endswith(b"\n"):
        raise BadRequest("line too long or connection closed")
    return line.rstrip(b"\r\n")


def read_chunked_body(stream):
    body = bytearray()
    while True:
        size_line = read_line(stream).split(b";", 1)[0].strip()
        size = int(size_line, 16)
        if size == 0:
            while read_line(stream):  # trailer lines up to the empty one
                pass
            return bytes(body)
        if len(body) + size > MAX_BODY_BYTES:
            raise BadRequest("body too large")
        body += stream.read(size)
        read_line(stream)


def header_value(header_lines, name):
    """The text after the first colon of the first line named name, verbatim."""
    for line in header_lines:
        field, colon, value = line.partition(":")
        if colon and field.strip().lower() == name.lower():
            return value
    return None


class RequestHandler(socketserver.StreamRequestHandler):
    timeout = 30

    def handle(self):
        try:
            self.serve_one()
        except (BadRequest, ValueError, OSError) as error:
            print(f"report peer: bad request: {error}", file=sys.stderr, flush=True)

    def serve_one(self):
        peer = self.server.peer
        request_line = read_line(self.rfile).decode("latin-1")
        header_lines = []
        while True:
            line = read_line(self.rfile).decode("latin-1")
            if not line:
                break
            header_lines.append(line)
            if len(header_lines) > MAX_HEAD_LINES:
                raise BadRequest("too many header lines")

        parts = request_line.split(" ")
        method = parts[0] if parts else ""
        target = parts[1] if len(parts) > 1 else ""
        path, _, query = target.partition("?")
        params = urllib.parse.parse_qs(query, keep_blank_values=True)

        expect = header_value(header_lines, "Expect")
        if expect is not None and expect.strip().lower() == "100-continue":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.wfile.flush()

        encoding = header_value(header_lines, "Transfer-Encoding")
        chunked = encoding is not None and "chunked" in encoding.lower()
        if chunked:
            body = read_chunked_body(self.rfile)
        else:
            length_text = header_value(header_lines, "Content-Length")
            length = int(length_text.strip()) if length_text is not None else 0
            if length < 0 or length > MAX_BODY_BYTES:
                raise BadRequest("bad Content-Length")
            body = self.rfile.read(length)

        if path == "/shutdown":
            self.answer(200, b"stopping")
            peer.stop()
            return

        status = int(params.get("peer-status", [peer.status])[0])
        answer = params.get("peer-answer", [peer.answer])[0].encode("utf-8")
        answer *= int(params.get("peer-answer-repeat", ["1"])[0])
        record = {
            "request_line": request_line,
            "method": method,
            "target": target,
            "path": path,
            "query": query,
            "header_lines": header_lines,
            "body_hex": body.hex(),
            "body_length": len(body),
            "chunked": chunked,
            "status": status,
        }
        if peer.proto_dir and path == "/api/data-collect":
            record["decoded"] = peer.decode(body, "record.proto", "com.hallkit.data.Record")
        if peer.key is not None:
            record["signature_ok"] = peer.signature_matches(header_lines)
            raw = "\n".join([request_line] + header_lines).encode("latin-1") + body
            record["key_seen"] = peer.key.encode("ascii") in raw
        peer.write_record(record)

        delay = float(params.get("peer-delay", ["0"])[0])
        if delay > 0:
            time.sleep(min(delay, 10.0))
        self.answer(status, answer)

    def answer(self, status, text):
        head = (f"HTTP/1.1 {status} {REASONS.get(status, 'Status')}\r\n"
                "Content-Type: text/plain; charset=utf-8\r\n"
                f"Content-Length: {len(text)}\r\n"
                "Connection: close\r\n\r\n")
        self.wfile.write(head.encode("latin-1") + text)
        self.wfile.flush()


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


class Peer:
    def __init__(self, options):
        self.status = options.status
        self.answer = options.answer
        self.key = options.key
        self.proto_dir = options.proto_dir
        self.record_path = options.record
        self.record_lock = threading.Lock()
        self.stopping = threading.Event()
        self.server = Server((options.host, options.port), RequestHandler)
        self.server.peer = self

    def decode(self, body, proto_file, message):
        """The body as protoc --decode reads it against our schema files; None when it cannot."""
        try:
            result = subprocess.run(["protoc", "--decode=" + message, "-I", self.proto_dir, proto_file],
                                    input=body, capture_output=True, timeout=30)
        except (OSError, subprocess.SubprocessError):
            return None
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def signature_matches(self, header_lines):
        ts = header_value(header_lines, "xts")
        sign = header_value(header_lines, "xsign")
        if ts is None or sign is None:
            return None
        return hashlib.sha1((self.key + ts).encode("latin-1")).hexdigest() == sign

    def write_record(self, record):
        line = json.dumps(record, sort_keys=True) + "\n"
        with self.record_lock, open(self.record_path, "a", encoding="utf-8") as out:
            out.write(line)
            out.flush()

    def stop(self):
        if not self.stopping.is_set():
            self.stopping.set()
            threading.Thread(target=self.server.shutdown, daemon=True).start()


def watch(peer, lifetime):
    """Stops the peer at the end of its lifetime or when its starter is gone."""
    parent = os.getppid()
    deadline = time.monotonic() + lifetime
    while not peer.stopping.wait(1.0):
        if time.monotonic() >= deadline or os.getppid() != parent:
            peer.stop()


def main():
    parser = argparse.ArgumentParser(description="Records HTTP requests on the loopback address.")
    parser.add_argument("--record", required=True, help="file that receives one JSON line per request")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", help="file that receives the port number; printed when absent")
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--answer", default="ok")
    parser.add_argument("--key", help="signing key the signature headers are checked with")
    parser.add_argument("--proto-dir", help="folder of record.proto: collect bodies are decoded with protoc")
    parser.add_argument("--lifetime", type=float, default=600.0, help="seconds until the peer stops by itself")
    options = parser.parse_args()

    open(options.record, "a").close()
    peer = Peer(options)
    port = peer.server.server_address[1]
    if options.port_file:
        partial = options.port_file + ".partial"
        with open(partial, "w") as out:
            out.write(f"{port}\n")
        os.replace(partial, options.port_file)
    else:
        print(port, flush=True)

    threading.Thread(target=watch, args=(peer, options.lifetime), daemon=True).start()
    try:
        peer.server.serve_forever(poll_interval=0.2)
    finally:
        peer.server.server_close()


if __name__ == "__main__":
    main()
