#!/usr/bin/env bash
# Builds the Debian package, checks it as a packager would (lintian, the
# desktop entries, the AppStream metadata, the manual pages), installs it on
# this machine, tries it as a user would (the command and its completion,
# then each window offscreen), and removes it again.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)

# The checkers, installed here only: building and testing do not need them.
checkers=(dpkg-dev lintian desktop-file-utils appstream bash-completion man-db mandoc)
missing=()
for p in "${checkers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/tools/build.sh"
(cd "$here/build" && rm -f sheaf3_*.deb && cpack >/dev/null)
deb="$(ls "$here"/build/sheaf3_*_amd64.deb)"
echo "Package: $deb ($(du -h "$deb" | cut -f1))"

# lintian: no error and no warning (it warns about running as root).
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "lintian found errors or warnings" >&2; exit 1; }
echo "lintian: no errors, no warnings"

"${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
trap '"${sudo[@]}" apt-get remove -y -qq sheaf3 >/dev/null' EXIT

for entry in $(dpkg -L sheaf3 | grep '^/usr/share/applications/.*\.desktop$'); do
  desktop-file-validate "$entry"
done
echo "Desktop entries valid: $(dpkg -L sheaf3 | grep -c '^/usr/share/applications/.*\.desktop$')"
appstreamcli validate --no-net /usr/share/metainfo/*sheaf3*.metainfo.xml
for page in sheaf sheaf3 sheafhelp3 sheafutil3; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "man $page: $warnings" >&2; exit 1; }
done
for page in /usr/share/man/man1/sheaf*.1.gz; do
  zcat "$page" | mandoc -T lint -W warning || { echo "mandoc: $page" >&2; exit 1; }
done
echo "Manual pages read without warnings (man, mandoc)"

scratch="$(mktemp -d)"
export SHEAF3_HOME="$scratch/settings" XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=offscreen
/usr/bin/sheaf --version
/usr/bin/sheaf --help >/dev/null
/usr/bin/sheaf new Trial --dir="$scratch" >/dev/null
/usr/bin/sheaf html --yes "$scratch/Trial.shf3"
/usr/bin/sheaf help "$scratch/Trial.shf3"
test -f /usr/share/sheaf3/Sheaf3.chm && echo "Manual installed: /usr/share/sheaf3/Sheaf3.chm"

# The completion as bash runs it: commands, options and .shf3 projects.
completions="$(cd "$scratch" && bash -c '
  source /usr/share/bash-completion/bash_completion
  source /usr/share/bash-completion/completions/sheaf
  complete_line() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
                    COMPREPLY=(); _sheaf; echo "${COMPREPLY[*]}"; }
  complete_line sheaf ren; complete_line sheaf html --k; complete_line sheaf tree ""')"
projects="$(sed -n 3p <<<"$completions")"   # projects and folders, no other files
if [ "$(sed -n 1,2p <<<"$completions")" != $'renumber\n--keep-going' ] ||
   [[ " $projects " != *" Trial.shf3 "* || " $projects " == *" Trial.chm "* ]]; then
  echo "bash completion: $completions" >&2
  exit 1
fi
echo "bash completion: commands, options and projects"

for program in sheaf3 sheafhelp3 sheafutil3; do
  # A window that is still running after a few seconds started well; it is then closed.
  status=0
  timeout 4 "/usr/bin/$program" >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 124 ]; then
    echo "$program ended by itself with status $status" >&2
    exit 1
  fi
  echo "$program started and was closed"
done
# The package maps .shf3 to the installed sheaf3, which therefore registers nothing of its own.
if [ -e "$scratch/data/applications/duvoror.shf3.desktop" ]; then
  echo "sheaf3 registered the project type again under the home folder" >&2
  exit 1
fi
grep -q ':application/x-sheaf3-project:\*\.shf3' /usr/share/mime/globs2 && echo "One MIME type for .shf3: application/x-sheaf3-project"
rm -rf "$scratch"
echo "Package test passed"
