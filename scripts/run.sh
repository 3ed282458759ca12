#!/usr/bin/env bash
# Installs what HELMORA needs, builds it and PKGSETUP (ready for `cmake --install build`)
# and starts HELMORA. With no display, starts it under Xvfb with a window manager, saves a
# screenshot of what a user would see, says where, and ends the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELMORA_BUILD_TESTS=OFF -DHELMORA_BUILD_BENCH=OFF >/dev/null
# The whole build, so that `cmake --install build` finds every program it installs.
cmake --build build

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/bin/helmora "$@"
fi

shot="${HELMORA_SCREENSHOT:-$PWD/build/helmora-screenshot.png}"
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" &
pids+=($!)
read -r display <"$work/display"
export DISPLAY=":$display"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/run"
  export XDG_RUNTIME_DIR="$work/run"
fi
openbox >/dev/null 2>&1 &
pids+=($!)
# Wait for the window manager to announce itself, so the window gets its frame.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  xdotool sleep 0.1
done
build/bin/helmora "$@" &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Helmora( - |$)' | head -n 1)
# The window is mapped; let it finish its first paint before the picture is taken.
xdotool sleep 1
import -window root "$shot"
echo "HELMORA started under Xvfb (display $DISPLAY, window $window); screenshot saved to $shot"
