#!/usr/bin/python3
"""HTTP(S) server on 127.0.0.1 for the HTTP worker's and the loader's tests and benchmarks.

Prints its port on the first line of standard output, then answers commands
read from standard input, one per line:
  stats           -> "<connections> <requests>" (the control channel itself is not HTTP)
  count <prefix>  -> the number of requests whose path starts with prefix
  reset           -> zeroes the counters and forgets the faults, answers "ok"
  fault <name> <kind> <times>
                  -> the next <times> requests of /files/<name> (-1: all) fail as
                     <kind>: 404, 500, stall (headers, then nothing), short (the
                     connection closes mid-body), wrong (one byte too many), bad
                     (one byte changed), reset (closed before any answer), empty
                     (status 200 without a body), late (the file after 4 s);
                     answers "ok"

Paths:
  /status/<code>      that status, with a short body (none for 204 and 304)
  /bytes/<n>          n bytes of a fixed pattern (byte i is i % 251)
  /file/<n>           the same bytes, sent in large blocks (for throughput)
  /redirect/<n>       302 to /redirect/<n-1>; /redirect/0 answers like /bytes/16
  /redirect-to?<url>  302 to the URL after the "?"
  /redirect-code/<code>?<url>
                      that redirect status (301, 302, 303, 307, 308) to the URL after the "?"
  /cut/<n>            announces n bytes of the pattern, sends the first half, closes
  /echo               the method, the headers and the body, as JSON
  /stall              headers and 10 bytes of a longer body, then nothing
  /trickle            a 10000-byte body at 2 bytes per second
  /delay/<ms>         "ok" after the delay
  /files/<path>       the file <path> (percent-decoded; subfolders, but no part that
                      is empty or starts with ".") of the folder given by --root
"""
import argparse
import http.server
import json
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

lock = threading.Lock()
connections = 0
requests = []
generation = 0  # a reset starts a new one: connections still open count again
faults = {}  # file name -> [kind, times left]
root = None


def pattern(n):
    return bytes(i % 251 for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive: every answer has a length
    # Headers and body leave in separate writes; without this, Nagle's
    # algorithm holds a short body back until the client's delayed ACK.
    disable_nagle_algorithm = True

    def setup(self):
        if self.server.tls_context is not None:
            self.request.settimeout(10)
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError):
                self.request.close()
                raise
            self.request.settimeout(None)
        super().setup()
        self.counted = -1

    def log_message(self, *args):
        pass

    def count(self):
        global connections
        with lock:
            if self.counted != generation:
                connections += 1
                self.counted = generation
            requests.append(self.path)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, code, data=b"", content_type="application/octet-stream", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if code not in (204, 304):
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if code not in (204, 304) and self.command != "HEAD":
            self.wfile.write(data)

    def do_POST(self):
        self.do_GET()

    def do_GET(self):
        self.count()
        sent = self.body()
        path = self.path
        if path.startswith("/status/"):
            code = int(path.split("/")[2])
            self.answer(code, ("status %d" % code).encode())
        elif path.startswith("/bytes/"):
            self.answer(200, pattern(int(path.split("/")[2])))
        elif path.startswith("/file/"):
            self.send_file(int(path.split("/")[2]))
        elif path.startswith("/redirect/"):
            n = int(path.split("/")[2])
            if n == 0:
                self.answer(200, pattern(16))
            else:
                self.answer(302, b"moved", headers=[("Location", "/redirect/%d" % (n - 1))])
        elif path.startswith("/redirect-code/") and "?" in path:
            code = int(path[len("/redirect-code/"):path.index("?")])
            self.answer(code, b"moved", headers=[("Location", path[path.index("?") + 1:])])
        elif path.startswith("/redirect-to?"):
            self.answer(302, b"moved", headers=[("Location", path[len("/redirect-to?"):])])
        elif path.startswith("/cut/"):
            n = int(path.split("/")[2])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.write(pattern(n // 2))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/echo":
            report = {
                "method": self.command,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": sent.decode("latin-1"),
            }
            self.answer(200, json.dumps(report).encode(), "application/json")
        elif path == "/stall":
            self.hold(10, 1000000, 0)
        elif path == "/trickle":
            self.hold(0, 10000, 0.5)
        elif path.startswith("/files/"):
            self.send_stored(urllib.parse.unquote(path[len("/files/"):].split("?")[0]))
        elif path.startswith("/delay/"):
            time.sleep(int(path.split("/")[2]) / 1000.0)
            self.answer(200, b"ok")
        else:
            self.answer(404, b"no such path")

    def take_fault(self, name):
        with lock:
            entry = faults.get(name)
            if not entry or entry[1] == 0:
                return None
            if entry[1] > 0:
                entry[1] -= 1
            return entry[0]

    def send_stored(self, name):
        if root is None or any(part == "" or part.startswith(".") for part in name.split("/")):
            self.answer(404, b"no such file")
            return
        fault = self.take_fault(name)
        if fault == "404":
            self.answer(404, b"no such file")
            return
        if fault == "500":
            self.answer(500, b"server error")
            return
        if fault == "reset":
            self.close_connection = True
            self.request.close()
            return
        if fault == "stall":
            self.hold(0, 1000000, 0)
            return
        if fault == "late":
            time.sleep(4)
        try:
            with open(root + "/" + name, "rb") as f:
                data = f.read()
        except OSError:
            self.answer(404, b"no such file")
            return
        if fault == "empty":
            data = b""
        elif fault == "wrong":
            data = data + b"x"
        elif fault == "bad" and data:
            data = bytes([data[0] ^ 0x5A]) + data[1:]
        if fault == "short":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.answer(200, data)

    def send_file(self, n):
        block = pattern(251 * 256) * 16
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(n))
        self.end_headers()
        view = memoryview(block)
        left = n
        while left > 0:
            step = min(left, len(block))
            self.wfile.write(view[:step])
            left -= step

    def hold(self, first, length, interval):
        """Announces length bytes, sends first of them, then one per interval (none when 0)."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(length))
        self.end_headers()
        try:
            self.wfile.write(b"s" * first)
            self.wfile.flush()
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                if interval:
                    time.sleep(interval)
                    self.wfile.write(b"t")
                    self.wfile.flush()
                else:
                    time.sleep(0.2)
        except OSError:
            pass
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, tls_context, port):
        self.tls_context = tls_context
        super().__init__(("127.0.0.1", port), Handler)

    def get_request(self):
        sock, address = super().get_request()
        if self.tls_context is not None:
            # The handshake runs in the request's thread, so that a client that
            # stalls or refuses it never blocks the accepting loop.
            sock = self.tls_context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass


def control():
    global connections, generation
    for line in sys.stdin:
        words = line.split()
        with lock:
            if words == ["stats"]:
                reply = "%d %d" % (connections, len(requests))
            elif len(words) == 2 and words[0] == "count":
                reply = str(sum(1 for p in requests if p.startswith(words[1])))
            elif words == ["reset"]:
                connections = 0
                generation += 1
                requests.clear()
                faults.clear()
                reply = "ok"
            elif len(words) == 4 and words[0] == "fault":
                faults[words[1]] = [words[2], int(words[3])]
                reply = "ok"
            else:
                reply = "?"
        print(reply, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--root")
    parser.add_argument("--port", type=int, default=0)
    options = parser.parse_args()
    global root
    root = options.root
    context = None
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
    server = Server(context, options.port)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    control()  # ends when the test closes standard input
    server.shutdown()


if __name__ == "__main__":
    main()
