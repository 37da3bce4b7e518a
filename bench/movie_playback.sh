#!/usr/bin/env bash
# A 1080p clip played for 10 seconds by tesuvo and by `mpv --vo=gpu` under the same Xvfb with
# Mesa, interleaved: the frames each dropped and the CPU time each used (user + system), with
# tesuvo's CPU as a ratio of mpv's (aim: no more dropped frames, CPU at most 1.2 times).
#   bench/movie_playback.sh [BUILD_DIR] [RUNS] [SECONDS]
# Needs ffmpeg (the clip is made once in /tmp/tesuvo-movie-bench) and mpv.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-3}"
seconds="${3:-10}"
tesuvo="$build/bin/tesuvo"
[ -x "$tesuvo" ] || { echo "build $tesuvo first" >&2; exit 1; }
command -v mpv >/dev/null || { echo "mpv is needed for the comparison (apt-get install mpv)" >&2; exit 1; }
work=/tmp/tesuvo-movie-bench
mkdir -p "$work/home"
clip="$work/clip-1080p30.mp4"
if [ ! -f "$clip" ]; then
  ffmpeg -y -loglevel error -f lavfi -i "testsrc2=s=1920x1080:r=30:d=$((seconds + 5))" \
    -f lavfi -i "sine=f=440:d=$((seconds + 5))" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -c:a aac -shortest "$clip"
fi
# mpv's own count of dropped frames, written as it ends.
cat > "$work/drops.lua" <<'LUA'
local dropped = 0
mp.observe_property("frame-drop-count", "number", function(_, v) if v then dropped = v end end)
mp.register_event("shutdown", function() io.stderr:write("DROPPED " .. dropped .. "\n") end)
LUA
# Same window size for both: the viewer's window, mpv's fitted to it.
printf '[Settings]\nLeft=0\nTop=0\nRight=1024\nBottom=768\n[Movie]\nMovieEndPolicy=0\nExtensions=.mp4;\n' > "$work/home/Tesuvo.ini"

cat > "$work/run.sh" <<RUN
#!/usr/bin/env bash
set -u
for run in \$(seq 1 $runs); do
  TESUVO_HOME="$work/home" TESUVO_TRACE=1 /usr/bin/time -f "CPU %U %S" \
    timeout -s TERM $seconds "$tesuvo" "$clip" > "$work/tesuvo.out" 2>&1
  cpu=\$(awk '/^CPU/ {print \$2 + \$3}' "$work/tesuvo.out")
  dropped=\$(sed -n 's/.*movie-closed frames=[0-9]* dropped=\([0-9]*\).*/\1/p' "$work/tesuvo.out" | tail -1)
  echo "tesuvo \$run \${dropped:-?} \$cpu"
  /usr/bin/time -f "CPU %U %S" mpv --no-config --vo=gpu --gpu-sw --hwdec=no --length=$seconds \
    --autofit=1024x768 --msg-level=all=error --script="$work/drops.lua" "$clip" > "$work/mpv.out" 2>&1
  cpu=\$(awk '/^CPU/ {print \$2 + \$3}' "$work/mpv.out")
  dropped=\$(awk '/^DROPPED/ {print \$2}' "$work/mpv.out" | tail -1)
  echo "mpv \$run \${dropped:-?} \$cpu"
done
RUN
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/run.sh" | tee "$work/results.txt"
python3 - "$work/results.txt" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
def median(tool, column):
    values = [float(r[column]) for r in rows if r[0] == tool and r[column] != "?"]
    return statistics.median(values) if values else float("nan")
t_drop, m_drop = median("tesuvo", 2), median("mpv", 2)
t_cpu, m_cpu = median("tesuvo", 3), median("mpv", 3)
print(f"dropped frames (median): tesuvo {t_drop:.0f}, mpv {m_drop:.0f}")
print(f"CPU seconds (median):    tesuvo {t_cpu:.2f}, mpv {m_cpu:.2f}, ratio {t_cpu / m_cpu:.2f}")
PY
