#!/usr/bin/env bash
# Installs what the project needs, builds it, starts the local sandbox platform
# and runs the program against it. The sandbox stops when the program closes.
#   BUILD_DIR            build folder (default ./build)
#   QUILLO_SANDBOX_PORT  the sandbox's port on 127.0.0.1 (default 8460)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
port="${QUILLO_SANDBOX_PORT:-8460}"

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port on 127.0.0.1 is already in use, so the sandbox cannot start." >&2
    echo "Stop what listens there, or choose another port: QUILLO_SANDBOX_PORT=8470 $0" >&2
    exit 1
fi

"$root/scripts/install-deps.sh"
BUILD_DIR="$build" "$root/scripts/build.sh"
bin="$build/bin"


random_hex() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }
random_digits() {
    local out="" byte
    for byte in $(od -An -tu1 -N"$1" /dev/urandom); do out+=$((byte % 10)); done
    printf '%s' "$out"
}
ini_value() { sed -n "s/^$2=//p" "$1" | head -n 1 | tr -d '\r'; }

# The sandbox's own configuration: random on the first run, never built in.
config="$build/sandbox.ini"
if [ ! -f "$config" ]; then
    (
        umask 077
        cat >"$config" <<EOF
[sandbox]
app_key=3$(random_digits 9)
app_secret=$(random_hex 16)
redirect_uri=http://127.0.0.1:$port/oauth2/default.html
account=tester@quillo.local
password=$(random_hex 6)
EOF
    )
    echo "Created $config"
fi
chmod 600 "$config"
key="$(ini_value "$config" app_key)"
secret="$(ini_value "$config" app_secret)"
redirect="$(ini_value "$config" redirect_uri)"
case "$redirect" in
    "http://127.0.0.1:$port/"*) ;;
    *) echo "Warning: $config registers redirect_uri=$redirect, which is not on port $port." >&2 ;;
esac

out="$build/sandbox.out"
log="$build/sandbox.log"
: >"$out"
"$bin/quillo-sandbox" --config "$config" --port "$port" >"$out" 2>"$log" &
sandbox=$!
stop_sandbox() {
    kill "$sandbox" 2>/dev/null || true
    wait "$sandbox" 2>/dev/null || true
}
trap stop_sandbox EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 100); do
    grep -q '^listening on ' "$out" && break
    if ! kill -0 "$sandbox" 2>/dev/null; then
        echo "The sandbox did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
done
url="$(sed -n 's/^listening on //p' "$out")"
if [ -z "$url" ]; then
    echo "The sandbox did not report that it is listening; see $log" >&2
    exit 1
fi
echo "Sandbox platform: $url (requests are logged to $log)"

# The program's settings, only when it has none: never overwrite the user's.
settings="$bin/setting.ini"
if [ ! -f "$settings" ]; then
    (
        umask 077
        cat >"$settings" <<EOF
[Quillo]
baseUrl=$url/2/{0}
authorizeUrl=$url/oauth2/authorize
tokenUrl=$url/oauth2/access_token
App_Key=$key
App_Secret=$secret
redirect_uri=$redirect
code=
access_Token=
expires=
remind=
uid=
EOF
    )
    echo "Wrote $settings for the sandbox"
elif [ "$(ini_value "$settings" App_Key)" != "$key" ]; then
    echo "Note: $settings already exists and names another App_Key than the sandbox;" >&2
    echo "      delete it to have it written for the sandbox again." >&2
fi

echo "Test account: $(ini_value "$config" account)   password: $(ini_value "$config" password)"

if [ -x "$bin/quillo-bench" ]; then
    status=0
    "$bin/quillo-bench" || status=$?
    exit "$status"
fi
echo "The program $bin/quillo-bench has not been built; the sandbox keeps running for curl." >&2
echo "Press Ctrl-C to stop it." >&2
wait "$sandbox"
