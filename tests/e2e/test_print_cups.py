"""Printing through a real CUPS server: the test runs its own cupsd on
127.0.0.1 (configuration in a temporary directory), with a raw queue whose
device is a socket listener of the test, made the default destination. QUOX
prints King's Quest I, "3. Complete Walk-Thru" (records 121-177 of the sample
QUOX.OVL) from the viewer, twice, with the help screen shown in the dialog,
and every byte that reaches the listener is compared with the expected
stream. Without a printer the program ends with error 68."""

import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from quoxapp import open_text, pass_title, records, screen_lines, wait_window
from quoxterm import Term, build_path

FIRST, LAST = 121, 177  # King's Quest I, 3. Complete Walk-Thru
HEADER_TEXT = " King's Quest I: Quest for the Crown"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def expected_stream(lines, header_text):
    """Pages of a header line, two empty lines and up to 63 lines, each page
    ended by a form feed, and one more form feed at the end."""
    out = bytearray()
    for i, line in enumerate(lines):
        if i % 63 == 0:
            page = i // 63 + 1
            header = " " + header_text + " " * (70 - len(header_text)) + "Page  %d " % page
            out += header.encode("cp437") + b"\r\n\r\n\r\n"
        out += line + b"\r\n"
        if i % 63 == 62:
            out += b"\f"
    return bytes(out + b"\f")


class Listener:
    """The printer: a socket that keeps the bytes of each connection."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(5)
        self.port = self.sock.getsockname()[1]
        self.jobs = []
        self.lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            data = bytearray()
            with conn:
                while True:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            with self.lock:
                self.jobs.append(bytes(data))

    def wait_jobs(self, count, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                if len(self.jobs) >= count:
                    return list(self.jobs)
            time.sleep(0.1)
        with self.lock:
            return list(self.jobs)

    def close(self):
        self.sock.close()


class PrivateCups:
    """A cupsd of our own on 127.0.0.1 with everything in a temporary
    directory; no authentication, nothing shared, nothing browsed."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quox-cups-")
        os.chmod(self.root, 0o755)  # the filters and backends run as lp
        self.port = free_port()
        self.server = "127.0.0.1:%d" % self.port
        for d in ("spool", "cache", "state", "log", "tmp"):
            os.mkdir(os.path.join(self.root, d))
            os.chmod(os.path.join(self.root, d), 0o755)
        with open(os.path.join(self.root, "cupsd.conf"), "w") as f:
            f.write("LogLevel warn\nListen %s\nBrowsing Off\nWebInterface No\n"
                    "DefaultAuthType None\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                    "</Policy>\n" % self.server)
        with open(os.path.join(self.root, "cups-files.conf"), "w") as f:
            r = self.root
            f.write("ServerRoot %s\nRequestRoot %s/spool\nTempDir %s/tmp\nCacheDir %s/cache\n"
                    "StateDir %s/state\nErrorLog %s/log/error_log\n"
                    "AccessLog %s/log/access_log\nPageLog %s/log/page_log\n"
                    % (r, r, r, r, r, r, r, r))
        self.proc = subprocess.Popen(
            ["cupsd", "-f", "-c", os.path.join(self.root, "cupsd.conf"),
             "-s", os.path.join(self.root, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                break
            if self.run(["lpstat", "-r"]).returncode == 0:
                return
            time.sleep(0.2)
        try:
            with open(os.path.join(self.root, "log", "error_log")) as f:
                log = f.read().strip()[-500:]
        except OSError:
            log = "no error log"
        self.stop()
        raise unittest.SkipTest("cupsd did not start on %s: %s" % (self.server, log))

    def env(self):
        env = dict(os.environ, CUPS_SERVER=self.server)
        env.pop("LPDEST", None)
        env.pop("PRINTER", None)
        return env

    def run(self, argv):
        return subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=30)

    def add_raw_queue(self, name, device_port):
        for argv in (["lpadmin", "-p", name, "-E", "-v", "socket://127.0.0.1:%d" % device_port],
                     ["lpadmin", "-d", name]):
            r = self.run(argv)
            if r.returncode != 0:
                raise AssertionError("%s: %s" % (" ".join(argv), r.stderr))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def need_cupsd():
    if os.geteuid() != 0:
        raise unittest.SkipTest("a private cupsd needs root (its backends run as lp)")
    for tool in ("cupsd", "lpadmin", "lpstat"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest("%s is not installed (scripts/install-deps.sh)" % tool)


class PrintTest(unittest.TestCase):
    def setUp(self):
        data = build_path("QUOX.OVL")
        self.assertTrue(os.path.exists(data), "the build makes QUOX.OVL")
        self.dir = tempfile.mkdtemp(prefix="quox-print-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.home = tempfile.mkdtemp(prefix="quox-home-")  # no lpoptions of the user's
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        shutil.copy(data, os.path.join(self.dir, "QUOX.OVL"))
        self.lines = records(data, FIRST, LAST)

    def start(self, cups_server):
        env = {"CUPS_SERVER": cups_server, "HOME": self.home, "LPDEST": None, "PRINTER": None}
        t = Term([build_path("quox")], cwd=self.dir, env=env)
        pass_title(t)
        open_text(t, 1, 1, 3)
        self.wait_viewer(t)
        return t

    def wait_viewer(self, t):
        wait_window(t, screen_lines(self.lines))

    def open_dialog(self, t):
        t.send("p")
        t.wait_for("Please make your Printer ready,", row=12)
        t.wait_for("then press RETURN (Quit = [ESC])", row=13)

    def test_prints_every_byte_twice(self):
        need_cupsd()
        for line in self.lines:  # nothing in the text that the channel would change
            self.assertEqual(len(line), 78)
            self.assertNotIn(13, line)
        printer = Listener()
        cups = PrivateCups()
        try:
            cups.add_raw_queue("quoxtest", printer.port)
            with self.start(cups.server) as t:
                self.open_dialog(t)
                t.key("esc")  # sends nothing
                self.wait_viewer(t)
                self.open_dialog(t)
                t.key("f1")  # help in the dialog, then the dialog again
                t.wait_for("Keys and their functions:")
                t.send("q")
                t.wait_for("Please make your Printer ready,", row=12)
                t.send("x")  # other keys leave the dialog waiting
                t.key("down")
                t.key("f2")
                t.wait_quiet(0.3)
                self.assertIn("then press RETURN", t.row(13))
                t.key("enter")
                self.wait_viewer(t)  # the viewer, not the backdrop
                self.assertNotIn("Please", "".join(t.screen_text()))
                self.open_dialog(t)
                t.key("enter")
                self.wait_viewer(t)
                self.assertTrue(t.alive())
                jobs = printer.wait_jobs(2)
            expected = expected_stream(self.lines, HEADER_TEXT)
            self.assertEqual(len(jobs), 2, "jobs received: %d" % len(jobs))
            self.assertEqual(jobs[0], expected)
            self.assertEqual(jobs[1], expected)
            self.assertEqual(len(expected), 81 + 2 + 2 + 57 * 80 + 1)
        finally:
            cups.stop()
            printer.close()

    def check_error(self, cups_server, number, text):
        with self.start(cups_server) as t:
            self.open_dialog(t)
            t.key("enter")
            status = t.wait_exit(30)
            time.sleep(0.2)
            screen = "\n".join(t.screen_text())
        self.assertEqual(status, number, screen)
        self.assertIn(text + " in Zeile", screen)
        self.assertIn("Modul QUOX", screen)

    def check_error_68(self, cups_server):
        self.check_error(cups_server, 68, "Gerät nicht verfügbar")

    def test_no_server_ends_with_error_68(self):
        self.check_error_68("127.0.0.1:%d" % free_port())

    def test_paused_printer_ends_with_error_24(self):
        need_cupsd()
        printer = Listener()
        cups = PrivateCups()
        try:
            cups.add_raw_queue("quoxtest", printer.port)
            r = cups.run(["cupsdisable", "quoxtest"])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.check_error(cups.server, 24, "Laufzeitfehler am Gerät")
            self.assertEqual(cups.run(["lpstat", "-o"]).stdout, "")  # no job left waiting
        finally:
            cups.stop()
            printer.close()

    def test_no_default_destination_ends_with_error_68(self):
        need_cupsd()
        cups = PrivateCups()
        try:
            self.assertIn("no system default", cups.run(["lpstat", "-d"]).stdout)
            self.check_error_68(cups.server)
        finally:
            cups.stop()


if __name__ == "__main__":
    unittest.main()
