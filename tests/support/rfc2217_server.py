#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An RFC 2217 device server over a pseudo-terminal, built on pyserial's PortManager.

Started by the tests of the network port and of the programs over it: it listens on 127.0.0.1
at a port the system picks, prints "listening PORT", and serves one client at a time until it
is killed. What the client sets is logged on standard output ("set baud rate: 19200", ...).

--refuse-speed N makes the line refuse that speed, as a device server's UART refuses one it
cannot make: the server then answers with the speed it keeps.
"""
import argparse
import logging
import socket
import sys
import termios
import threading

import serial
import serial.rfc2217
import serial.serialposix


def pty_line(refused_speeds):
    class PtyLine(serial.serialposix.Serial):
        """A pseudo-terminal: no modem-control lines to raise or read."""

        def _update_dtr_state(self):
            pass

        def _update_rts_state(self):
            pass

        @property
        def cts(self):
            return False

        @property
        def dsr(self):
            return False

        @property
        def ri(self):
            return False

        @property
        def cd(self):
            return False

        def _reconfigure_port(self, force_update=False):
            if self._baudrate in refused_speeds:
                raise ValueError("speed {} refused".format(self._baudrate))
            try:
                super()._reconfigure_port(force_update)
            except (OSError, termios.error, serial.SerialException) as e:
                raise ValueError(str(e))

    return PtyLine


class Connection:
    """What PortManager writes to: the client's socket."""

    def __init__(self, sock):
        self.sock = sock
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.sock.sendall(data)


def serve(line, client, logger):
    connection = Connection(client)
    manager = serial.rfc2217.PortManager(line, connection, logger=logger)
    alive = threading.Event()
    alive.set()

    def line_to_client():
        while alive.is_set():
            try:
                data = line.read(line.in_waiting or 1)
            except serial.SerialException:
                break
            if data:
                try:
                    connection.write(b"".join(manager.escape(data)))
                except OSError:
                    break

    reader = threading.Thread(target=line_to_client, daemon=True)
    reader.start()
    try:
        while True:
            data = client.recv(4096)
            if not data:
                break
            line.write(b"".join(manager.filter(data)))
    except OSError:
        pass
    finally:
        alive.clear()
        reader.join()
        client.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("device")
    parser.add_argument("--refuse-speed", type=int, action="append", default=[])
    args = parser.parse_args()

    logging.basicConfig(stream=sys.stdout, level=logging.INFO, format="%(message)s")
    logger = logging.getLogger("server")
    line = pty_line(set(args.refuse_speed))(args.device, 9600, timeout=0.05)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("listening {}".format(listener.getsockname()[1]), flush=True)
    while True:
        client, _ = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        serve(line, client, logger)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
