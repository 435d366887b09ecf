#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format (clang-format 14, as
# Debian 12 has it); names the files that do not. Installs clang-format when
# it is missing.
#   tools/check-format.sh          check
#   tools/check-format.sh --fix    format the files in place
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || ./tools/setup-deps.sh test clang-format
mapfile -t files < <(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' \
                                  'fuzz/*.h' 'fuzz/*.cpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/check-format.$$; then
  grep -o '^[^:]*:[0-9]*' /tmp/check-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  rm -f /tmp/check-format.$$
  echo "check-format: run tools/check-format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/check-format.$$
echo "check-format: ${#files[@]} files follow .clang-format"
