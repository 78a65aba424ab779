#!/usr/bin/env python3
"""An X server's socket that drops the first connections it takes, as a server resetting itself
(its last client gone) drops those that come in meanwhile, and passes every later one on to the
real server.

    xreset_proxy.py SOCKET REAL_SOCKET DROPS

Listens at SOCKET; the first DROPS connections are closed unread; each later one is joined to a
new connection to REAL_SOCKET, bytes both ways, until either side closes. Ends on SIGTERM."""
import socket
import sys
import threading


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for s in (sink, source):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def main():
    path, real, drops = sys.argv[1], sys.argv[2], int(sys.argv[3])
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(64)
    taken = 0
    while True:
        client, _ = server.accept()
        taken += 1
        if taken <= drops:
            client.close()
            continue
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            upstream.connect(real)
        except OSError:
            client.close()
            continue
        for a, b in ((client, upstream), (upstream, client)):
            threading.Thread(target=pump, args=(a, b), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
