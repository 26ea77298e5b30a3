#!/usr/bin/env python3
"""Runs talvenor against a flaky simulated fleet for a bounded time, on loopback, and judges what it kept.

    bench/soak.py --fleet FLEET.cpp [--devices 1000] [--minutes 10] [--loss 0.02] TALVENOR

The fleet loses packets and restarts twice, the definitions are applied again every minute, the receiver
stalls and later dies for a while, and talvenor is killed with SIGKILL and started again on its state.
Afterwards every device must be polled again unaided, and with the devices withdrawn and the receiver stalled a
SIGTERM must deliver every record that was made. Memory and descriptors are printed by minute, to be seen flat.
"""
import argparse, http.server, json, os, pathlib, re, shutil, signal, socket, subprocess, sys, tempfile
import threading, time, urllib.request

HERE = pathlib.Path(__file__).resolve().parent
DEVICE = re.compile(rb'"system\.ip\.addr":"([0-9.]+)"')


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(type=kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Receiver:
    """An HTTP sink that counts records, and that can be told to stall or to be gone."""

    def __init__(self):
        self.lock, self.answering, self.records, self.seen = threading.Lock(), threading.Event(), {}, {}
        self.ports, self.servers = {}, {}
        self.answering.set()

    def start(self, name):
        receiver = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                receiver.answering.wait()
                if receiver.servers.get(name) is None:  # gone: drop the connection unanswered
                    self.close_connection = True
                    return
                now = time.monotonic()
                with receiver.lock:
                    for line in body.splitlines():
                        if b'"prometheus' in line:
                            continue
                        receiver.records[name] = receiver.records.get(name, 0) + 1
                        if match := DEVICE.search(line):
                            receiver.seen[match.group(1).decode()] = now
                self.send_response(200), self.send_header("Content-Length", "2"), self.end_headers()
                self.wfile.write(b"{}")

            def log_message(self, *_):
                pass

        port = self.ports.setdefault(name, free_port())
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        server.daemon_threads = True
        self.servers[name] = server
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return port

    def stop(self, name):
        server = self.servers.pop(name)
        server.shutdown(), server.server_close()

    def count(self, name):
        with self.lock:
            return self.records.get(name, 0)


class Collector:
    def __init__(self, executable, settings, log):
        self.executable, self.settings, self.log = executable, settings, log
        self.process = None

    def start(self, receiver_port):
        settings = {**self.settings, "JZ_OUTPUT_GENERIC_HTTP_ADDRESSES": f"127.0.0.1:{receiver_port}"}
        self.process = subprocess.Popen([self.executable], env={**os.environ, **settings},
                                        stdout=open(self.log, "a"), stderr=subprocess.STDOUT)

    def api(self, path, method="GET"):
        url = f"http://127.0.0.1:{self.settings['JZ_API_PORT']}{path}"
        with urllib.request.urlopen(urllib.request.Request(url, method=method), timeout=40) as answer:
            return answer.read().decode()

    def metric(self, name):
        total = 0.0
        for line in self.api("/metrics").splitlines():
            if line.startswith(name + "{") or line.startswith(name + " "):
                total += float(line.rsplit(" ", 1)[1])
        return total

    def usage(self):
        status = pathlib.Path(f"/proc/{self.process.pid}/status").read_text()
        rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1)) // 1024
        return rss, len(os.listdir(f"/proc/{self.process.pid}/fd"))


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return
        except OSError:
            pass
        time.sleep(0.5)
    raise SystemExit(f"gave up waiting for {what}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("talvenor")
    parser.add_argument("--devices", type=int, default=1000)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--loss", type=float, default=0.02)
    parser.add_argument("--interval", type=int, default=30)
    parser.add_argument("--fleet", required=True, help="the source of the device simulator")
    run = parser.parse_args()
    span = run.minutes * 60
    home = pathlib.Path(tempfile.mkdtemp(prefix="soak-"))
    try:
        return soak(run, span, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def soak(run, span, home):
    fleet_exe = home / "fleet"
    subprocess.run(["g++", "-std=c++20", "-O2", "-pthread", run.fleet, "-o", fleet_exe], check=True)
    agent_port = free_port(socket.SOCK_DGRAM)
    fleet_seconds = str(int(span + 300))  # it ends by itself even if this script does not

    def start_fleet():
        return subprocess.Popen([fleet_exe, "--port", str(agent_port), "--interfaces", "16", "--loss", str(run.loss),
                                 "--seconds", fleet_seconds], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    addresses = [f"127.1.{i // 250}.{i % 250 + 1}" for i in range(run.devices)]
    definitions = home / "snmp"
    shutil.copytree(HERE.parent / "etc/snmp", definitions)
    (definitions / "defaults/device.yml").write_text(json.dumps(
        {"default": {"port": agent_port, "version": "2c", "communities": ["public"], "poll_interval": run.interval}}))
    (definitions / "defaults/object_types.yml").write_text(
        json.dumps({kind: {"poll_interval": run.interval} for kind in ("system", "netif", "processor", "storage")}))
    devices = definitions / "devices/devices.yml"
    devices.write_text("".join(f"d{ip}:\n  ip: {ip}\n  device_groups: [network_device]\n" for ip in addresses))
    (home / "state").mkdir()
    settings = {f"JZ_INPUT_SNMP_{kind.upper()}_DEFINITIONS_DIRECTORY_PATH": str(definitions / f"{kind}s")
                for kind in ("device", "device_group", "object_group", "object")}
    settings.update(JZ_INPUT_SNMP_DEFAULTS_DIRECTORY_PATH=str(definitions / "defaults"),
                    JZ_INPUT_SNMP_PERSIST_DIRECTORY_PATH=str(home / "state"),
                    JZ_PROCESSOR_SNMP_ENUM_DEFINITIONS_DIRECTORY_PATH=str(definitions / "enums"),
                    JZ_CALL_HOME_ENABLE="false", JZ_API_IP="127.0.0.1", JZ_API_PORT=str(free_port()),
                    JZ_OUTPUT_GENERIC_HTTP_ENABLE="true", JZ_LOGGER_LEVEL="warn")

    receiver = Receiver()
    fleet = start_fleet()
    collector = Collector(run.talvenor, settings, home / "talvenor.log")
    samples, events = [], []
    started = time.monotonic()

    def at(share):
        time.sleep(max(0.0, started + share * span - time.monotonic()))

    def event(text):
        events.append((round(time.monotonic() - started), text))
        print(f"{events[-1][0]:5d} s  {text}", flush=True)

    stop_sampling = threading.Event()

    def sample():
        while not stop_sampling.wait(10):
            try:
                samples.append((round(time.monotonic() - started), *collector.usage()))
            except (OSError, AttributeError):
                pass

    def reapply():
        force = False
        while not stop_sampling.wait(60):
            force = not force
            try:
                collector.api(f"/api/v1/snmp/apply-definitions?force_rediscovery={str(force).lower()}", "POST")
            except OSError as failure:  # while the collector is down, or the input is busy
                event(f"apply-definitions: {failure}")

    try:
        collector.start(receiver.start("first"))
        event(f"{run.devices} devices, {run.loss:.0%} loss, every {run.interval} s")
        threading.Thread(target=sample, daemon=True).start()
        threading.Thread(target=reapply, daemon=True).start()

        at(0.2); fleet.kill(), fleet.wait(); fleet = start_fleet(); event("the agents restart")
        at(0.3); receiver.answering.clear(); event("the receiver stalls")
        at(0.35); receiver.answering.set(); event("the receiver answers again")
        at(0.42); receiver.stop("first"); event("the receiver dies")
        at(0.47); receiver.start("first"); event("the receiver is back")
        at(0.55); collector.process.kill(); collector.process.wait(); event("talvenor is killed")
        collector.start(receiver.start("second")); event("talvenor starts again, delivering elsewhere")
        at(0.7); fleet.kill(), fleet.wait(); fleet = start_fleet(); disrupted = time.monotonic()
        event("the agents restart")
        at(0.95)

        missing = [ip for ip in addresses if receiver.seen.get(ip, 0) < disrupted]
        event(f"polled again since the last restart of the agents: {run.devices - len(missing)} of {run.devices}")

        # The last act: records held up behind a stalled receiver must all arrive after a SIGTERM.
        receiver.answering.clear()
        devices.write_text("")
        collector.api("/api/v1/snmp/apply-definitions?force_rediscovery=true", "POST")
        last = [-1.0]

        def settled():
            now = collector.metric("snmp_processor_records_total")
            settled, last[0] = now == last[0], now
            return settled
        wait_for(settled, 120, "the processor to make no more records")
        made = last[0]
        collector.process.send_signal(signal.SIGTERM)
        time.sleep(2)
        receiver.answering.set()
        status = collector.process.wait(timeout=150)
        stop_sampling.set()
        second = receiver.count("second")
        event(f"after SIGTERM: status {status}, made {int(made)}, delivered {second}")
    finally:
        stop_sampling.set()
        for process in (collector.process, fleet):
            if process and process.poll() is None:
                process.kill()
                process.wait()

    restarted = next(t for t, text in events if text.startswith("talvenor starts again"))
    for name, rows in (("first run", [s for s in samples if s[0] < restarted]),
                       ("second run", [s for s in samples if s[0] > restarted])):
        if rows:
            third = max(1, len(rows) // 3)
            print(f"{name}: RSS MiB {rows[third][1]} -> {rows[-1][1]} (peak {max(r[1] for r in rows)}), "
                  f"descriptors {rows[third][2]} -> {rows[-1][2]} (peak {max(r[2] for r in rows)})")
            print("  RSS MiB by minute: " + " ".join(str(r[1]) for r in rows[::6]))
    ok = not missing and int(made) == second and status == 0
    print("PASS" if ok else f"FAIL: {len(missing)} devices not polled again, {int(made) - second} records lost")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
