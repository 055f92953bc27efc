"""A local HTTPS server for tests and the run script: serves a folder on 127.0.0.1 with a
self-signed certificate for 127.0.0.1 that it makes with openssl, on a port the system picks.

    /usr/bin/python3 kit_server.py --root DIR --cert-dir DIR [--redirect FROM=TO]... [--plain]
                                   [--endless PATH]... [--stalled PATH]... [--watch-stdin]

It writes DIR/cert.pem (the certificate to trust, e.g. as ZEL_CA_BUNDLE) and DIR/key.pem, then
prints the base URL ("https://127.0.0.1:PORT") as one line on standard output, and serves until
it gets SIGTERM or SIGINT (or, with --watch-stdin, its standard input closes). A path not found gives a 404 whose body is
"Not found: PATH\n"; --redirect answers FROM with a 302 to TO (a path or a whole URL).
--endless answers PATH with a body that never ends (no Content-Length); --stalled answers PATH
with headers and the first bytes of a body, then sends nothing more.
"""

import argparse
import http.server
import os
import signal
import ssl
import subprocess
import threading
import time

ENDLESS_CHUNK = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 256


def make_certificate(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def handler_for(root, redirects, endless, stalled):
    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Headers and body go out in separate writes: without this a kept-alive connection waits
        # for the client's delayed acknowledgement (40 ms) before each body.
        disable_nagle_algorithm = True

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def send_head(self):
            self.announced_length = None
            path = self.path.split("?", 1)[0]
            if path in endless or path in stalled:
                return self.misbehave(path in endless)
            target = redirects.get(path)
            if target is not None:
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            return super().send_head()

        def send_header(self, keyword, value):
            if keyword.lower() == "content-length":
                self.announced_length = int(value)
            super().send_header(keyword, value)

        def copyfile(self, source, outputfile):
            # Only the length announced: a file rewritten while it is being sent must not spill its
            # new bytes into the next response on the kept-alive connection.
            left = self.announced_length
            while left is None or left > 0:
                chunk = source.read(65536 if left is None else min(left, 65536))
                if not chunk:
                    break
                outputfile.write(chunk)
                if left is not None:
                    left -= len(chunk)

        def misbehave(self, is_endless):
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            if is_endless:
                self.send_header("Connection", "close")
            else:
                self.send_header("Content-Length", str(len(ENDLESS_CHUNK)))
            self.end_headers()
            self.close_connection = True
            try:
                self.wfile.write(ENDLESS_CHUNK[:16])
                while is_endless:
                    self.wfile.write(ENDLESS_CHUNK)
                while True:
                    time.sleep(3600)
            except OSError:  # the client gave up
                pass
            return None

        def send_error(self, code, message=None, explain=None):
            if code != 404:
                return super().send_error(code, message, explain)
            body = ("Not found: %s\n" % self.path).encode()
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def log_message(self, format, *args):
            pass

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that refuse the certificate end the handshake: expected, not worth a trace.
        pass


def main():
    parser = argparse.ArgumentParser(description="Serve a folder over HTTPS on 127.0.0.1.")
    parser.add_argument("--root", required=True, help="folder to serve")
    parser.add_argument("--cert-dir", required=True, help="where cert.pem and key.pem are written")
    parser.add_argument("--redirect", action="append", default=[], metavar="FROM=TO")
    parser.add_argument("--plain", action="store_true", help="plain HTTP, no certificate")
    parser.add_argument("--endless", action="append", default=[], metavar="PATH", help="a body without end")
    parser.add_argument("--stalled", action="append", default=[], metavar="PATH", help="a body that stops")
    parser.add_argument("--watch-stdin", action="store_true", help="stop when standard input closes")
    args = parser.parse_args()

    redirects = dict(r.split("=", 1) for r in args.redirect)
    server = Server(("127.0.0.1", 0), handler_for(os.path.abspath(args.root), redirects,
                                                          set(args.endless), set(args.stalled)))
    scheme = "http"
    if not args.plain:
        cert, key = make_certificate(args.cert_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        # The handshake runs in each request's own thread, so a stuck client blocks nobody else.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
        scheme = "https"

    stop = lambda *unused: threading.Thread(target=server.shutdown, daemon=True).start()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if args.watch_stdin:
        # The starter holds our standard input: when it goes away, so do we. Unbuffered reads: a
        # thread still inside sys.stdin's reader when a signal ends the server aborts the interpreter.
        def watch():
            while os.read(0, 4096):
                pass
            stop()
        threading.Thread(target=watch, daemon=True).start()

    print("%s://127.0.0.1:%d" % (scheme, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
