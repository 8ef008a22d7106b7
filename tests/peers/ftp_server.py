#!/usr/bin/python3
"""An FTP server on loopback for the tests: one user with a password, serving one folder.

    ftp_server.py ROOT USER PASSWORD STATE_DIR [BYTES_PER_SECOND]

Listens on 127.0.0.1 at a free port and writes that port to STATE_DIR/port once it accepts
connections; every successful logon adds a line to STATE_DIR/logons. Passive mode only.
With BYTES_PER_SECOND, transfers are held to that rate, so that a test can act during one.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, state = sys.argv[1:5]
    rate = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    logons = os.path.join(state, "logons")

    class Handler(FTPHandler):
        permit_foreign_addresses = False
        permit_privileged_ports = False

        def on_login(self, username):
            with open(logons, "a") as out:
                out.write(username + "\n")

        # Active mode would make the server connect out; the program only uses passive.
        def ftp_PORT(self, line):
            self.respond("502 Active mode is not served here.")

        def ftp_EPRT(self, line):
            self.respond("502 Active mode is not served here.")

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    if rate > 0:
        class Throttled(ThrottledDTPHandler):
            read_limit = rate
            write_limit = rate
        Handler.dtp_handler = Throttled
    Handler.banner = "Quovane test peer ready."
    Handler.auth_failed_timeout = 0  # a refused logon answers at once
    logging.basicConfig(level=logging.WARNING)
    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    tmp = os.path.join(state, "port.tmp")
    with open(tmp, "w") as out:
        out.write(str(port))
    os.rename(tmp, os.path.join(state, "port"))
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
