#!/usr/bin/env python3
"""A time-stamping server (RFC 3161 over HTTP) on the loopback address for tests.

Answers every POSTed time-stamp query with a reply that `openssl ts -reply`
signs with the given certificate and key, and writes the port it listens on
to --port-file once it is ready.

  timestamp_authority.py --cert TSA.pem --key TSA.key --work DIR --port-file FILE

DIR keeps the server's configuration and serial number.
"""
import argparse
import http.server
import os
import subprocess

CONFIG = """[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = {serial}
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
ess_cert_id_alg = sha256
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    config = os.path.join(args.work, "tsa.cnf")
    with open(config, "w") as f:
        f.write(CONFIG.format(serial=os.path.join(args.work, "serial")))

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin",
                 "-signer", args.cert, "-inkey", args.key, "-out", "/dev/stdout"],
                input=query, capture_output=True)
            if made.returncode != 0 or not made.stdout:
                self.send_error(500, made.stderr.decode(errors="replace")[-200:])
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(made.stdout)))
            self.end_headers()
            self.wfile.write(made.stdout)

        def log_message(self, fmt, *log_args):
            print("tsa: " + fmt % log_args, flush=True)

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    with open(args.port_file + ".part", "w") as f:
        f.write(str(server.server_port))
    os.replace(args.port_file + ".part", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
