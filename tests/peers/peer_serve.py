"""The start every TCP test peer shares: a threaded server on a free loopback port, announced
through the "port" file of its folder (written whole, then renamed, so the test never reads
half a number)."""

import json
import os
import socketserver


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def announce_port(folder, port):
    tmp = os.path.join(folder, "port.tmp")
    with open(tmp, "w") as out:
        out.write(str(port))
    os.rename(tmp, os.path.join(folder, "port"))


def serve(handler, make_state, folder, json_path):
    """Serves handler with server.state = make_state(folder, the JSON of json_path)."""
    with open(json_path, encoding="utf-8") as source:
        data = json.load(source)
    server = Server(("127.0.0.1", 0), handler)
    server.state = make_state(folder, data)
    announce_port(folder, server.socket.getsockname()[1])
    server.serve_forever()
