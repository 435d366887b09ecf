#!/usr/bin/env bash
# Installs the Debian packages that are missing for a purpose, and any named
# after it:
#   setup-deps.sh build [PACKAGE...]  building the programs, their tests and
#                                     benchmarks, and running the programs
#   setup-deps.sh test [PACKAGE...]   what only the tests use: headless Chromium,
#                                     a virtual display, clang for the fuzz
#                                     targets and clang-format for the format
#                                     check, Perl for the tool runner, poppler
#                                     for printed pages
#   setup-deps.sh [PACKAGE...]        both
# Runs apt-get as root, or through sudo.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libqscintilla2-qt6-dev libicu-dev
  qt6-translations-l10n libqt6svg6 adwaita-icon-theme
  fonts-ipafont-gothic
)

test_packages=(
  clang libclang-rt-14-dev clang-format
  poppler-utils perl
  xvfb xauth chromium
)

case "${1:-}" in
  build) packages=("${build_packages[@]}"); shift ;;
  test) packages=("${test_packages[@]}"); shift ;;
  *) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
esac
# More packages may be named on the command line (tools/run-tests.sh names
# what only some tests need).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
