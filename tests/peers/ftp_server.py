#!/usr/bin/python3
"""An FTP server on loopback for the tests: one user with a password, serving one folder.

    ftp_server.py ROOT USER PASSWORD STATE_DIR [options]

Listens on 127.0.0.1 at a free port and writes that port to STATE_DIR/port once it accepts
connections; every successful logon adds a line to STATE_DIR/logons and every command received
a line to STATE_DIR/commands (the password of PASS masked). A file STATE_DIR/drop makes the
server close every control connection and go on serving; it answers by removing the file.
Passive mode only.

Options:
  --hold-after BYTES  data stop for good once that many bytes have been sent in all, so a
                      test can act in the middle of a transfer whatever the machine's speed
  --list-only         a server that speaks less, as many in the field: no MLSD, MLST or
                      MFMT; a plain LIST hides names that begin with a dot (LIST -a shows
                      them); a missing folder lists as empty; RNTO onto an existing file is
                      refused; MDTM with a time before the path sets the file's time
  --login-dir DIR     the folder a logon puts the user in, below the served root ("/home/ftp")
  --pwd-slash         PWD answers the folder with a trailing "/", as some devices do
  --pwd-reply LINE    PWD answers exactly this line
  --fail-store N      the N-th STOR of the server's life keeps half of its data and is answered
                      with --fail-store-reply (a write error in the middle of the file)
  --fail-store-reply LINE
"""
import argparse
import calendar
import logging
import os
import re
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import BufferedIteratorProducer, DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

import peer_serve


class Handler(FTPHandler):
    permit_foreign_addresses = False
    permit_privileged_ports = False
    logons = None
    commands = None
    login_dir = None
    pwd_slash = False
    pwd_reply = None
    fail_store = 0
    fail_store_reply = ""
    failing_store = False

    def on_login(self, username):
        if self.login_dir:
            self.fs.cwd = self.login_dir
        with open(self.logons, "a") as out:
            out.write(username + "\n")

    def pre_process_command(self, line, cmd, arg):
        with open(self.commands, "a") as out:
            out.write(("PASS ****" if cmd == "PASS" else line) + "\n")
        return super().pre_process_command(line, cmd, arg)

    def ftp_PWD(self, line):
        if self.pwd_reply is not None:
            self.respond(self.pwd_reply)
            return
        cwd = self.fs.cwd
        if self.pwd_slash and not cwd.endswith("/"):
            cwd += "/"
        self.respond('257 "%s" is the current directory.' % cwd.replace('"', '""'))

    def ftp_STOR(self, file, mode="w"):
        StoreCounter.stores += 1
        self.failing_store = StoreCounter.stores == self.fail_store
        return super().ftp_STOR(file, mode)

    # Active mode would make the server connect out; the program only uses passive.
    def ftp_PORT(self, line):
        self.respond("502 Active mode is not served here.")

    def ftp_EPRT(self, line):
        self.respond("502 Active mode is not served here.")


LESS = ("MLSD", "MLST", "MFMT")


class ListOnlyHandler(Handler):
    proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in LESS}
    show_all = False

    def pre_process_command(self, line, cmd, arg):
        if cmd == "LIST":
            # ls-style options before the path: "-a" shows the names that begin with a dot.
            self.show_all = False
            while arg.startswith("-"):
                option, _, arg = arg.partition(" ")
                self.show_all = self.show_all or "a" in option
        if cmd == "MDTM" and self.authenticated and re.match(r"^\d{14} ", arg):
            return self.set_time(arg[:14], self.fs.ftp2fs(arg[15:]))
        return super().pre_process_command(line, cmd, arg)

    def set_time(self, stamp, path):
        if not self.fs.isfile(path):
            self.respond("550 No such file.")
            return
        secs = calendar.timegm(time.strptime(stamp, "%Y%m%d%H%M%S"))
        os.utime(path, (secs, secs))
        self.respond("213 Modify=%s; %s" % (stamp, self.fs.fs2ftp(path)))

    def ftp_LIST(self, path):
        if self.fs.isdir(path):
            names = sorted(n for n in self.fs.listdir(path)
                           if self.show_all or not n.startswith("."))
        elif self.fs.lexists(path):
            return super().ftp_LIST(path)
        else:
            names = []  # a missing folder is listed as an empty one
        producer = BufferedIteratorProducer(self.fs.format_list(path, names))
        self.push_dtp_data(producer, isproducer=True, cmd="LIST")
        return path

    def ftp_RNTO(self, path):
        if self._rnfr and self.fs.lexists(path):
            self._rnfr = None
            self.respond("550 Cannot create a file when that file already exists.")
            return
        return super().ftp_RNTO(path)


def holding_dtp(hold):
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

    return Holding


def failing_dtp(base):
    class Failing(base):
        def handle_close(self):
            failing = self.cmd_channel.failing_store
            if self._closed or not self.receive or not failing:
                return super().handle_close()
            self.cmd_channel.failing_store = False
            self.file_obj.flush()
            self.file_obj.truncate(self.file_obj.tell() // 2)
            self._resp = (self.cmd_channel.fail_store_reply, logging.warning)
            self.close()

    return Failing


class StoreCounter:
    stores = 0


def main():
    parser = argparse.ArgumentParser()
    for name in ("root", "user", "password", "state"):
        parser.add_argument(name)
    parser.add_argument("--hold-after", type=int, default=0)
    parser.add_argument("--list-only", action="store_true")
    parser.add_argument("--login-dir")
    parser.add_argument("--pwd-slash", action="store_true")
    parser.add_argument("--pwd-reply")
    parser.add_argument("--fail-store", type=int, default=0)
    parser.add_argument("--fail-store-reply", default="451 Local error in processing.")
    parser.add_argument("--passive-host")
    args = parser.parse_args()

    handler = ListOnlyHandler if args.list_only else Handler
    handler.logons = os.path.join(args.state, "logons")
    handler.commands = os.path.join(args.state, "commands")
    handler.login_dir = args.login_dir
    handler.pwd_slash = args.pwd_slash
    handler.pwd_reply = args.pwd_reply
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler.authorizer = authorizer
    if args.hold_after > 0:
        handler.dtp_handler = holding_dtp(args.hold_after)
    if args.fail_store > 0:
        handler.dtp_handler = failing_dtp(handler.dtp_handler)
        handler.fail_store = args.fail_store
        handler.fail_store_reply = args.fail_store_reply
    if args.passive_host:
        # A server behind an address translation: PASV names a host that is not the one the
        # client reached, and EPSV, which names none, is not offered.
        handler.masquerade_address = args.passive_host
        handler.ftp_EPSV = lambda self, line: self.respond("502 Command not implemented.")
    handler.banner = "Quovane test peer ready."
    handler.auth_failed_timeout = 0  # a refused logon answers at once
    logging.basicConfig(level=logging.WARNING)
    server = FTPServer(("127.0.0.1", 0), handler)
    peer_serve.announce_port(args.state, server.socket.getsockname()[1])
    drop = os.path.join(args.state, "drop")

    def drop_on_request():
        if not os.path.exists(drop):
            return
        for channel in list(server.ioloop.socket_map.values()):
            if isinstance(channel, FTPHandler):
                channel.close()
        os.remove(drop)

    server.ioloop.call_every(0.02, drop_on_request)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
