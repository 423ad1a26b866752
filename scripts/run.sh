#!/usr/bin/env bash
# Installs what the project needs (only when something is missing), builds the
# program and the sandbox, starts the local sandbox platform and runs the
# program against it. The sandbox stops when the program closes; stopping this
# script (Ctrl-C, TERM, hang-up) stops both.
#   BUILD_DIR            build folder (default ./build)
#   QUILLO_SANDBOX_PORT  the sandbox's port on 127.0.0.1 (default 8460)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
port="${QUILLO_SANDBOX_PORT:-8460}"
case "$port" in
    '' | *[!0-9]*) echo "QUILLO_SANDBOX_PORT must be a port number, not '$port'." >&2; exit 1 ;;
esac
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "QUILLO_SANDBOX_PORT must lie between 1 and 65535, not $port." >&2
    exit 1
fi

# The program is a desktop window: without a display it could only abort.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "The program opens a window and needs a desktop session, but no display is set" >&2
    echo "(neither DISPLAY nor WAYLAND_DISPLAY). Run it on a desktop, or under a virtual one:" >&2
    echo "    xvfb-run -a -s \"-screen 0 1920x1080x24\" $0" >&2
    exit 1
fi

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port on 127.0.0.1 is already in use, so the sandbox cannot start." >&2
    echo "Stop what listens there, or choose another port: QUILLO_SANDBOX_PORT=8470 $0" >&2
    exit 1
fi

"$root/scripts/install-deps.sh"
# Only what a run needs; a configured folder reconfigures itself when needed.
# The documentation root is built in (the program reads no environment): a run
# on another port configures it anew, which rebuilds one file. The flags are
# scripts/build.sh's, so that scripts/test.sh afterwards builds only the rest.
doc_root="http://127.0.0.1:$port"
if [ ! -f "$build/build.ninja" ] ||
    ! grep -qxF "DocSiteRoot:STRING=$doc_root" "$build/CMakeCache.txt" 2>/dev/null ||
    ! grep -qxF "QUILLO_WERROR:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$root" -B "$build" -G Ninja -DQUILLO_WERROR=ON -DDocSiteRoot="$doc_root" >/dev/null
fi
cmake --build "$build" --target quillo-bench quillo-sandbox --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bin="$build/bin"

random_hex() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }
random_digits() {
    local out="" byte
    for byte in $(od -An -tu1 -N"$1" /dev/urandom); do out+=$((byte % 10)); done
    printf '%s' "$out"
}

# INI reading and writing as the program's engine does it: section and key
# names without regard to case, spaces around a value dropped, a write
# replacing the value in place (or appending the key at the end of its
# section) and leaving every other line as it was, through a temporary file.
ini_get() { # FILE SECTION KEY
    S="$2" K="$3" awk '
        function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
        { sub(/\r$/, "") }
        /^[ \t]*\[/ { name = trim($0); in_s = tolower(name) == "[" tolower(ENVIRON["S"]) "]"; next }
        in_s && index($0, "=") {
            if (tolower(trim(substr($0, 1, index($0, "=") - 1))) != tolower(ENVIRON["K"])) next
            v = trim(substr($0, index($0, "=") + 1))
            if (v ~ /^".*"$/ && length(v) >= 2) v = substr(v, 2, length(v) - 2)
            print v; exit
        }' "$1"
}
ini_set() { # FILE SECTION KEY VALUE
    local tmp
    tmp="$(mktemp "$1.XXXXXX")"
    S="$2" K="$3" V="$4" awk '
        function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
        {
            line = $0; cr = sub(/\r$/, "", line) ? "\r" : ""
            if (line ~ /^[ \t]*\[/) {
                if (in_s && !done) { print ENVIRON["K"] "=" ENVIRON["V"] cr; done = 1 }
                for (i = 0; i < blank; i++) print blanks[i]; blank = 0
                in_s = tolower(trim(line)) == "[" tolower(ENVIRON["S"]) "]"; seen = seen || in_s
                print $0; next
            }
            if (in_s && !done && trim(line) == "") { blanks[blank++] = $0; next }
            for (i = 0; i < blank; i++) print blanks[i]; blank = 0
            if (in_s && !done && index(line, "=") &&
                tolower(trim(substr(line, 1, index(line, "=") - 1))) == tolower(ENVIRON["K"])) {
                print trim(substr(line, 1, index(line, "=") - 1)) "=" ENVIRON["V"] cr; done = 1; next
            }
            print $0
        }
        END {
            if (in_s && !done) { print ENVIRON["K"] "=" ENVIRON["V"]; done = 1 }
            for (i = 0; i < blank; i++) print blanks[i]
            if (!seen) { print "[" ENVIRON["S"] "]"; print ENVIRON["K"] "=" ENVIRON["V"] }
        }' "$1" >"$tmp"
    chmod 600 "$tmp"
    mv -f "$tmp" "$1"
}

url="http://127.0.0.1:$port"
default_redirect="$url/oauth2/default.html"
# A value the run command wrote for a sandbox on some port of this machine.
sandbox_address() { # VALUE PATH
    [[ "$1" =~ ^http://127\.0\.0\.1:[0-9]+(/.*)$ ]] && [ "${BASH_REMATCH[1]}" = "$2" ]
}

# The sandbox's own configuration: random on the first run, never built in.
config="$build/sandbox.ini"
if [ ! -f "$config" ]; then
    (
        umask 077
        cat >"$config" <<EOF2
[sandbox]
app_key=3$(random_digits 9)
app_secret=$(random_hex 16)
redirect_uri=$default_redirect
account=tester@quillo.local
password=$(random_hex 6)
EOF2
    )
    echo "Created $config"
fi
chmod 600 "$config"
redirect="$(ini_get "$config" sandbox redirect_uri)"
if [ "$redirect" != "$default_redirect" ]; then
    if sandbox_address "$redirect" /oauth2/default.html; then
        ini_set "$config" sandbox redirect_uri "$default_redirect"
        redirect="$default_redirect"
        echo "The sandbox now registers redirect_uri=$redirect (port $port)."
    else
        echo "Note: $config registers redirect_uri=$redirect, which is not on port $port." >&2
    fi
fi
key="$(ini_get "$config" sandbox app_key)"
secret="$(ini_get "$config" sandbox app_secret)"

out="$build/sandbox.out"
log="$build/sandbox.log"
: >"$out"
# Grants, statuses and pictures live in this file from run to run.
"$bin/quillo-sandbox" --config "$config" --port "$port" --database "$build/sandbox.db" >"$out" 2>"$log" &
sandbox=$!
program=""
stop_all() {
    trap - EXIT INT TERM HUP
    if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
    kill "$sandbox" 2>/dev/null || true
    if [ -n "$program" ]; then wait "$program" 2>/dev/null || true; fi
    wait "$sandbox" 2>/dev/null || true
}
trap stop_all EXIT
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM
trap 'stop_all; exit 129' HUP

for _ in $(seq 1 100); do
    grep -q '^listening on ' "$out" && break
    if ! kill -0 "$sandbox" 2>/dev/null; then
        echo "The sandbox did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^listening on ' "$out"; then
    echo "The sandbox did not report that it is listening; see $log" >&2
    exit 1
fi
echo "Sandbox platform: $url (requests are logged to $log; its store is $build/sandbox.db)"

# The program's settings. The run command manages the sandbox's keys only:
# on a first run it writes the whole file; later it brings each managed key to
# this sandbox and port when the key holds a sandbox value (or nothing), and
# leaves a value of the user's own alone. Every other key stays as it is.
settings="$bin/setting.ini"
if [ ! -f "$settings" ]; then
    (
        umask 077
        cat >"$settings" <<EOF2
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
EOF2
    )
    echo "Wrote $settings for the sandbox"
else
    changed=() kept=()
    manage() { # KEY WANTED IS_SANDBOX_VALUE...
        local name="$1" want="$2" have
        shift 2
        have="$(ini_get "$settings" Quillo "$name")"
        [ "$have" = "$want" ] && return 0
        if [ -z "$have" ] || "$@" "$have"; then
            ini_set "$settings" Quillo "$name" "$want"
            changed+=("$name")
        else
            kept+=("$name")
        fi
    }
    at() { sandbox_address "$2" "$1"; }
    is() { [ "$2" = "$1" ]; }
    manage baseUrl "$url/2/{0}" at "/2/{0}"
    manage authorizeUrl "$url/oauth2/authorize" at /oauth2/authorize
    manage tokenUrl "$url/oauth2/access_token" at /oauth2/access_token
    manage App_Key "$key" is "$key"
    manage App_Secret "$secret" is "$secret"
    manage redirect_uri "$redirect" at /oauth2/default.html
    if [ "${#changed[@]}" -gt 0 ]; then
        echo "Brought ${changed[*]} in $settings to the sandbox on port $port"
    fi
    if [ "${#kept[@]}" -gt 0 ]; then
        echo "Note: $settings holds values of your own for ${kept[*]}; they are kept." >&2
        echo "      Delete the file to have it written for the sandbox again." >&2
    fi
fi

echo "Test account: $(ini_get "$config" sandbox account)   password: $(ini_get "$config" sandbox password)"

# In the background, so that a signal to this script is acted on at once.
"$bin/quillo-bench" &
program=$!
status=0
wait "$program" || status=$?
program=""
exit "$status"
