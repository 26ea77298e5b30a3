#!/usr/bin/env bash
# Builds talvenor and polls this machine: a private snmpd on loopback answers for it, and the
# records go to standard output. Ctrl-C ends both.
#
#   ./run.sh                      poll every 10 seconds
#   ./run.sh -c talvenor.yml      with settings of your own, as for talvenor itself
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-packages build run

# The tests' packages aren't needed to run, so this configures without them; ./test.sh turns them on again.
cmake --preset release -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset release --target talvenor

# A port that nothing holds now: SOCK_DGRAM for the agent, SOCK_STREAM for the API.
free_port() {
  python3 -c "import socket; s = socket.socket(socket.AF_INET, socket.$1); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])"
}

work=$(mktemp -d)
agent=
cleanup() {
  [[ -n $agent ]] && kill "$agent" 2>/dev/null && wait "$agent" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

agent_port=$(free_port SOCK_DGRAM)
mkdir -p "$work/agent"
cat >"$work/agent/snmpd.conf" <<EOF
agentaddress udp:127.0.0.1:$agent_port
rocommunity public 127.0.0.1
sysName $(hostname)
sysLocation loopback
EOF
SNMP_PERSISTENT_DIR="$work/agent" MIBS= snmpd -f -r -Lo -C -I -smux -c "$work/agent/snmpd.conf" \
  >"$work/agent/snmpd.log" 2>&1 &
agent=$!

# The starter definitions, polled more often than a real fleet would be, so that records come soon.
cp -r etc/snmp "$work/snmp"
sed -i -E 's/poll_interval: [0-9]+/poll_interval: 10/' "$work/snmp/defaults/object_types.yml" \
  "$work/snmp/defaults/device.yml"
cat >"$work/snmp/devices/devices.yml" <<EOF
this-machine:
  ip: 127.0.0.1
  port: $agent_port
  version: 2c
  communities: [public]
  device_groups: [host]
EOF
mkdir -p "$work/state"

for _ in $(seq 50); do
  grep -q 'NET-SNMP version' "$work/agent/snmpd.log" && break
  kill -0 "$agent" 2>/dev/null || { cat "$work/agent/snmpd.log" >&2; exit 1; }
  sleep 0.1
done

echo "snmpd answers on 127.0.0.1:$agent_port; the first records come in about 10 seconds." >&2
export JZ_INPUT_SNMP_DEFAULTS_DIRECTORY_PATH="$work/snmp/defaults" \
  JZ_INPUT_SNMP_DEVICE_DEFINITIONS_DIRECTORY_PATH="$work/snmp/devices" \
  JZ_INPUT_SNMP_DEVICE_GROUP_DEFINITIONS_DIRECTORY_PATH="$work/snmp/device_groups" \
  JZ_INPUT_SNMP_OBJECT_GROUP_DEFINITIONS_DIRECTORY_PATH="$work/snmp/object_groups" \
  JZ_INPUT_SNMP_OBJECT_DEFINITIONS_DIRECTORY_PATH="$work/snmp/objects" \
  JZ_PROCESSOR_SNMP_ENUM_DEFINITIONS_DIRECTORY_PATH="$work/snmp/enums" \
  JZ_INPUT_SNMP_PERSIST_DIRECTORY_PATH="$work/state" \
  JZ_OUTPUT_STDOUT_ENABLE="${JZ_OUTPUT_STDOUT_ENABLE:-true}" \
  JZ_OUTPUT_STDOUT_ALLOWED_RECORD_TYPES="${JZ_OUTPUT_STDOUT_ALLOWED_RECORD_TYPES:-telemetry}" \
  JZ_LOGGER_LEVEL="${JZ_LOGGER_LEVEL:-warn}" \
  JZ_CALL_HOME_ENABLE="${JZ_CALL_HOME_ENABLE:-false}" \
  JZ_API_IP="${JZ_API_IP:-127.0.0.1}" \
  JZ_API_PORT="${JZ_API_PORT:-$(free_port SOCK_STREAM)}"
# In a session of its own, so that a Ctrl-C reaches it once, through this script, as do a signal
# sent to this script alone and the terminal's hang-up. A second one ends it at once.
setsid build/bin/talvenor "$@" &
collector=$!
trap 'kill -INT "$collector" 2>/dev/null || true' INT TERM HUP
while :; do
  status=0
  wait "$collector" || status=$?
  # A trapped signal ends the wait early, with a status above 128.
  ((status > 128)) && kill -0 "$collector" 2>/dev/null || break
done
exit "$status"
