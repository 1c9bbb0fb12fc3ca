#!/usr/bin/env bash
# Tries the README's two commands on a bare Debian bookworm system, as a new user meets
# them: debootstrap makes the root, a clone of this repository's current commit goes into
# it, and the commands of the README's "Two commands" section run there one after the
# other, exactly as written (read out of README.md), as root. The time each step takes is
# printed at the end. Needs root, debootstrap, git and the network (Debian's mirror).
#   scripts/fresh-machine.sh [ROOT-DIR] [MIRROR]
# ROOT-DIR (by default build-fresh/root, under the tree's top) must lie under a build-*/
# folder of the tree or under /tmp; it is made afresh. Not part of the test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top/build-fresh/root}
mirror=${2:-http://deb.debian.org/debian}
mkdir -p "$(dirname "$root")"
root=$(cd "$(dirname "$root")" && pwd)/$(basename "$root")
case "$root" in
  "$top"/build-*/*|/tmp/?*) ;;
  *) echo "$0: $root is neither under $top/build-*/ nor under /tmp" >&2; exit 2 ;;
esac
[ "$(id -u)" = 0 ] || { echo "$0: debootstrap and chroot need root" >&2; exit 2; }
command -v debootstrap >/dev/null ||
  { echo "$0: needs debootstrap: apt-get update && apt-get install -y debootstrap" >&2; exit 2; }

# The commands: the indented lines of the "Two commands" section that start the tree's
# own scripts (the other indented line there is the apt-get line those scripts print).
mapfile -t commands < <(awk '
  /^## / { inside = ($0 == "## Two commands") ; next }
  inside && /^    \.\// { sub(/^    /, ""); print }
' "$top/README.md")
if [ ${#commands[@]} -ne 2 ]; then
  echo "$0: README.md's \"Two commands\" section holds ${#commands[@]} commands, not 2" >&2
  exit 2
fi

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT
timings=()
step() {
  local label=$1 start end
  shift
  start=$(date +%s)
  echo "== $label" >&2
  "$@"
  end=$(date +%s)
  timings+=("$(printf '%5d s  %s' $((end - start)) "$label")")
}

if [ -e "$root" ]; then
  # A root left by an earlier run: nothing may still be mounted in it.
  if grep -q " $root/" /proc/mounts; then echo "$0: $root has mounts in it" >&2; exit 2; fi
  rm -rf "$root"
fi
step "debootstrap bookworm (minbase)" \
  debootstrap --variant=minbase bookworm "$root" "$mirror"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for fs in proc sys dev dev/pts; do
  case $fs in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    dev) mount --bind /dev "$root/dev" ;;
    dev/pts) mount --bind /dev/pts "$root/dev/pts" ;;
  esac
  mounted+=("$root/$fs")
done

# The clone: the commit checked out here, as a user's `git clone` would give it, in /srv
# (not in root's closed home, so that the tests that run the tools as an unprivileged user
# can reach them).
commit=$(git -C "$top" rev-parse HEAD)
step "git clone" git clone --quiet --no-local "$top" "$root/srv/mervo"
git -C "$root/srv/mervo" checkout --quiet --detach "$commit"

for command in "${commands[@]}"; do
  step "$command" chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /srv/mervo && $command"
done

echo "Timings on $(nproc) cores:"
printf '%s\n' "${timings[@]}"
