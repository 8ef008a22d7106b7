#!/usr/bin/python3
"""The cell controller on loopback for the tests: XML-RPC method calls over plain TCP.

    cell_controller.py STATE_DIR SCENARIO_JSON

Listens on 127.0.0.1 at a free port and writes that port to STATE_DIR/port once it accepts
connections. Each connection carries one request, read up to "</methodCall>\\r\\n". Its bytes
are checked against the program's request form (header, frame, method name, params, one line
each; strings without a raw "<" and with "&" only as an entity), parsed from Windows-1252 with
xmlrpc.client.loads and recorded:

    STATE_DIR/request-N    the request's bytes, N counting from 1
    STATE_DIR/requests     a line per request: "ok<TAB>method<TAB>param..." (each field
                           percent-encoded as UTF-8, an integer in decimal) or "bad<TAB>why"
    STATE_DIR/concurrent   the most requests answered at one time, each counted from its
                           end to the start of its reply's last send (the program cannot
                           have the whole reply before then)

A bad request is not answered: the connection closes. A good one is answered from the
scenario, a JSON object that maps a method name to its replies in order (the last one
repeats; a method without replies gets a fault). A reply is an object:

    "params": [...]        results: a string is a string value, a number an i4
    "fault": "text"        the controller's own fault form (a param in <fault>)
    "raw": "text"          these bytes instead (each character one byte, 0 to 255)
    "delay_ms": N          a pause before the first byte
    "segment": N           sent N bytes at a time, "segment_ms" apart
    "line_ms": N           sent a line at a time, N ms apart
    "one_line": true       the whole reply on one line, ended by a line feed
    "end": "whole"         (default) everything; "close-before-tag": all lines before the
                           closing tag, then the connection closes; "silent-before-tag": the
                           same, then nothing more while the connection stays open;
                           "close-half": the first half of the bytes, then close

After a whole reply the peer waits for the program to close the connection.
"""
import os
import re
import socketserver
import sys
import threading
import time
import urllib.parse
import xmlrpc.client
from xml.sax.saxutils import escape

import peer_serve

END_OF_REQUEST = b"</methodCall>\r\n"
CLOSING_TAG = b"</methodResponse>"
REQUEST_FORM = re.compile(
    rb'<\?xml version="1\.0"\?>\r\n'
    rb"<methodCall>\r\n"
    rb"<methodName>([A-Za-z]+)</methodName>\r\n"
    rb"<params>\r\n"
    rb"((?:<param><value>(?:<string>[^<]*</string>|<i4>-?[0-9]+</i4>)</value></param>\r\n)*)"
    rb"</params>\r\n"
    rb"</methodCall>\r\n"
)
PARAM = re.compile(rb"<param>")
LONE_AMPERSAND = re.compile(rb"&(?!(?:amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);)")


class State:
    def __init__(self, folder, scenario):
        self.folder = folder
        self.scenario = scenario
        self.lock = threading.Lock()
        self.count = 0
        self.served = {}
        self.busy = 0
        self.most = 0

    def record(self, raw, fields):
        with self.lock:
            self.count += 1
            with open(os.path.join(self.folder, "request-%d" % self.count), "wb") as out:
                out.write(raw)
            line = "\t".join(urllib.parse.quote(str(f), safe="") for f in fields)
            with open(os.path.join(self.folder, "requests"), "a", encoding="ascii") as out:
                out.write(line + "\n")

    def next_reply(self, method):
        with self.lock:
            replies = self.scenario.get(method) or [{"fault": "unknown method " + method}]
            n = self.served.get(method, 0)
            self.served[method] = n + 1
            return replies[min(n, len(replies) - 1)]

    def answering(self, delta):
        with self.lock:
            self.busy += delta
            if self.busy > self.most:
                self.most = self.busy
                tmp = os.path.join(self.folder, "concurrent.tmp")
                with open(tmp, "w") as out:
                    out.write(str(self.most))
                os.rename(tmp, os.path.join(self.folder, "concurrent"))


def check(raw):
    """The method and its parameters, or raises ValueError with the reason."""
    form = REQUEST_FORM.fullmatch(raw)
    if not form:
        raise ValueError("not the request form")
    if LONE_AMPERSAND.search(raw):
        raise ValueError("an unescaped &")
    params, method = xmlrpc.client.loads(raw.decode("cp1252"))
    if method != form.group(1).decode("ascii"):
        raise ValueError("method name parsed differently")
    if len(params) != len(PARAM.findall(form.group(2))):
        raise ValueError("parameters parsed differently")
    return method, list(params)


def value_line(value):
    if isinstance(value, bool) or not isinstance(value, (int, str)):
        raise ValueError("a result is a string or an integer")
    if isinstance(value, int):
        return "<param><value><i4>%d</i4></value></param>" % value
    return "<param><value><string>%s</string></value></param>" % escape(value)


def reply_bytes(reply):
    if "raw" in reply:
        return reply["raw"].encode("latin-1")
    lines = ['<?xml version="1.0"?>', "<methodResponse>"]
    if "fault" in reply:
        lines += ["<fault>", value_line(reply["fault"]), "</fault>"]
    else:
        lines += ["<params>"] + [value_line(v) for v in reply.get("params", [])] + ["</params>"]
    lines.append("</methodResponse>")
    joiner = "" if reply.get("one_line") else "\r\n"
    return (joiner.join(lines) + "\r\n").encode("cp1252")


def pieces(data, reply):
    """The bytes in the sends the reply asks for, with the pause before each."""
    if reply.get("segment"):
        size = reply["segment"]
        return [(reply.get("segment_ms", 0), data[i : i + size]) for i in range(0, len(data), size)]
    if reply.get("line_ms"):
        lines = data.splitlines(keepends=True)
        return [(reply["line_ms"] if i else 0, line) for i, line in enumerate(lines)]
    return [(0, data)]


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            self.serve(self.server.state)
        except OSError:
            pass

    def serve(self, state):
        raw = b""
        while not raw.endswith(END_OF_REQUEST):
            chunk = self.request.recv(65536)
            if not chunk:
                state.record(raw, ["bad", "closed before the end of the request"])
                return
            raw += chunk
            if END_OF_REQUEST in raw and not raw.endswith(END_OF_REQUEST):
                state.record(raw, ["bad", "bytes after the end of the request"])
                return
        try:
            method, params = check(raw)
        except Exception as error:  # the program's request must parse whatever it holds
            state.record(raw, ["bad", str(error)])
            return
        state.record(raw, ["ok", method] + params)

        reply = state.next_reply(method)
        data = reply_bytes(reply)
        end = reply.get("end", "whole")
        if end in ("close-before-tag", "silent-before-tag") and CLOSING_TAG in data:
            data = data[: data.rindex(CLOSING_TAG)]
        elif end == "close-half":
            data = data[: len(data) // 2]
        sends = pieces(data, reply)
        state.answering(1)
        counted = True
        try:
            time.sleep(reply.get("delay_ms", 0) / 1000.0)
            for n, (pause_ms, piece) in enumerate(sends):
                time.sleep(pause_ms / 1000.0)
                if n == len(sends) - 1:
                    state.answering(-1)
                    counted = False
                self.request.sendall(piece)
        finally:
            if counted:
                state.answering(-1)
        if end in ("close-before-tag", "close-half"):
            return
        # Whole, or silent: the program ends the connection.
        while self.request.recv(65536):
            pass


def main():
    peer_serve.serve(Handler, State, sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    main()
