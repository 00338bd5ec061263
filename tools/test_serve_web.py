#!/usr/bin/env python3
"""Tests of the phone page's server (serve_web.py) and of the scripts' --help.

Every server runs on a loopback address (127.0.0.1, and ::1 when the machine has IPv6) at a free
port, as its own process, and is stopped by the test that started it. The HTTPS cases use a
self-signed certificate made with openssl in a temporary folder, and are skipped without openssl.
"""
import contextlib
import errno
import http.client
import os
import pathlib
import re
import select
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
SERVER = HERE / "serve_web.py"
WAIT = 10  # seconds any single step may take before the test calls it stuck


def ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


def free_port(host):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def client_context():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


class Served:
    """A server process on a free port; its stderr is kept in a file for the end of the test."""

    def __init__(self, folder, host, extra, log):
        self.host, self.log = host, log
        for _ in range(5):  # a free port can be taken by another program between the look and the bind
            self.port = free_port(host)
            self.proc = subprocess.Popen(
                [sys.executable, str(SERVER), str(folder), "--bind", host, "--port", str(self.port), *extra],
                stdout=subprocess.PIPE, stderr=log, text=True)
            ready, _, _ = select.select([self.proc.stdout], [], [], WAIT)
            line = self.proc.stdout.readline() if ready else ""
            if line.startswith("serving "):
                return
            self.proc.kill()
            self.proc.wait()
            log.seek(0)
            if "is in use" not in log.read():
                raise AssertionError("the server did not start: %r" % line)
        raise AssertionError("no free port after 5 tries")

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()
        self.log.seek(0)
        return self.log.read()

    def connect(self):
        return socket.create_connection((self.host, self.port), timeout=WAIT)


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        base = pathlib.Path(cls.temp.name)
        cls.folder = base / "site"
        cls.folder.mkdir()
        (cls.folder / "index.html").write_text("<p>the page</p>")
        (base / "secret.txt").write_text("not to be served")
        (cls.folder / "out.txt").symlink_to(base / "secret.txt")
        cls.cert, cls.key = base / "cert.pem", base / "key.pem"
        cls.tls = shutil.which("openssl") is not None and subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-days", "1",
             "-keyout", str(cls.key), "-out", str(cls.cert)], capture_output=True, timeout=60).returncode == 0
        cls.hosts = ["127.0.0.1"] + (["::1"] if ipv6_loopback() else [])

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def kinds(self):
        """(host, uses TLS) for every server a behaviour is checked on."""
        for host in self.hosts:
            yield host, False
            if self.tls:
                yield host, True
        if not self.tls:
            print("openssl is missing or failed: the HTTPS cases are skipped", file=sys.stderr)
        if len(self.hosts) == 1:
            print("no IPv6 loopback: the ::1 cases are skipped", file=sys.stderr)

    @contextlib.contextmanager
    def serve(self, host, tls, *extra):
        args = [*extra, *(["--cert", str(self.cert), "--key", str(self.key)] if tls else [])]
        with tempfile.TemporaryFile("w+") as log:
            server = Served(self.folder, host, args, log)
            try:
                yield server
            finally:
                output = server.stop()
            self.assertNotIn("Traceback", output)

    def get(self, server, tls, path):
        if tls:
            conn = http.client.HTTPSConnection(server.host, server.port, timeout=WAIT, context=client_context())
        else:
            conn = http.client.HTTPConnection(server.host, server.port, timeout=WAIT)
        try:
            conn.request("GET", path)
            response = conn.getresponse()
            return response.status, response.read()
        finally:
            conn.close()

    def test_a_silent_client_holds_up_no_one(self):
        for host, tls in self.kinds():
            with self.subTest(host=host, tls=tls), self.serve(host, tls, "--timeout", "600") as server:
                # Connected, and never a byte: the handshake (or request) it owes must not stop the
                # next client, long before the server would give up on it.
                with server.connect(), server.connect():
                    self.assertEqual(self.get(server, tls, "/"), (200, b"<p>the page</p>"))

    def test_paths_outside_the_folder_are_refused_and_the_server_goes_on(self):
        cases = [
            ("/index.html", 200),
            ("/index.html%00.png", 400),
            ("/%00", 400),
            ("/../secret.txt", 400),
            ("/..%2fsecret.txt", 400),
            ("/%2e%2e/secret.txt", 400),
            ("/a/..%5c..%5csecret.txt", 400),
            ("/%FF", 400),  # not UTF-8
            ("/%C0%AE%C0%AE/secret.txt", 400),  # ".." in an overlong UTF-8 form
            ("/out.txt", 404),  # a link in the folder to a file outside it
            ("/nothing.js", 404),
            ("/", 200),
        ]
        for host, tls in self.kinds():
            with self.subTest(host=host, tls=tls), self.serve(host, tls) as server:
                for path, status in cases:
                    got, body = self.get(server, tls, path)
                    self.assertEqual(got, status, path)
                    self.assertNotIn(b"not to be served", body, path)

    def test_idle_connections_are_closed_after_the_timeout(self):
        for host, tls in self.kinds():
            with self.subTest(host=host, tls=tls), self.serve(host, tls, "--timeout", "0.3") as server:
                with server.connect() as silent:
                    self.assertEqual(silent.recv(1), b"")  # closed, not left open for WAIT
                # Kept alive after a request (HTTP/1.1), then idle.
                with server.connect() as raw:
                    conn = client_context().wrap_socket(raw) if tls else raw
                    with conn:
                        conn.sendall(b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n")
                        received = b""
                        with contextlib.suppress(ConnectionResetError, ssl.SSLError):
                            while chunk := conn.recv(4096):
                                received += chunk
                    self.assertTrue(received.startswith(b"HTTP/1.1 200"), received[:40])
                    self.assertTrue(received.endswith(b"<p>the page</p>"), received[-40:])

    def test_start_up_problems_are_one_line_and_exit_2(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            used = taken.getsockname()[1]
            cases = [
                (["--port", str(used)], "port %d is in use" % used),
                (["--port", "0"], "--port must be between 1 and 65535"),
                (["--port", "65536"], "--port must be between 1 and 65535"),
                (["--port", "http"], "invalid int value: 'http'"),
                (["--bind", "localhost"], "--bind must be an IP address"),
                (["--bind", "192.0.2.1"], "cannot listen on 192.0.2.1: not an address of this machine"),
                (["--cert", str(self.cert)], "--cert needs --key"),
                (["--key", str(self.key)], "--key needs --cert"),
                (["--cert", "missing.pem", "--key", str(self.key)], "certificate missing.pem: no such file"),
                (["--cert", str(self.cert), "--key", "missing.pem"], "key missing.pem: no such file"),
                (["--cert", str(self.cert), "--key", str(self.folder)], "is a folder, not a file"),
                (["--timeout", "0"], "--timeout must be more than 0"),
            ]
            if self.tls:
                cases.append((["--cert", str(self.key), "--key", str(self.cert)],
                              "not a PEM certificate and its private key"))
            for extra, message in cases:
                with self.subTest(extra=extra):
                    self.assertRefused([str(self.folder), "--port", str(free_port("127.0.0.1")), *extra], message)
            self.assertRefused([str(self.folder / "nothing")], "no phone build in")

    def assertRefused(self, args, message):
        run = subprocess.run([sys.executable, str(SERVER), *args], capture_output=True, text=True, timeout=WAIT)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertRegex(run.stderr, r"^serve_web\.py: [^\n]+\n$")
        self.assertIn(message, run.stderr)


class NoIPv6Test(unittest.TestCase):
    """A machine without IPv6 fails in one of two ways, and both must say that IPv6 is off."""

    def test_ipv6_off_is_named(self):
        sys.path.insert(0, str(HERE))
        import serve_web
        cases = [
            ("socket.socket", errno.EAFNOSUPPORT),  # a kernel started without IPv6
            ("serve_web.Server.server_bind", errno.EADDRNOTAVAIL),  # IPv6 switched off (sysctl)
        ]
        for target, number in cases:
            with self.subTest(target=target), \
                    mock.patch(target, side_effect=OSError(number, os.strerror(number))), \
                    self.assertRaisesRegex(serve_web.StartError, r"^cannot listen on ::1: IPv6 is off on this machine$"):
                serve_web.make_server("::1", 8080, ROOT)


class ScriptTest(unittest.TestCase):
    def run_script(self, name, *args):
        command = [sys.executable] if name.endswith(".py") else ["bash"]
        return subprocess.run([*command, str(ROOT / "scripts" / name), *args], capture_output=True, text=True,
                              timeout=WAIT, cwd=ROOT)

    def test_every_script_answers_help_without_building(self):
        scripts = sorted(p.name for p in (ROOT / "scripts").iterdir() if p.suffix in (".sh", ".py"))
        self.assertIn("web.sh", scripts)
        for name in scripts:
            for flag in ("--help", "-h"):
                with self.subTest(script=name, flag=flag):
                    run = self.run_script(name, flag)
                    self.assertEqual((run.returncode, run.stderr), (0, ""))
                    self.assertRegex(run.stdout, r"^usage: [^\n]*%s[^\n]*\n$" % name.replace(".", r"\."))

    def test_bad_arguments_stop_before_the_build(self):
        cases = [
            ("gallery.sh", ["x"], "level 'x' is not a number"),
            ("gallery.sh", ["1", "999"], "not within 1 to"),
            ("gallery.sh", ["1", "2", "3"], "at most two levels"),
            ("gallery.sh", ["--language", "xx", "1"], "--language: \"xx\" is none of the game's languages (de en es"),
            ("gallery.sh", ["1", "--language"], "--language needs a code"),
            ("web.sh", ["sreve"], "unknown argument 'sreve'"),
            ("web.sh", ["serve", "80a"], "the port must be a number, not '80a'"),
        ]
        for name, args, message in cases:
            with self.subTest(script=name, args=args):
                run = self.run_script(name, *args)
                self.assertEqual(run.returncode, 2)
                self.assertRegex(run.stderr, r"^%s: [^\n]*%s[^\n]*\n$" % (re.escape(name), re.escape(message)))
        run = self.run_script("web.sh", "serve", "--help")
        self.assertEqual(run.returncode, 0)
        self.assertIn("--timeout", run.stdout)


if __name__ == "__main__":
    unittest.main()
