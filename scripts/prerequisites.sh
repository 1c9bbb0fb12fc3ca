# The Debian packages that ./demo.sh and ./test.sh need, checked before anything is built.
# Sourced by both; `mervo_prerequisites demo` or `mervo_prerequisites test` looks for each
# program and library and, when some are missing, installs their packages (as root, or
# through sudo when it works without a password) or else stops with the line to run.

# GoogleTest and nlohmann-json count as present when a CMake project finds their packages,
# wherever the distribution keeps them: prints the Debian packages of those it does not.
mervo_missing_libraries() {
  local probe
  probe=$(mktemp -d)
  cat >"$probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(probe CXX)
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(STATUS "missing libgtest-dev")
endif()
find_package(nlohmann_json 3.10 QUIET)
if(NOT nlohmann_json_FOUND)
  message(STATUS "missing nlohmann-json3-dev")
endif()
CMAKE
  { cmake -S "$probe" -B "$probe/build" 2>/dev/null || true; } | sed -n 's/^-- missing //p'
  rm -rf "$probe"
}

mervo_prerequisites() {
  local what=$1 need=() line
  command -v cmake >/dev/null || need+=(cmake)
  command -v g++ >/dev/null || need+=(g++)
  command -v make >/dev/null || command -v ninja >/dev/null || need+=(make)
  if [ "$what" = test ]; then
    # Without CMake and a compiler to look for them, the libraries are taken as missing.
    if [ ${#need[@]} -eq 0 ]; then
      need+=($(mervo_missing_libraries))
    else
      need+=(libgtest-dev nlohmann-json3-dev)
    fi
    command -v groff >/dev/null || need+=(groff-base)
    # The editor tests run Vim and Neovim on the syntax file, the language server's
    # tests drive Neovim as a real client.
    command -v vim >/dev/null || need+=(vim)
    command -v nvim >/dev/null || need+=(neovim)
  fi
  [ ${#need[@]} -eq 0 ] && return 0
  line="apt-get update && apt-get install -y ${need[*]}"
  echo "$0: missing Debian packages: ${need[*]}" >&2
  if [ "$(id -u)" = 0 ]; then
    echo "$0: installing them: $line" >&2
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" && return 0
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    echo "$0: installing them through sudo: $line" >&2
    sudo apt-get update &&
      sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}" && return 0
  else
    echo "$0: install them as root, then run $0 again:" >&2
    echo "    $line" >&2
    exit 1
  fi
  echo "$0: the packages could not be installed; as root run:" >&2
  echo "    $line" >&2
  exit 1
}
