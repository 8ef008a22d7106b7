#!/usr/bin/python3
"""The servo controller's query on loopback for the tests: 22-byte requests, 43-byte replies.

    servo_controller.py STATE_DIR TABLE_JSON

Listens on 127.0.0.1 at a free port and writes that port to STATE_DIR/port once it accepts
connections. A connection carries any number of queries, each read as its 22 bytes arrive
and checked byte for byte against the program's form:

    BB BB | 16 (4 bytes) | 2E | 00 | 1 (4 bytes) | object (2) | parameter 1 (4) | parameter 2 (4)

little-endian, with the parameters 20 and 22 for a controller object (0x8101, 0xDC01, 0xDF01,
0xCE01 and 0, the object of an unknown type) and 51 and 21 for a drive (0x8301 to 0x83FF).
Every query is recorded:

    STATE_DIR/requests      a line per query: "ok<TAB>hex" or "bad<TAB>hex<TAB>why"
    STATE_DIR/connections   the connections taken so far

A bad query is not answered: the connection closes. A good one is answered from the table, a
JSON object that maps an object index in decimal to its replies in order (the last one
repeats); an object without replies is answered invalid. A reply is an object:

    "text": "V00.12.01.05"  valid (byte 12 = 1), the text in bytes 13 to 32 (latin-1, cut at
                            20, zero-filled)
    "invalid": true         byte 12 = 0, no text
    "raw": "bytes"          these bytes instead (each character one byte, 0 to 255)
    "nothing": true         no answer
    "split": N              the first N bytes, a pause of 50 ms, then the rest
    "close": true           then the connection closes
    "gone": true            no answer: the peer ends, its connections and its port with it
"""
import os
import socketserver
import struct
import sys
import threading
import time

import peer_serve

REQUEST_SIZE = 22
REPLY_SIZE = 43
CONTROLLER_OBJECTS = {0x8101, 0xDC01, 0xDF01, 0xCE01, 0}


class State:
    def __init__(self, folder, table):
        self.folder = folder
        self.table = table
        self.lock = threading.Lock()
        self.served = {}
        self.connections = 0

    def append(self, line):
        with self.lock:
            with open(os.path.join(self.folder, "requests"), "a", encoding="ascii") as out:
                out.write(line + "\n")
                out.flush()

    def connected(self):
        with self.lock:
            self.connections += 1
            tmp = os.path.join(self.folder, "connections.tmp")
            with open(tmp, "w") as out:
                out.write(str(self.connections))
            os.rename(tmp, os.path.join(self.folder, "connections"))

    def next_reply(self, obj):
        with self.lock:
            replies = self.table.get(str(obj)) or [{"invalid": True}]
            n = self.served.get(obj, 0)
            self.served[obj] = n + 1
            return replies[min(n, len(replies) - 1)]


def check(raw):
    """The object of a request, or raises ValueError with the reason."""
    if raw[0:2] != b"\xbb\xbb":
        raise ValueError("no BB BB at its start")
    length, kind, zero, one, obj, first, second = struct.unpack("<IBBIHII", raw[2:])
    if length != 16:
        raise ValueError("length %d" % length)
    if kind != 0x2E or zero != 0 or one != 1:
        raise ValueError("bytes 6 to 11 are not 2E 00 01 00 00 00")
    if obj in CONTROLLER_OBJECTS:
        expected = (20, 22)
    elif 0x8301 <= obj <= 0x83FF:
        expected = (51, 21)
    else:
        raise ValueError("object 0x%04X is neither the controller nor a drive" % obj)
    if (first, second) != expected:
        raise ValueError("parameters %d, %d for object 0x%04X" % (first, second, obj))
    return obj


def reply_bytes(reply):
    if "raw" in reply:
        return reply["raw"].encode("latin-1")
    data = bytearray([0xBB, 0xBB] + [0x5A] * (REPLY_SIZE - 2))
    if reply.get("invalid"):
        data[12] = 0
        data[13:33] = bytes(20)
        return bytes(data)
    text = reply.get("text", "").encode("latin-1")[:20]
    data[12] = 1
    data[13:33] = text + bytes(20 - len(text))
    return bytes(data)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        self.server.state.connected()
        try:
            self.serve(self.server.state)
        except OSError:
            pass

    def serve(self, state):
        while True:
            raw = b""
            while len(raw) < REQUEST_SIZE:
                chunk = self.request.recv(REQUEST_SIZE - len(raw))
                if not chunk:
                    if raw:
                        state.append("bad\t%s\tclosed within a request" % raw.hex())
                    return
                raw += chunk
            try:
                obj = check(raw)
            except ValueError as error:
                state.append("bad\t%s\t%s" % (raw.hex(), error))
                return
            state.append("ok\t%s" % raw.hex())
            reply = state.next_reply(obj)
            if reply.get("gone"):
                os._exit(0)
            if not reply.get("nothing"):
                data = reply_bytes(reply)
                split = reply.get("split", 0)
                if 0 < split < len(data):
                    self.request.sendall(data[:split])
                    time.sleep(0.05)
                    data = data[split:]
                self.request.sendall(data)
            if reply.get("close"):
                return


def main():
    peer_serve.serve(Handler, State, sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    main()
