#!/usr/bin/python3
"""An FTP server on loopback for the tests: one user with a password, serving one folder.

    ftp_server.py ROOT USER PASSWORD STATE_DIR [HOLD_AFTER_BYTES]

Listens on 127.0.0.1 at a free port and writes that port to STATE_DIR/port once it accepts
connections; every successful logon adds a line to STATE_DIR/logons. Passive mode only.
With HOLD_AFTER_BYTES, data stops for good once that many bytes have been sent in all, so a
test can act in the middle of a transfer whatever the machine's speed.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, state = sys.argv[1:5]
    hold = int(sys.argv[5]) if len(sys.argv) > 5 else 0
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
    if hold > 0:
        sent = [0]

        class Holding(DTPHandler):
            def use_sendfile(self):
                return False

            def send(self, data):
                left = hold - sent[0]
                if left <= 0:
                    self.del_channel()  # no further write events: the transfer stalls
                    return 0
                num_sent = super().send(data[:left])
                sent[0] += num_sent
                if sent[0] >= hold:
                    self.del_channel()
                return num_sent

        Handler.dtp_handler = Holding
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
