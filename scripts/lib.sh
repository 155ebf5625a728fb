# shellcheck shell=bash
# Helpers shared by scripts/deps, scripts/test and scripts/run. Source it.

VX_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages that building and testing need.
VX_PACKAGES=(
  g++
  cmake
  ninja-build
  pkg-config
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  libvterm-dev
  libncurses-dev # libtinfo: the terminal's capabilities from terminfo
  dpkg-dev # dpkg-shlibdeps, for the package test (cpack, Debian dependencies)
  file     # cpack looks at each file with it
  screen   # GNU screen, for the end-to-end test in a real screen
  lrzsz    # sz, the door's ZMODEM sender; rz, the caller in the download tests
)

# What scripts/package needs besides: the package checker and the manual
# page checkers.
VX_PACKAGE_TOOLS=(
  lintian
  mandoc
  groff-base
)

vx_say() { printf '==> %s\n' "$*"; }
vx_warn() { printf 'warning: %s\n' "$*" >&2; }
vx_die() {
  printf 'error: %s\n' "$*" >&2
  exit 1
}

vx_jobs() { nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2; }

# Prints the packages of VX_PACKAGES that dpkg does not list as installed.
vx_missing_packages() {
  local p status
  for p in "${VX_PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == *" installed" ]] || printf '%s\n' "$p"
  done
}

# Installs what is missing. As root: apt-get, without questions. Otherwise
# prints the command to run and fails.
vx_install_deps() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    vx_warn "no dpkg-query: not a Debian system; make sure these are installed: ${VX_PACKAGES[*]}"
    return 0
  fi
  local missing=()
  mapfile -t missing < <(vx_missing_packages)
  if ((${#missing[@]} == 0)); then
    vx_say "Debian packages: all ${#VX_PACKAGES[@]} present"
    return 0
  fi
  if ((EUID != 0)); then
    printf 'Missing Debian packages: %s\n' "${missing[*]}" >&2
    printf 'Install them with:\n  sudo apt-get update && sudo apt-get install -y --no-install-recommends %s\n' \
      "${missing[*]}" >&2
    exit 1
  fi
  vx_say "Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q </dev/null || vx_warn "apt-get update failed; trying the install with the lists at hand"
  apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null ||
    vx_die "apt-get install failed"
  mapfile -t missing < <(vx_missing_packages)
  ((${#missing[@]} == 0)) || vx_die "still missing after the install: ${missing[*]}"
}

# vx_configure BUILD_DIR [CMAKE_ARGS...]: configures a Ninja build of the
# project in BUILD_DIR, first removing a cache that another generator or
# another source folder wrote there.
vx_configure() {
  local dir=$1
  shift
  local cache=$dir/CMakeCache.txt
  if [[ -f $cache ]]; then
    local gen home
    gen=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
    if [[ $gen != Ninja || $home != "$VX_TOP" ]]; then
      vx_say "Removing $dir (configured by '$gen' for '$home')"
      rm -rf "$dir"
    fi
  fi
  cmake -G Ninja -S "$VX_TOP" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}
