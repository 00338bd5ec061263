#!/usr/bin/env python3
"""Serves the phone build (build/web) for a phone or a desktop browser.

Usage: serve_web.py FOLDER [--port PORT] [--bind ADDRESS] [--cert FILE --key FILE] [--timeout SECONDS]

It listens on 127.0.0.1 unless --bind names another address (0.0.0.0: every IPv4 interface, ::
every IPv6 one, ::1 IPv6's loopback), and serves only the files under FOLDER, with the content
types the installable app needs (the module as application/wasm, the manifest, the worker).
Service workers and screen wake locks only work in a secure context: http://localhost is one; any
other address needs HTTPS, which --cert and --key (PEM files) turn on.

Each connection has a thread of its own, and the TLS handshake runs there, so a client that
connects and stays silent holds up no one else. A handshake that has not finished, and a
connection with no request, are closed after --timeout seconds (10 by default).
"""
import argparse
import errno
import functools
import http.server
import ipaddress
import os
import socket
import socketserver
import ssl
import sys
import time
import urllib.parse

NAME = "serve_web.py"

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".json": "application/json",
}


class StartError(Exception):
    """A problem that stops the server from starting: printed as one line, exit status 2."""


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    # Keep-alive saves the phone a TLS handshake per file; the idle timeout (set in setup) is what
    # stops a kept connection from holding its thread forever.
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.timeout = self.server.idle_timeout
        super().setup()

    def end_headers(self):
        # The worker decides what is cached; the browser's own cache must not keep an old build.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404)  # no folder listings
        return None

    def send_head(self):
        # The request's path is checked before the standard handler sees it: it would map ".."
        # away silently, follow a link out of the folder, and fail with a traceback on a NUL.
        try:
            # Strict UTF-8: a byte that is not (%FF) is refused here rather than failing later.
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, errors="strict")
            bad = "\0" in path or "\\" in path or ".." in path.split("/")
            full = "" if bad else os.path.realpath(self.translate_path(self.path))
        except (ValueError, OSError):
            bad = True
        if bad:
            self.send_error(400, "bad path")
            return None
        root = os.path.realpath(self.directory)
        if full != root and not full.startswith(root + os.sep):
            self.send_error(404)
            return None
        return super().send_head()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context=None, timeout=10.0):
        self.address_family = socket.AF_INET6 if ":" in address[0] else socket.AF_INET
        self.context = context
        self.idle_timeout = timeout
        super().__init__(address, handler)

    def server_bind(self):
        # The standard bind also looks the address's name up (getfqdn), which can wait seconds on
        # a machine with no name server; the name is only used in a CGI environment.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def finish_request(self, request, client_address):
        # In the connection's own thread: accept() on the main thread only takes the connection.
        request.settimeout(self.idle_timeout)
        if self.context is None:
            self.RequestHandlerClass(request, client_address, self)
            return
        try:
            secure = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError) as e:
            self.log_line(client_address, "TLS handshake failed: %s" % describe(e))
            return
        try:
            self.RequestHandlerClass(secure, client_address, self)
        finally:
            secure.close()

    def handle_error(self, request, client_address):
        # One line per failed connection (a reset, a broken TLS stream), not a traceback.
        self.log_line(client_address, describe(sys.exc_info()[1]))

    @staticmethod
    def log_line(client_address, text):
        # The request log's own layout, so that one grep reads both.
        sys.stderr.write("%s - - [%s] %s\n" % (client_address[0], time.strftime("%d/%b/%Y %H:%M:%S"), text))


def describe(e):
    if isinstance(e, TimeoutError):  # socket.timeout too
        return "timed out"
    if isinstance(e, ssl.SSLError):
        return e.reason or str(e)
    if isinstance(e, OSError) and e.strerror:
        return e.strerror.lower()
    return "%s: %s" % (type(e).__name__, e) if str(e) else type(e).__name__


def readable(what, path):
    try:
        with open(path, "rb"):
            pass
    except FileNotFoundError:
        raise StartError("%s %s: no such file" % (what, path))
    except IsADirectoryError:
        raise StartError("%s %s: is a folder, not a file" % (what, path))
    except OSError as e:
        raise StartError("%s %s: cannot read it (%s)" % (what, path, describe(e)))


def tls_context(cert, key):
    readable("certificate", cert)
    readable("key", key)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    try:
        context.load_cert_chain(cert, key)
    except ssl.SSLError as e:
        raise StartError("cannot use certificate %s with key %s: not a PEM certificate and its private key"
                         " (%s)" % (cert, key, e.reason or "PEM lib"))
    return context


def make_server(bind, port, folder, context=None, timeout=10.0):
    handler = functools.partial(Handler, directory=os.path.abspath(folder))
    ipv6 = ":" in bind
    if ipv6 and not socket.has_ipv6:
        raise StartError("cannot listen on %s: this Python has no IPv6" % bind)
    try:
        return Server((bind, port), handler, context, timeout)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            raise StartError("port %d is in use on %s (another server? choose one with --port)" % (port, bind))
        if e.errno == errno.EACCES:
            raise StartError("port %d on %s is not allowed to this user (ports below 1024 need root)" % (port, bind))
        if ipv6 and e.errno in (errno.EAFNOSUPPORT, errno.EPROTONOSUPPORT):
            raise StartError("cannot listen on %s: IPv6 is off on this machine" % bind)
        if e.errno == errno.EADDRNOTAVAIL:
            if ipv6 and ipaddress.ip_address(bind).is_loopback:
                raise StartError("cannot listen on %s: IPv6 is off on this machine" % bind)
            raise StartError("cannot listen on %s: not an address of this machine" % bind)
        raise StartError("cannot listen on %s port %d: %s" % (bind, port, describe(e)))


class Parser(argparse.ArgumentParser):
    def error(self, message):
        # One line, like every other start-up problem (argparse's own is the usage and the error).
        self.exit(2, "%s: %s (see --help)\n" % (NAME, message))


def parse(argv):
    parser = Parser(prog=NAME, description="Serves the phone build.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="seconds a TLS handshake or an idle connection is given (default 10)")
    args = parser.parse_args(argv[1:])
    if not 0 < args.port < 65536:
        parser.error("--port must be between 1 and 65535, not %d" % args.port)
    try:
        ipaddress.ip_address(args.bind)
    except ValueError:
        parser.error("--bind must be an IP address (127.0.0.1, 0.0.0.0, ::1, or one of this machine's),"
                     " not %r" % args.bind)
    if args.cert and not args.key:
        parser.error("--cert needs --key (the certificate's private key)")
    if args.key and not args.cert:
        parser.error("--key needs --cert (the certificate it belongs to)")
    if not args.timeout > 0:
        parser.error("--timeout must be more than 0 seconds")
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        parser.error("no phone build in %s (run bash scripts/web.sh first)" % args.folder)
    return args


def main(argv):
    args = parse(argv)
    try:
        context = tls_context(args.cert, args.key) if args.cert else None
        server = make_server(args.bind, args.port, args.folder, context, args.timeout)
    except StartError as e:
        sys.stderr.write("%s: %s\n" % (NAME, e))
        return 2
    scheme = "https" if context else "http"
    host = {"127.0.0.1": "localhost", "::1": "[::1]"}.get(args.bind, args.bind)
    if ":" in host and not host.startswith("["):
        host = "[%s]" % host
    print("serving %s on %s://%s:%d/ (Ctrl-C stops)" % (args.folder, scheme, host, args.port), flush=True)
    if scheme == "http" and not ipaddress.ip_address(args.bind).is_loopback:
        print("note: on an address other than localhost a browser only installs the app and keeps the"
              " screen awake over HTTPS (--cert/--key), or through a tunnel to localhost"
              " (adb reverse tcp:%d tcp:%d, then http://localhost:%d/ on the phone)" % (args.port, args.port, args.port),
              flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
