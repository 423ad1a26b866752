#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# When all of them are present already it only says so (a dpkg query, no
# network, no sudo); otherwise it updates the package lists and installs the
# whole set. Uses sudo when not root. QUILLO_INSTALL_ALWAYS=1 installs anyway.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-webengine-dev libgl-dev libxcb1-dev libfontconfig-dev
  qt6-translations-l10n
  libpcre2-dev libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libboost-dev libjemalloc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils openbox fonts-wqy-microhei imagemagick
  curl python3 python3-jsonschema time wrk nginx-light
  clang libclang-rt-14-dev
)

# npm fetches the HAR schema the HAR export's test validates against; a
# machine that has Node.js with its npm already keeps it.
command -v npm >/dev/null 2>&1 || packages+=(npm)

# The published HAR 1.2 JSON schema (npm package har-schema, this version
# only) into the build folder, where the test looks for it.
har_schema_version=2.0.0
fetch_har_schema() {
  local root build
  root="$(cd "$(dirname "$0")/.." && pwd)"
  build="${BUILD_DIR:-$root/build}"
  if [ "$(sed -n 's/^ *"version": "\(.*\)",$/\1/p' \
      "$build/npm/node_modules/har-schema/package.json" 2>/dev/null)" = "$har_schema_version" ]; then
    return 0
  fi
  mkdir -p "$build/npm"
  npm install --prefix "$build/npm" --no-save --no-package-lock --no-audit --no-fund \
    "har-schema@$har_schema_version"
}

missing() {
  local installed
  installed="$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$2 == "installed" { print $1 }' || true)"
  local p
  for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || printf '%s\n' "$p"
  done
}

if [ "${QUILLO_INSTALL_ALWAYS:-0}" != 1 ]; then
  absent="$(missing)"
  if [ -z "$absent" ]; then
    echo "All ${#packages[@]} Debian packages the project needs are installed."
    fetch_har_schema
    exit 0
  fi
  echo "Missing Debian packages: $(echo $absent)"
fi

# sudo resets the environment: the setting has to be part of its command line,
# or debconf falls back to asking on the terminal.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo DEBIAN_FRONTEND=noninteractive); fi

"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${packages[@]}"
fetch_har_schema
