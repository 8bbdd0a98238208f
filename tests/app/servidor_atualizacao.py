#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A local HTTPS update server for the tests: serves the files of a folder,
# prints each requested path on standard output, and never answers a path
# that starts with /parado/ (a server that stalls). Prints "PORT <n>" first.
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        print("GET " + self.path, flush=True)
        if self.path.startswith("/parado/"):
            time.sleep(120)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    pasta, cert, chave = sys.argv[1], sys.argv[2], sys.argv[3]
    os.chdir(pasta)
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    srv.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, chave)
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    print("PORT %d" % srv.server_address[1], flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    main()
