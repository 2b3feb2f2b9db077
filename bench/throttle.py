#!/usr/bin/python3
"""Measures the login throttle: a guesser on 127.0.0.1 tries wrong passwords for a minute, as fast as the
server answers, while a user on 127.0.0.2 logs in every two seconds. Prints a table and writes JSON.

Uses the release build and the program folder and settings store of bench.py's Room; the client port 35400
must be free.
"""
import argparse
import json
import os
import socket
import statistics
import subprocess
import threading
import time

from bench import PORT, ROOT, Room


def connect(source, deadline):
    """A connection from the source address, once the server listens (it serves one client at a time)."""
    while time.monotonic() < deadline:
        try:
            return socket.create_connection(("127.0.0.1", PORT), timeout=2, source_address=(source, 0))
        except OSError:
            time.sleep(0.005)
    return None


def read_line(sock, timeout):
    sock.settimeout(timeout)
    data = b""
    while not data.endswith(b"\r\n"):
        chunk = sock.recv(4096)
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data.decode("cp1252").split("\r\n")[0]


def guess(seconds, answers, started):
    """Wrong logins, each sent as soon as the last one is answered; a new connection after each answer."""
    deadline = started + seconds
    attempt = 0
    while time.monotonic() < deadline:
        sock = connect("127.0.0.1", deadline)
        if sock is None:
            return
        try:
            attempt += 1
            sock.sendall(("[AUTHORIZE]bench1,wrong%d" % attempt).encode("cp1252"))
            line = read_line(sock, max(0.1, deadline - time.monotonic()))
            if line == "[ERROR]Unknown User or Password":
                answers.append(time.monotonic() - started)
        except (OSError, ConnectionError):
            pass
        finally:
            sock.close()


def log_in(seconds, latencies, started):
    deadline = started + seconds
    while time.monotonic() < deadline:
        sock = connect("127.0.0.2", deadline)
        if sock is None:
            return
        try:
            sent = time.monotonic()
            sock.sendall(b"[AUTHORIZE]bench1,bench")
            if read_line(sock, 5) == "[AUTHORIZE]":
                latencies.append((time.monotonic() - sent) * 1000)
        except (OSError, ConnectionError):
            pass
        finally:
            sock.close()
        time.sleep(2)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--json", default=os.path.join(ROOT, "bench", "results", "throttle.json"))
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release", "-j2"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)

    room = Room()
    answers, latencies = [], []
    try:
        room.start_server()
        started = time.monotonic()
        threads = [threading.Thread(target=guess, args=(args.seconds, answers, started)),
                   threading.Thread(target=log_in, args=(args.seconds, latencies, started))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        room.close()

    results = {"date": time.strftime("%Y-%m-%d %H:%M"), "wrong_login_answers": len(answers),
               "answer_times_s": [round(t, 2) for t in answers], "other_logins": len(latencies),
               "other_login_ms_median": statistics.median(latencies) if latencies else None,
               "other_login_ms_max": max(latencies) if latencies else None}
    print("answers to wrong logins from one address in %d s: %d (at %s s)  goal <= 10"
          % (args.seconds, len(answers), ", ".join("%.1f" % t for t in answers)))
    if latencies:
        print("logins from another address meanwhile: %d, answered in median %.1f / max %.1f ms  goal < 100 ms"
              % (len(latencies), results["other_login_ms_median"], results["other_login_ms_max"]))
    os.makedirs(os.path.dirname(args.json), exist_ok=True)
    with open(args.json, "w") as out:
        json.dump(results, out, indent=2)
    print("JSON: %s" % args.json)


if __name__ == "__main__":
    main()
