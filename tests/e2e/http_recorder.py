#!/usr/bin/env python3
"""A web server for the end-to-end tests, on 127.0.0.1 only and on a free port, which it prints
first ("port N"). Every request's line, headers and body are appended to the record file named by
the first argument, one JSON object per line. The path chooses the reply: "/status/NNN" answers
NNN, "/hang" reads the request and never answers, "/redirect/REST" answers 302 with the location
"/REST", "/chunked/NNN" answers NNN with a body in chunks, anything else answers 200; the others
with no body.
The test ends the server by ending its process."""
import http.server
import json
import re
import sys
import threading
import time

record = sys.argv[1]
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def reply(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with lock, open(record, "a", encoding="utf-8") as f:
            f.write(json.dumps({"line": self.requestline, "headers": dict(self.headers),
                                "body": body.decode("utf-8", "replace")}) + "\n")
        if self.path.startswith("/hang"):
            time.sleep(3600)
            return
        if self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", self.path[len("/redirect"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        chunked = re.match(r"/chunked/(\d{3})", self.path)
        if chunked:
            self.send_response(int(chunked.group(1)))
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"5\r\nfirst\r\n7;x=1\r\n, then \r\n4\r\nmore\r\n0\r\n\r\n")
            return
        status = re.match(r"/status/(\d{3})", self.path)
        self.send_response(int(status.group(1)) if status else 200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_POST = do_HEAD = reply

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("port", server.server_address[1], flush=True)
server.serve_forever()
