#!/usr/bin/env bash
# Takes pictures of the tool set's windows on a virtual display and puts them
# into the manual's html/images folder, where its pages refer to them.
#   tools/manual-screenshots.sh [BUILD_DIR]        (default: build)
# Needs xvfb-run, xdotool and ImageMagick's import and convert. The windows
# show a copy of the manual project itself, with settings in a scratch folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
images="$here/docs/manual/html/images"

if [ -z "${SHEAF_SCREENSHOT_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "manual-screenshots: $tool is missing" >&2; exit 1; }
  done
  exec env SHEAF_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$build"
fi

scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
cp -R "$here/docs/manual" "$scratch/manual"
project="$scratch/manual/Sheaf3.shf3"
export SHEAF3_HOME="$scratch/settings" SHEAF3_HELP="$build/bin/Sheaf3.chm" HOME="$scratch"
mkdir -p "$SHEAF3_HOME" "$images"
# Pages that convert without asking for the HTML settings file.
"$build/bin/sheaf" html --yes "$project" >/dev/null

# shot NAME WINDOW_TITLE_PATTERN: waits for the window, then saves it as NAME.png
# with a reduced palette so that the pictures stay small.
shot() {
  local name="$1" pattern="$2" id
  id="$(xdotool search --sync --onlyvisible --name "$pattern" | head -n 1)"
  sleep 1.5
  import -window "$id" "$scratch/$name.png"
  convert "$scratch/$name.png" -colors 64 -strip "PNG8:$images/$name.png"
  echo "$images/$name.png"
}

start() {
  "$@" >/dev/null 2>&1 &
  pids+=("$!")
}

stop_last() {
  local pid="${pids[-1]}"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset 'pids[-1]'
}

# press WINDOW_PATTERN KEYS: sends keys to a window of the program shown.
press() {
  local id
  id="$(xdotool search --sync --onlyvisible --name "$1" | head -n 1)"
  # No window manager runs: focus the window and type through XTEST.
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key "$2"
}

start "$build/bin/sheaf3" "$project"
shot mainwindow " - Sheaf3"
press " - Sheaf3" ctrl+r
shot searchdialog "文字列の検索・置換"
press "文字列の検索・置換" Escape
press " - Sheaf3" ctrl+h
shot helpviewer "ヘルプ - "
stop_last

# open_project WINDOW_PATTERN: opens the project through the File menu's open
# command (Alt+F, O) and its file dialog.
open_project() {
  press "$1" alt+f
  sleep 0.5
  xdotool key o
  local dialog
  dialog="$(xdotool search --sync --onlyvisible --name "選択してください" | head -n 1)"
  sleep 0.5
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool type --delay 5 "$project"
  xdotool key Return
  sleep 1
}

start "$build/bin/sheafhelp3"
open_project "Sheafhelp3"
shot helpmaker "Sheafhelp"
stop_last

start "$build/bin/sheafutil3"
shot utility "Sheafutil"
stop_last
