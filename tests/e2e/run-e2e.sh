#!/usr/bin/env bash
# Drives the real zettors executable in a real X server (Xvfb, no window
# manager) the way a new user would: create, search, edit and save records
# with key and mouse events, drop a folder on the window (a real XDND drop made
# by xdnddrop.c), hand a folder and the clipboard over from second starts,
# check the database afterwards and take screenshots.
#
#   tests/e2e/run-e2e.sh [build folder] [screenshot folder]
#
# The executable is copied into a temporary folder marked portable, so that
# folder is its program folder (a portable notebook); HOME and the XDG folders point into the
# same temporary folder. Needs xvfb, xdotool, xclip, imagemagick, sqlite3, a C
# compiler and libx11-dev (scripts/install-deps installs them). Screenshots go
# to docs/screenshots/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shots=${2:-$root/docs/screenshots}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)

work=$(mktemp -d /tmp/zettors-e2e.XXXXXX)
prog="$work/prog"
db="$prog/Zettors.mdb"
ini="$prog/zettors.ini"
mkdir -p "$prog" "$work/home" "$work/config" "$work/data" "$work/runtime" "$work/drop/sub" \
  "$work/dropped/sub"
chmod 700 "$work/runtime"
cp "$build/zettors" "$prog/zettors"
touch "$prog/portable" # keeps the notebook beside the executable
# The drop helper: xdotool cannot drag from another program, this can.
cc -O2 -o "$work/xdnddrop" "$here/xdnddrop.c" -lX11

failures=0
checks=0
xvfb_pid=""
app_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "${KEEP_E2E:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

log() { printf '%s\n' "$*"; }

# check NAME EXPECTED ACTUAL
check() {
  checks=$((checks + 1))
  if [ "$2" = "$3" ]; then
    log "ok   $1"
  else
    failures=$((failures + 1))
    log "FAIL $1"
    log "     expected: $2"
    log "     actual:   $3"
  fi
}

sql() { sqlite3 -batch -noheader "$db" "$1"; }

# X server on a free display, no window manager.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 5>&-
export DISPLAY=":$(head -1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID
log "X server on $DISPLAY, program folder $prog"

# wait_window REGEX: prints the id of the first visible window whose name matches.
wait_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  log "no window named $1" >&2
  return 1
}

# wait_other_window: the id of a visible window of the program other than the
# main window (a dialog or a popup menu).
wait_other_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -v -x "$main" | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  log "no second window" >&2
  return 1
}

# wait_sql QUERY EXPECTED: the database catches up with the window.
wait_sql() {
  local value=""
  for _ in $(seq 50); do
    value=$(sql "$1" 2>/dev/null || true)
    [ "$value" = "$2" ] && break
    sleep 0.1
  done
  printf '%s' "$value"
}

start_app() {
  (cd "$prog" && exec setsid ./zettors >>"$work/zettors.log" 2>&1 </dev/null) &
  app_pid=$!
  main=$(wait_window '^Zettors - ')
  sleep 0.5
  xdotool windowfocus --sync "$main"
}

# ended: waits up to 3 s for the program to end.
ended() {
  for _ in $(seq 30); do
    kill -0 "$app_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# stop_app MENU-KEY: Exit from the Home menu, as a user ends the program.
# Nothing was edited since the last save, so nothing may be asked.
stop_app() {
  xdotool windowfocus --sync "$main"
  xdotool key "alt+$1"
  sleep 0.3
  xdotool key x
  local asked=no
  if ! ended; then
    asked=yes
    import -window root "$work/exit-question-$1.png" 2>/dev/null || true
    xdotool key n # the question's No: leave without saving
  fi
  check "Home > Exit without edits asks nothing" no "$asked"
  local gone=yes
  ended || gone=no
  check "Home > Exit ends the program" yes "$gone"
  [ "$gone" = yes ] || kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# shot NAME WINDOW: a PNG of one window, without time stamps in the file.
shot() {
  import -window "$2" -strip "$shots/$1.png"
  log "shot $1.png"
}

# shot_region NAME X Y W H: a part of the screen (a window with its popup).
shot_region() {
  import -window root -crop "${4}x${5}+${2}+${3}" +repage -strip "$shots/$1.png"
  log "shot $1.png"
}

window_origin() {
  xdotool getwindowgeometry "$1" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}'
}
window_size() {
  xdotool getwindowgeometry "$1" | awk '/Geometry/ {split($2, s, "x"); print s[1], s[2]}'
}

# Places in the main window, relative to its top left corner.
search_box=(100 33)
first_title=(40 59)
record_box=(600 300)
# The options dialog's flat tabs, relative to the dialog.
tab_x=(198 262 318 364)
tab_y=41
tab_names=(options features regex about)

type_text() { xdotool type --delay 8 "$1"; }

# new_record TITLE BODY: Insert, replace the new record's text, Save.
new_record() {
  xdotool key ctrl+n
  sleep 0.4
  xdotool mousemove --window "$main" "${record_box[@]}" click 1
  xdotool key ctrl+a
  type_text "$1"
  xdotool key Return
  type_text "$2"
  xdotool key ctrl+s
}

# ---------------------------------------------------------------- first start
begin=$(date +%s)
printf '' | xclip -selection clipboard 2>/dev/null
start_app
check "a fresh program folder gets its default database" yes "$([ -f "$db" ] && echo yes || echo no)"
check "the new database starts empty" 0 "$(sql 'SELECT COUNT(*) FROM Memo')"

new_record "Harbour notes" "The lantern is lit at dusk."
check "Insert then Save stores the typed record" "Harbour notes" \
  "$(wait_sql 'SELECT ZTHEAD FROM Memo WHERE ID=1' 'Harbour notes')"
check "the body keeps its line breaks as CR LF" "Harbour notes<CRLF>The lantern is lit at dusk." \
  "$(sql "SELECT replace(ZTTEXT, char(13)||char(10), '<CRLF>') FROM Memo WHERE ID=1")"
check "the saved record carries the digest of its text" 32 "$(sql 'SELECT length(ZTMD5) FROM Memo WHERE ID=1')"

new_record "Lantern recipes" "wick, oil and glass"
check "a second record is stored" "Lantern recipes" \
  "$(wait_sql 'SELECT ZTHEAD FROM Memo WHERE ID=2' 'Lantern recipes')"

new_record "Market list" "bread, lamp oil"
check "a third record is stored" 3 "$(wait_sql 'SELECT COUNT(*) FROM Memo' 3)"

# Search: only the matching record is listed and shown, so editing what is
# shown changes that record and no other.
xdotool mousemove --window "$main" "${search_box[@]}" click 1
type_text "recipes"
xdotool key Return
sleep 0.5
xdotool mousemove --window "$main" "${record_box[@]}" click 1
xdotool key ctrl+End
type_text " and a steady hand"
xdotool key ctrl+s
check "the search shows the matching record, whose edit is saved" \
  "wick, oil and glass and a steady hand" \
  "$(wait_sql "SELECT substr(ZTTEXT, instr(ZTTEXT, char(10)) + 1) FROM Memo WHERE ID=2" \
    'wick, oil and glass and a steady hand')"
check "the other records are untouched" "The lantern is lit at dusk.|bread, lamp oil" \
  "$(sql "SELECT group_concat(substr(ZTTEXT, instr(ZTTEXT, char(10)) + 1), '|') FROM Memo WHERE ID IN (1, 3)")"
shot main-search-en "$main"

# Second start with /add: the running window takes the clipboard as a record
# whose source is the given link; the second start ends at once.
printf 'Clipboard snippet\r\nhanded over by a second start' | xclip -selection clipboard 2>/dev/null
sleep 0.2
second_rc=0
timeout 20 "$prog/zettors" /add https://example.org/handed-over >>"$work/zettors.log" 2>&1 || second_rc=$?
check "a second start with /add hands over and ends" 0 "$second_rc"
check "the running window stores the clipboard with the /add link" \
  "Clipboard snippet|https://example.org/handed-over" \
  "$(wait_sql "SELECT ZTHEAD||'|'||ZTLINK FROM Memo WHERE ZTLINK LIKE 'https://example.org/%'" \
    'Clipboard snippet|https://example.org/handed-over')"

# A folder dropped on the window from outside, through a real XDND drop:
# the window asks whether to import it recursively, and Yes imports every
# text file in it and below.
printf 'Dropped one\r\nfirst dropped file\r\n' >"$work/dropped/one file.txt"
printf 'Dropped two\nin a sub folder\n' >"$work/dropped/sub/two.txt"
drop_rc=0
timeout 20 "$work/xdnddrop" "$main" "${record_box[@]}" "$work/dropped" || drop_rc=$?
check "the window accepts the dropped folder" 0 "$drop_rc"
if wait_other_window >/dev/null; then
  xdotool key y
fi
check "every file of the dropped folder is imported with its path" \
  "one file|$work/dropped/one file.txt;two|$work/dropped/sub/two.txt" \
  "$(wait_sql "SELECT group_concat(ZTHEAD||'|'||ZTLINK, ';') FROM (SELECT * FROM Memo WHERE ZTLINK LIKE '$work/dropped/%' ORDER BY ZTLINK)" \
    "one file|$work/dropped/one file.txt;two|$work/dropped/sub/two.txt")"

# A folder handed over by a second start, as the file manager's "send to"
# does: every text file in it and below is imported, without a question.
printf 'Drop one\r\nfirst sent file\r\n' >"$work/drop/one.txt"
printf 'Drop two\nsecond, in a sub folder\n' >"$work/drop/sub/two.txt"
second_rc=0
timeout 20 "$prog/zettors" "$work/drop" >>"$work/zettors.log" 2>&1 || second_rc=$?
check "a second start with a folder hands over and ends" 0 "$second_rc"
check "every file of the handed-over folder is imported with its path" \
  "one|$work/drop/one.txt;two|$work/drop/sub/two.txt" \
  "$(wait_sql "SELECT group_concat(ZTHEAD||'|'||ZTLINK, ';') FROM (SELECT * FROM Memo WHERE ZTLINK LIKE '$work/drop/%' ORDER BY ZTLINK)" \
    "one|$work/drop/one.txt;two|$work/drop/sub/two.txt")"
check "the first instance is still running" yes "$(kill -0 "$app_pid" 2>/dev/null && echo yes || echo no)"
check "only one main window exists" 1 "$(xdotool search --onlyvisible --name '^Zettors - ' | wc -l)"
if ! kill -0 "$app_pid" 2>/dev/null; then
  # Counted above as a failure; a fresh start lets the screenshots follow.
  log "     the first instance ended; starting again for the screenshots"
  wait "$app_pid" 2>/dev/null || true
  start_app
fi

# Screenshots in English: the whole list, its popup, the options dialog.
xdotool mousemove --window "$main" "${search_box[@]}" click 1
# Ctrl+A belongs to the record box, so the keyword is erased key by key.
xdotool key End
for _ in $(seq 12); do xdotool key BackSpace; done
xdotool key Return
sleep 0.5
# Nothing is edited here; should the window still ask to save, the answer is No
# (the exit checks below count that question as a failure).
if xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -q -v -x "$main"; then
  log "     a question was asked before the new search; answered No"
  xdotool key n
  sleep 0.5
fi
xdotool mousemove --window "$main" "${first_title[@]}" click 1
sleep 0.3
shot main-en "$main"
xdotool mousemove --window "$main" "${first_title[@]}" click 3
popup=$(wait_other_window)
sleep 0.3
read -r mx my < <(window_origin "$main")
read -r px py < <(window_origin "$popup")
read -r pw ph < <(window_size "$popup")
shot_region list-popup-en "$mx" "$my" $((px + pw + 160 - mx)) $((py + ph + 60 - my))
xdotool key Escape
sleep 0.3

# search_for TEXT: replaces the search box text and searches.
search_for() {
  xdotool mousemove --window "$main" "${search_box[@]}" click 1
  xdotool key End
  for _ in $(seq 20); do xdotool key BackSpace; done
  [ -n "$1" ] && type_text "$1"
  xdotool key Return
  sleep 0.5
}

# A pinned record leads the list in bold; a full-text search marks why the
# shown record matched.
search_for "Harbour"
xdotool mousemove --window "$main" "${first_title[@]}" click 3
wait_other_window >/dev/null && sleep 0.3
xdotool key t # Stick to Top
check "Stick to Top from the list popup pins the record" 14 \
  "$(wait_sql 'SELECT length(ZTTYPE) FROM Memo WHERE ID=1' 14)"
search_for "lantern"
shot main-hit-en "$main"
search_for ""

options_tabs() { # LANGUAGE
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+F12
  local dialog
  dialog=$(wait_other_window)
  sleep 0.4
  for i in 0 1 2 3; do
    xdotool mousemove --window "$dialog" "${tab_x[$i]}" "$tab_y" click 1
    sleep 0.4
    shot "options-${tab_names[$i]}-$1" "$dialog"
  done
  xdotool key Escape
  sleep 0.3
  check "the options dialog ($1) closes with Esc" 0 \
    "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -v -x -c "$main" || true)"
}
options_tabs en

stop_app h
check "the hand-over file is gone after the first instance ends" no \
  "$([ -e "$prog/snippet.tmp" ] && echo yes || echo no)"

# ---------------------------------------------------------------- in Chinese
if grep -q '^uiChinese=' "$ini"; then
  sed -i 's/^uiChinese=.*/uiChinese=1/' "$ini"
else
  sed -i 's/^\[Options\]$/[Options]\nuiChinese=1/' "$ini"
fi
start_app
xdotool mousemove --window "$main" "${first_title[@]}" click 1
sleep 0.3
shot main-zh "$main"
xdotool mousemove --window "$main" "${first_title[@]}" click 3
popup=$(wait_other_window)
sleep 0.3
read -r mx my < <(window_origin "$main")
read -r px py < <(window_origin "$popup")
read -r pw ph < <(window_size "$popup")
shot_region list-popup-zh "$mx" "$my" $((px + pw + 160 - mx)) $((py + ph + 60 - my))
xdotool key Escape
sleep 0.3
options_tabs zh
# Qt's own texts in Chinese: the Delete question and the Export folder dialog.
xdotool mousemove --window "$main" "${first_title[@]}" click 1
sleep 0.3
xdotool key ctrl+d
question=$(wait_other_window)
sleep 0.4
shot question-zh "$question"
xdotool key alt+n
sleep 0.3
xdotool windowfocus --sync "$main"
xdotool key F6
folder_dialog=$(wait_other_window)
sleep 0.8
shot folder-dialog-zh "$folder_dialog"
xdotool key Escape
sleep 0.3
check "the question and the folder dialog (zh) close again" 0 \
  "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -v -x -c "$main" || true)"
stop_app s
check "the records survive a restart" 8 "$(sql 'SELECT COUNT(*) FROM Memo')"

log ""
log "took $(($(date +%s) - begin)) s"
log "e2e: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
