#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A misbehaving Realtime Database for the Firebase channel's failure tests.

    stub_firebase.py MODE     prints PORT <n>, then answers every request:
      500      HTTP 500 with a JSON error
      401      HTTP 401 {"error": "Permission denied"}
      garbage  HTTP 200 with a body that is not JSON
      stall    accepts and never answers
      null     an empty database: every read gives null, every write is taken
      write-stall  no write pending, a request is taken, its answer never comes
Every request line is printed as "REQ <method> <path>".
"""
import http.server
import sys
import threading
import time

MODE = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        print(f"REQ {self.command} {self.path}", flush=True)
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        stalls = MODE == "stall" or (MODE == "write-stall" and "/write/res.json" in self.path)
        if stalls:
            time.sleep(3600)
            return
        if MODE in ("null", "write-stall"):
            status, body = 200, b"null" if self.command == "GET" else b"{}"
        else:
            status, body = {"500": (500, b'{"error":"internal"}'),
                            "401": (401, b'{"error":"Permission denied"}'),
                            "garbage": (200, b'<html>not json')}[MODE]
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_PUT = do_PATCH = do_DELETE = answer


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(f"PORT {server.server_address[1]}", flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()   # ends when the test closes our input or kills us
