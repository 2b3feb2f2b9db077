#!/usr/bin/python3
"""Measures what a stranger can make the web port and the log hold: the server's resident memory over
10 s of pipelined `GET /app.js` requests whose answers are never read (four connections, opened again
whenever the server closes one), and over 10 s of pings from a web socket that has not logged in and
never reads the pongs; and the growth of the day's log from one address that connects, sends junk and
closes as fast as it can for 8 s, on the client port and on the web port. Prints a table and writes JSON.

Uses the program folder and settings store of bench.py's Room with the web client on port 35480; the
ports 35400 and 35480 must be free.
"""
import argparse
import base64
import glob
import json
import os
import socket
import subprocess
import threading
import time

import bench
from bench import ROOT, Room, resident_mb

WEB_PORT = 35480
# A ping as a browser masks it, with the largest payload a ping may carry.
MASK = b"\x01\x02\x03\x04"
PING = b"\x89\xfd" + MASK + bytes(b ^ MASK[i % 4] for i, b in enumerate(b"p" * 125))


def unread_connection(port, source):
    """A connection whose receive buffer is small and never read, so that answers pile up in the server."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.bind((source, 0))
    sock.settimeout(2)
    sock.connect(("127.0.0.1", port))
    return sock


def pipelined_requests(sock):
    request = b"GET /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" * 50
    while True:
        sock.sendall(request)


def pings_before_login(sock):
    key = base64.b64encode(os.urandom(16))
    sock.sendall(b"GET /socket HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 b"Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (WEB_PORT, key))
    pings = PING * 200
    while True:
        sock.sendall(pings)


def flood(kind, source, stop, connections):
    """Keeps one connection of the kind sending until stop is set; opens a new one when the server closes it."""
    while not stop.is_set():
        try:
            sock = unread_connection(WEB_PORT, source)
        except OSError:
            time.sleep(0.01)
            continue
        connections.append(1)
        try:
            kind(sock)
        except OSError:
            pass
        finally:
            sock.close()


def measure_memory(room, kind, source, flooders, seconds):
    stop = threading.Event()
    connections = []
    pid = room.server.pid
    start = resident_mb(pid)
    threads = [threading.Thread(target=flood, args=(kind, source, stop, connections), daemon=True) for _ in range(flooders)]
    for thread in threads:
        thread.start()
    samples = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(0.25)
        samples.append(resident_mb(pid))
    stop.set()
    for thread in threads:
        thread.join(5)
    return {"start_mb": round(start, 1), "peak_mb": round(max(samples), 1), "last_mb": round(samples[-1], 1),
            "connections": len(connections)}


def log_size(room):
    return sum(os.path.getsize(path) for path in glob.glob(os.path.join(room.dir, "*Protocol.log")))


def churn_once(port, web, source):
    try:
        sock = socket.create_connection(("127.0.0.1", port), timeout=1, source_address=(source, 0))
    except OSError:
        return False
    try:
        if web:
            key = base64.b64encode(os.urandom(16))
            sock.sendall(b"GET /socket HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                         b"Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                         % (port, key))
            sock.recv(4096)
            sock.sendall(b"\x81\x84" + MASK + bytes(b ^ MASK[i % 4] for i, b in enumerate(b"junk")))
        else:
            sock.sendall(b"junk")
        sock.recv(4096)
    except OSError:
        pass
    finally:
        sock.close()
    return True


def measure_churn(room, port, web, source, seconds):
    before = log_size(room)
    connections = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        connections += churn_once(port, web, source)
    time.sleep(0.5)
    return {"connections": connections, "log_growth_kb": round((log_size(room) - before) / 1024, 1)}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--json", default=os.path.join(ROOT, "bench", "results", "webport.json"))
    parser.add_argument("--build-dir", default=bench.BUILD, help="the build to run (default: build-release)")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    bench.BUILD = os.path.abspath(args.build_dir)
    if not args.no_build:
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release", "-j2"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)

    results = {"date": time.strftime("%Y-%m-%d %H:%M")}
    room = Room(extra_config="[Web]\r\nEnabled=True\r\nPort=%d\r\n" % WEB_PORT)
    try:
        room.start_server()
        # Each from an address of its own: the connections of one count toward the churn of another.
        results["pipelined_app_js"] = measure_memory(room, pipelined_requests, "127.0.0.2", 4, 10)
        results["pings_before_login"] = measure_memory(room, pings_before_login, "127.0.0.3", 1, 10)
        results["churn_client_port"] = measure_churn(room, bench.PORT, False, "127.0.0.4", 8)
        results["churn_web_port"] = measure_churn(room, WEB_PORT, True, "127.0.0.5", 8)
    finally:
        room.close()

    for name in ("pipelined_app_js", "pings_before_login"):
        r = results[name]
        print("%-22s resident memory start / peak / last: %.1f / %.1f / %.1f MB (%d connections)  goal: peak "
              "within 10 MB of start" % (name, r["start_mb"], r["peak_mb"], r["last_mb"], r["connections"]))
    for name in ("churn_client_port", "churn_web_port"):
        r = results[name]
        print("%-22s %d connections in 8 s, log grew %.1f kB  goal < 64 kB" % (name, r["connections"], r["log_growth_kb"]))
    os.makedirs(os.path.dirname(args.json), exist_ok=True)
    with open(args.json, "w") as out:
        json.dump(results, out, indent=2)
    print("JSON: %s" % args.json)


if __name__ == "__main__":
    main()
