#!/usr/bin/python3
"""Runs the server for a long time with unit-sim and a client that sends a command every 100 ms and
reconnects every minute. Reports crashes, the longest gap between status ticks the client saw, and how the
server's resident memory grew after the first minute. Uses the release build (bench/bench.py builds it).
"""
import argparse
import json
import os
import queue
import statistics
import time

import bench


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--json", default=os.path.join(bench.ROOT, "bench", "results", "soak.json"))
    args = parser.parse_args()

    room = bench.Room()
    samples, gaps, commands, sessions = [], [], 0, 0
    try:
        room.start_server()
        started = time.monotonic()
        end = started + args.minutes * 60
        next_sample = started
        while time.monotonic() < end:
            client = bench.Client()
            client.login()
            sessions += 1
            session_end = min(end, time.monotonic() + 60)
            last_tick = None
            next_command = time.monotonic()
            while time.monotonic() < session_end:
                if time.monotonic() >= next_command:
                    client.send("[SWITCH%d]%s\r\n" % (commands % 4 + 1, "on" if commands % 8 < 4 else "off"))
                    commands += 1
                    next_command += 0.1
                try:
                    stamp, line = client.lines.get(timeout=0.02)
                    if line == "[STATE]UnitOn":
                        if last_tick is not None:
                            gaps.append((stamp - last_tick) * 1000)
                        last_tick = stamp
                except queue.Empty:
                    pass
                if time.monotonic() >= next_sample:
                    if room.server.poll() is not None:
                        raise RuntimeError("the server ended with %s" % room.server.returncode)
                    samples.append((time.monotonic() - started, bench.resident_mb(room.server.pid)))
                    next_sample += 10
            client.send("[DISCONNECT]\r\n")
            client.sock.close()
            time.sleep(0.3)
        alive = room.server.poll() is None
    finally:
        room.close()

    after_first_minute = [mb for at, mb in samples if at >= 60]
    growth = max(after_first_minute) - after_first_minute[0] if after_first_minute else 0.0
    results = {
        "minutes": args.minutes, "sessions": sessions, "commands": commands, "server_alive": alive,
        "tick_gap_median_ms": statistics.median(gaps), "tick_gap_max_ms": max(gaps),
        "ticks_over_400ms": sum(1 for gap in gaps if gap > 400),
        "rss_after_first_minute_mb": after_first_minute[0] if after_first_minute else None,
        "rss_growth_after_first_minute_mb": growth,
    }
    os.makedirs(os.path.dirname(args.json), exist_ok=True)
    with open(args.json, "w") as out:
        json.dump(results, out, indent=2)
    for key, value in results.items():
        print("%-34s %s" % (key, value))
    if not alive or growth >= 2:
        raise SystemExit(1)


if __name__ == "__main__":
    main()
