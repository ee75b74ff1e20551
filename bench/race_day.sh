#!/usr/bin/env bash
# A whole race day as a user meets it, one process per case: track 1 from the command line, the
# player standing or steering as a player does (a hold on the left or right control every other
# second), headless at 480x320 and 960x640 and in a window at 960x640. The figures are those of
# the race's 600 frames after GO alone: each case runs twice, to GO and 600 frames on, and the
# CPU time of the first run is taken from the second's. The peak resident memory is the whole
# run's, loading screen and cross-fade included. A window case starts an X server of its own
# (Xvfb, whose OpenGL is Mesa's software rasteriser) unless WINDOW_DISPLAY names one; a windowed
# run is paced at 30 frames a second, so its wall time tells whether it held them.
#
# Usage: bench/race_day.sh [BUILD_DIR] [RUNS]   (the least of RUNS runs is reported, default 3)
set -euo pipefail

BUILD=${1:-build}
RUNS=${2:-3}
GAME="$BUILD/drovik-racing"
GO_FRAME=510      # the loading screen's tip, its cross-fade and the start lights
RACE_FRAMES=600
TIME=/usr/bin/time
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT

# The player's touches: from GO, hold left for a second, let go for a second, hold right, ...
steer="$WORK/steer.txt"
for ((f = GO_FRAME; f < GO_FRAME + RACE_FRAMES; f += 120)); do
  echo "$f touch began 80 270 1"
  echo "$((f + 30)) touch ended 80 270 1"
  echo "$((f + 60)) touch began 400 270 1"
  echo "$((f + 90)) touch ended 400 270 1"
done > "$steer"

# Prints "cpu_seconds max_rss_kb wall_seconds" of one run.
run() {
  local frames=$1 size=$2 how=$3 input=$4
  local data="$WORK/data-$RANDOM"
  mkdir -p "$data"
  local args=(--race 1 --session 1 --window "$size" --frames "$frames" --seed 1 --data-dir "$data")
  [ "$how" = headless ] && args+=(--headless)
  [ -n "$input" ] && args+=(--input "$input")
  ALSOFT_DRIVERS=null $TIME -f "%U %S %M %e" -o "$WORK/time" "$GAME" "${args[@]}" >/dev/null 2>&1
  awk '{ printf "%.3f %d %.2f\n", $1 + $2, $3, $4 }' "$WORK/time"
}

if [ -z "${WINDOW_DISPLAY:-}" ]; then
  for n in 97 98 99; do
    if [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x800x24 +extension GLX >/dev/null 2>&1 &
      XVFB_PID=$!
      WINDOW_DISPLAY=":$n"
      sleep 2
      break
    fi
  done
fi

printf "%-24s %12s %12s %12s %10s\n" case cpu_per_frame_ms share_of_frame peak_rss_MB race_wall_s
for how in headless window; do
  for size in 480x320 960x640; do
    [ "$how" = window ] && [ "$size" = 480x320 ] && continue
    for player in standing steered; do
      input=""
      [ "$player" = steered ] && input="$steer"
      best_cpu="" best_rss="" best_wall=""
      for ((r = 0; r < RUNS; ++r)); do
        if [ "$how" = window ]; then export DISPLAY="$WINDOW_DISPLAY"; else unset DISPLAY; fi
        read -r cpu0 _ wall0 < <(run "$GO_FRAME" "$size" "$how" "$input")
        read -r cpu1 rss wall1 < <(run $((GO_FRAME + RACE_FRAMES)) "$size" "$how" "$input")
        cpu=$(awk -v a="$cpu1" -v b="$cpu0" 'BEGIN { print a - b }')
        wall=$(awk -v a="$wall1" -v b="$wall0" 'BEGIN { print a - b }')
        if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
          best_cpu=$cpu best_wall=$wall
        fi
        if [ -z "$best_rss" ] || [ "$rss" -lt "$best_rss" ]; then best_rss=$rss; fi
      done
      awk -v c="$how $size $player" -v cpu="$best_cpu" -v rss="$best_rss" -v wall="$best_wall" \
        -v n="$RACE_FRAMES" 'BEGIN { ms = cpu * 1000 / n;
          printf "%-24s %12.2f %11.1f%% %12.1f %10.1f\n", c, ms, ms / (1000 / 30) * 100,
                 rss / 1024, wall }'
    done
  done
done
