#!/usr/bin/env python3
"""Serves the phone build (build/web) for a phone or a desktop browser.

Usage: serve_web.py FOLDER [--port PORT] [--bind ADDRESS] [--cert FILE --key FILE]

It listens on 127.0.0.1 unless --bind names another address (0.0.0.0: every interface), and
serves only the files under FOLDER, with the content types the installable app needs (the
module as application/wasm, the manifest, the worker). Service workers and screen wake locks
only work in a secure context: http://localhost is one; any other address needs HTTPS, which
--cert and --key (PEM files) turn on.
"""
import argparse
import functools
import http.server
import ipaddress
import os
import ssl
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # The worker decides what is cached; the browser's own cache must not keep an old build.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404)  # no folder listings
        return None


def main(argv):
    parser = argparse.ArgumentParser(description="Serves the phone build.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args(argv[1:])
    if not 0 < args.port < 65536:
        parser.error("--port must be between 1 and 65535")
    try:
        ipaddress.ip_address(args.bind)
    except ValueError:
        parser.error("--bind must be an IP address (127.0.0.1, 0.0.0.0, or one of this machine's)")
    if bool(args.cert) != bool(args.key):
        parser.error("--cert and --key go together")
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        parser.error("no phone build in %s (run bash scripts/web.sh first)" % args.folder)

    handler = functools.partial(Handler, directory=os.path.abspath(args.folder))
    server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    scheme = "http"
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    host = "localhost" if args.bind == "127.0.0.1" else args.bind
    print("serving %s on %s://%s:%d/ (Ctrl-C stops)" % (args.folder, scheme, host, args.port))
    if scheme == "http" and args.bind != "127.0.0.1":
        print("note: on an address other than localhost a browser only installs the app and keeps the"
              " screen awake over HTTPS (--cert/--key), or through a tunnel to localhost"
              " (adb reverse tcp:%d tcp:%d, then http://localhost:%d/ on the phone)" % (args.port, args.port, args.port))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
