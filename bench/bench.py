#!/usr/bin/python3
"""Measures the server with unit-sim and a logged-in client on loopback; prints a table and writes JSON.

Runs the release build's roomserver from a folder of its own with a settings store of its own, so that it
never touches a real installation. The client port 35400 must be free.
"""
import argparse
import json
import os
import platform
import queue
import random
import shutil
import socket
import statistics
import subprocess
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, os.environ.get("ROOM_BENCH_BUILD", "build-release"))
KEY = "Vwtpzb zqel rqkwqkn zlkeiubyjh Lmnawx."
PORT = 35400
TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def scramble(password):
    return "".join("%02X" % (ord(c) ^ ord(k)) for c, k in zip(password.encode("cp1252").decode("latin-1"), KEY))


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def resident_mb(pid):
    with open("/proc/%d/statm" % pid) as statm:
        return int(statm.read().split()[1]) * PAGE / 2**20


class Room:
    """A program folder, unit-sim on Com1 and the server, hosting and linked through AutoHost/AutoConnect."""

    def __init__(self, users=1, extra_config="", headless=False):
        self.dir = tempfile.mkdtemp(prefix="roombench-")
        self.link = os.path.join(self.dir, "unit-link")
        self.command = [os.path.join(BUILD, "src", "roomserver"), "--program-folder", self.dir] + (["--headless"] if headless else [])
        with open(os.path.join(self.dir, "Config.ini"), "w", newline="") as ini:
            ini.write("[Config]\r\nCOM=1\r\nDevice1=%s\r\nAutoHost=True\r\nAutoConnect=True\r\n%s" % (self.link, extra_config))
        store = os.path.join(self.dir, "config", "RoomControl")
        os.makedirs(store)
        with open(os.path.join(store, "Server.conf"), "w") as conf:
            conf.write("[Admin]\nName=admin\nPassword=%s\n" % scramble("admin"))
            for slot in range(1, 17):
                if slot <= users:
                    conf.write("[User%d]\nName=bench%d\nWindowType=%s\neMail=bench%d@localhost\n" % (slot, slot, scramble("bench"), slot))
                else:
                    conf.write("[User%d]\nName=leer\nWindowType=leer\neMail=leer\n" % slot)
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.dir, "config"))
        self.sim_lines = queue.Queue()
        self.sim = subprocess.Popen([os.path.join(BUILD, "tools", "unit-sim", "unit-sim"), self.link],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        threading.Thread(target=self._read_sim, daemon=True).start()
        self.server = None

    def _read_sim(self):
        for line in self.sim.stdout:
            self.sim_lines.put((time.monotonic(), line.strip()))

    def start_server(self):
        started = time.monotonic()
        self.server = subprocess.Popen(self.command, env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while True:
            try:
                socket.create_connection(("127.0.0.1", PORT), timeout=1).close()
                listening = time.monotonic() - started
                # The probe was the server's one client: let it see the close and listen again.
                time.sleep(0.3)
                return listening
            except OSError:
                if time.monotonic() - started > 20:
                    raise RuntimeError("server did not listen")
                time.sleep(0.002)

    def stop_server(self):
        if self.server:
            self.server.terminate()
            self.server.wait(10)
            self.server = None

    def sim_command(self, text):
        self.sim.stdin.write(text + "\n")
        self.sim.stdin.flush()

    def close(self):
        self.stop_server()
        self.sim.terminate()
        self.sim.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


class Client:
    def __init__(self):
        self.lines = queue.Queue()
        deadline = time.monotonic() + 20
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=2)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                return
            if not data:
                return
            now = time.monotonic()
            pending += data
            while b"\r\n" in pending:
                line, pending = pending.split(b"\r\n", 1)
                self.lines.put((now, line.decode("cp1252")))

    def send(self, text):
        self.sock.sendall(text.encode("cp1252"))

    def wait_for(self, predicate, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            stamp, line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            if predicate(line):
                return stamp, line

    def login(self):
        # The unit link comes up within a few greetings; status lines flow only after login.
        self.send("[AUTHORIZE]bench1,bench")
        self.wait_for(lambda line: line == "[AUTHORIZE]")
        self.wait_for(lambda line: line == "[STATE]UnitOn", timeout=20)

    def drain(self):
        while not self.lines.empty():
            self.lines.get_nowait()


def measure_polling(room, client, seconds):
    """CPU share, the tick periods at the client, the periods of the port requests ("=") at the unit, and for
    each tick how long after its request the client got its "[STATE]UnitOn" (sent before the request)."""
    client.drain()
    while not room.sim_lines.empty():
        room.sim_lines.get_nowait()
    pid = room.server.pid
    cpu0, wall0 = cpu_seconds(pid), time.monotonic()
    ticks = []
    deadline = wall0 + seconds
    while time.monotonic() < deadline:
        try:
            stamp, line = client.lines.get(timeout=0.5)
        except queue.Empty:
            continue
        if line == "[STATE]UnitOn":
            ticks.append(stamp)
    share = (cpu_seconds(pid) - cpu0) / (time.monotonic() - wall0) * 100
    requests = []
    while not room.sim_lines.empty():
        stamp, line = room.sim_lines.get_nowait()
        if line.startswith("recv 0x3D"):
            requests.append(stamp)
    periods = [(b - a) * 1000 for a, b in zip(ticks, ticks[1:])]
    request_periods = [(b - a) * 1000 for a, b in zip(requests, requests[1:])]
    lags = []
    for tick in ticks:
        same_tick = [r for r in requests if abs(r - tick) < 0.1]
        if same_tick:
            lags.append((tick - same_tick[0]) * 1000)
    return share, periods, request_periods, lags


def late_then_early(periods, off_ms=10):
    """Pairs of periods, one longer than 250 ms by more than off_ms and the next shorter by as much."""
    return sum(1 for a, b in zip(periods, periods[1:]) if a > 250 + off_ms and b < 250 - off_ms)


def measure_latency(room, client, count):
    latencies = []
    commands = [("[SWITCH1]on", "0x30"), ("[SWITCH1]off", "0x31")]
    while not room.sim_lines.empty():
        room.sim_lines.get_nowait()
    for i in range(count):
        time.sleep(random.uniform(0.0, 0.25))
        text, byte = commands[i % 2]
        sent = time.monotonic()
        client.send(text + "\r\n")
        while True:
            stamp, line = room.sim_lines.get(timeout=5)
            if line.startswith("recv " + byte):
                latencies.append((stamp - sent) * 1000)
                break
    return latencies


def measure_freshness(room, client, count):
    ages = []
    for i in range(count):
        state = "on" if i % 2 == 0 else "off"
        client.drain()
        changed = time.monotonic()
        room.sim_command("switch 2 " + state)
        stamp, _ = client.wait_for(lambda line: line == "[PORT2]" + state, timeout=5)
        ages.append((stamp - changed) * 1000)
        time.sleep(random.uniform(0.05, 0.3))
    return ages


def measure_mail(runs):
    """The address mail to 16 users against aiosmtpd on a loopback address of its own."""
    folder = tempfile.mkdtemp(prefix="roombench-mail-")
    address = "127.0.0.77"
    sink = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tests", "support", "smtp_sink.py"), address, "25", folder],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        if sink.stdout.readline().strip() != "listening":
            raise RuntimeError("the SMTP server did not start")
        out = subprocess.run([os.path.join(BUILD, "bench", "mail-bench"), address, str(runs)], check=True,
                             capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
        figures = json.loads(out.strip().splitlines()[-1])
        delivered = len([name for name in os.listdir(folder) if name.startswith("message-")])
        if delivered != runs:
            raise RuntimeError("%d of %d mails arrived" % (delivered, runs))
        return figures
    finally:
        sink.terminate()
        sink.wait(10)
        shutil.rmtree(folder, ignore_errors=True)


def measure_start(headless, polling_seconds):
    """Start-up to listening, median of 5, and the resident memory after polling with a client logged in."""
    room = Room(headless=headless)
    try:
        startups = []
        for _ in range(5):
            startups.append(room.start_server() * 1000)
            room.stop_server()
        room.start_server()
        client = Client()
        client.login()
        deadline = time.monotonic() + polling_seconds
        while time.monotonic() < deadline:
            client.drain()
            time.sleep(0.5)
        return statistics.median(startups), resident_mb(room.server.pid)
    finally:
        room.close()


def start_rows(results, polling_seconds):
    rows = []
    for kind, headless in (("headless", True), ("windowed (offscreen)", False)):
        startup, rss = measure_start(headless, polling_seconds)
        key = "headless" if headless else "windowed"
        results.update({key + "_startup_ms_median": startup, key + "_rss_mb": rss})
        rows.append(("%s: start-up to listening (AutoHost), median of 5" % kind, "%.0f ms" % startup, "<= 20 ms" if headless else ""))
        rows.append(("%s: resident memory, client logged in, %d s polled" % (kind, polling_seconds), "%.1f MB" % rss,
                     "<= 16 MB" if headless else ""))
    return rows


def print_rows(rows):
    width = max(len(row[0]) for row in rows)
    print("%-*s  %-28s %s" % (width, "measure", "result", "goal"))
    for name, value, goal in rows:
        print("%-*s  %-28s %s" % (width, name, value, goal))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--polling-seconds", type=int, default=60)
    parser.add_argument("--commands", type=int, default=1000)
    parser.add_argument("--freshness-samples", type=int, default=200)
    parser.add_argument("--memory-minutes", type=float, default=10)
    parser.add_argument("--mail-runs", type=int, default=5)
    parser.add_argument("--json", default=os.path.join(ROOT, "bench", "results", "bench.json"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--starts-only", action="store_true",
                        help="only start-up and resident memory of the headless and the windowed server")
    args = parser.parse_args()
    if not args.no_build:
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release", "-j2"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)

    rows = []
    results = {"date": time.strftime("%Y-%m-%d %H:%M"), "machine": "%s, %d cores" % (platform.processor() or platform.machine(), os.cpu_count())}

    if args.starts_only:
        print_rows(start_rows(results, 30))
        return

    rows += start_rows(results, 30)
    room = Room()
    try:
        startups = []
        for _ in range(5):
            startups.append(room.start_server() * 1000)
            room.stop_server()
        results["startup_ms_median"] = statistics.median(startups)
        rows.append(("start-up to listening (AutoHost), median of 5", "%.0f ms" % results["startup_ms_median"], "< 500 ms"))

        room.start_server()
        client = Client()
        client.login()
        share, periods, request_periods, lags = measure_polling(room, client, args.polling_seconds)
        results.update(cpu_share_percent=share, tick_median_ms=statistics.median(periods), tick_p99_ms=percentile(periods, 0.99),
                       tick_pairs=late_then_early(periods), request_p99_ms=percentile(request_periods, 0.99),
                       request_pairs=late_then_early(request_periods), unit_on_lag_median_ms=statistics.median(lags),
                       unit_on_lag_max_ms=max(lags))
        rows.append(("server CPU while polling, %d s" % args.polling_seconds, "%.2f %% of one core" % share, "< 2 %"))
        rows.append(("tick period seen by the client, median / p99", "%.1f / %.1f ms" % (results["tick_median_ms"], results["tick_p99_ms"]), "250 +- 10 ms"))
        rows.append(("late-then-early tick pairs (10 ms): at the client / at the unit", "%d / %d of %d" % (results["tick_pairs"], results["request_pairs"], len(periods)), ""))
        rows.append(("port request period at the unit, p99", "%.1f ms" % results["request_p99_ms"], ""))
        rows.append(("[STATE]UnitOn at the client after its tick's request, median / max", "%.1f / %.1f ms" % (results["unit_on_lag_median_ms"], results["unit_on_lag_max_ms"]), ""))

        latencies = measure_latency(room, client, args.commands)
        results.update(latency_median_ms=statistics.median(latencies), latency_p99_ms=percentile(latencies, 0.99), latency_max_ms=max(latencies))
        rows.append(("client-to-unit latency of %d commands, median / p99 / max" % args.commands,
                     "%.1f / %.1f / %.1f ms" % (results["latency_median_ms"], results["latency_p99_ms"], results["latency_max_ms"]), "< 5 / < 80 ms"))

        ages = measure_freshness(room, client, args.freshness_samples)
        results.update(freshness_median_ms=statistics.median(ages), freshness_p99_ms=percentile(ages, 0.99))
        rows.append(("status freshness, median / p99", "%.0f / %.0f ms" % (results["freshness_median_ms"], results["freshness_p99_ms"]), "p99 < 350 ms"))

        if args.memory_minutes > 0:
            samples = []
            deadline = time.monotonic() + args.memory_minutes * 60
            while time.monotonic() < deadline:
                samples.append(resident_mb(room.server.pid))
                client.drain()
                time.sleep(5)
            results.update(rss_first_mb=samples[0], rss_peak_mb=max(samples), rss_last_mb=samples[-1])
            rows.append(("resident memory over %.0f min of polling, first / peak / last" % args.memory_minutes,
                         "%.1f / %.1f / %.1f MB" % (samples[0], max(samples), samples[-1]), "< 80 MB, flat"))
    finally:
        room.close()

    if args.mail_runs > 0:
        mail = measure_mail(args.mail_runs)
        results.update(mail_wall_s_median=statistics.median(mail["wall_s"]), mail_processor_s_median=statistics.median(mail["processor_s"]))
        rows.append(("address mail to 16 users, median of %d: wall / processor" % args.mail_runs,
                     "%.3f s / %.3f s" % (results["mail_wall_s_median"], results["mail_processor_s_median"]), "< 1 s / < 0.2 s"))

    print_rows(rows)
    os.makedirs(os.path.dirname(args.json), exist_ok=True)
    with open(args.json, "w") as out:
        json.dump(results, out, indent=2)
    print("JSON: %s" % args.json)


if __name__ == "__main__":
    main()
