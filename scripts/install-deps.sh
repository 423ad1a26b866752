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
  libpcre2-dev libcurl4-openssl-dev libcpp-httplib-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils openbox fonts-wqy-microhei imagemagick
  curl python3 time wrk nginx-light
  clang libclang-rt-14-dev
)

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
