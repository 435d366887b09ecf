#!/usr/bin/env bash
# Takes pictures of the tool set's windows on a virtual display and puts them
# into the manual's html/images folder, where its pages refer to them.
#   tools/manual-screenshots.sh [BUILD_DIR]        (default: build)
# Needs xvfb-run, xdotool, unshare and ImageMagick's import, identify and
# convert. The windows show a copy of the manual project itself, with settings
# in a scratch folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
images="$here/docs/manual/html/images"

if [ -z "${SHEAF_SCREENSHOT_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool unshare import identify convert; do
    command -v "$tool" >/dev/null || { echo "manual-screenshots: $tool is missing" >&2; exit 1; }
  done
  exec env SHEAF_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$build"
fi

# The windows show the project's full path, so the copy lies where a writer
# keeps a manual and where it lies on every machine: /home/writer/マニュアル,
# in a mount namespace of its own whose /home is an empty tmpfs. The scratch
# folder is removed from outside that namespace, where the real /home (kept
# reachable inside it) is no mount within the folder.
if [ -z "${SHEAF_SCREENSHOT_SCRATCH:-}" ]; then
  # Not under TMPDIR, which might lie under /home.
  scratch="$(mktemp -d /tmp/sheaf-screenshots.XXXXXX)"
  trap 'rm -rf "$scratch"' EXIT
  ns=(unshare --mount)
  [ "$(id -u)" = 0 ] || ns=(unshare --user --map-root-user --mount)
  if ! "${ns[@]}" true 2>/dev/null; then
    echo "manual-screenshots: $(id -un) may not make a mount namespace (unshare)" >&2
    exit 1
  fi
  SHEAF_SCREENSHOT_SCRATCH="$scratch" "${ns[@]}" "$0" "$build"
  exit
fi

scratch="$SHEAF_SCREENSHOT_SCRATCH"
mkdir "$scratch/realhome"
mount --rbind /home "$scratch/realhome"
mount -t tmpfs -o mode=755 tmpfs /home
# A checkout or build under /home is reached through the real /home.
outside() { case "$1" in /home | /home/*) echo "$scratch/realhome${1#/home}" ;; *) echo "$1" ;; esac; }
here="$(outside "$here")" build="$(outside "$build")" images="$(outside "$images")"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
export HOME=/home/writer
manual="$HOME/マニュアル"
mkdir -p "$HOME"
cp -R "$here/docs/manual" "$manual"
project="$manual/Sheaf3.shf3"
export SHEAF3_HOME="$scratch/settings" SHEAF3_HELP="$build/bin/Sheaf3.chm"
mkdir -p "$SHEAF3_HOME" "$images"
# Pages that convert without asking for the HTML settings file.
"$build/bin/sheaf" html --yes "$project" >/dev/null

# shot NAME WINDOW_TITLE_PATTERN: waits for the window, then saves it as NAME.png
# with a reduced palette so that the pictures stay small.
shot() {
  local name="$1" pattern="$2" id k
  id="$(xdotool search --sync --onlyvisible --name "$pattern" | head -n 1)"
  sleep 1.5
  # A text cursor blinks (on and off for half a second each): three shots
  # 0.35 s apart hold it shown at least once, and the darkest is kept, so that
  # every run gives the same picture.
  for k in 1 2 3; do
    import -window "$id" "$scratch/$name-$k.png"
    sleep 0.35
  done
  for k in 1 2 3; do
    echo "$(identify -format '%[fx:mean]' "$scratch/$name-$k.png") $scratch/$name-$k.png"
  done | sort -g | head -n 1 | cut -d' ' -f2- | xargs -I{} cp {} "$scratch/$name.png"
  convert "$scratch/$name.png" -colors 64 -strip "PNG8:$images/$name.png"
  echo "$images/$name.png"
}

# start PROGRAM ARGS...: runs it in the manual's folder, where its file
# dialogs open.
start() {
  (cd "$manual" && exec "$@") >/dev/null 2>&1 &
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
  xdotool type --delay 5 "$(basename "$project")"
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
