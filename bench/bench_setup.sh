#!/bin/sh
# The benchmark's set-up: Lua 5.4, the yardstick of zrcrun, installed from the system's
# packages when it is missing (Debian and its derivatives: the package lua5.4).
if command -v lua5.4 >/dev/null 2>&1; then
  exit 0
fi
echo "bench: lua5.4 is missing; installing the package lua5.4" >&2
if ! command -v apt-get >/dev/null 2>&1; then
  echo "bench: no apt-get here: install Lua 5.4 as lua5.4 by hand" >&2
  exit 1
fi
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get install -y lua5.4 >&2 || {
  $sudo apt-get update >&2 && $sudo apt-get install -y lua5.4 >&2
}
