#!/usr/bin/env python3
"""Resource use over a long run: the viewer walks by itself (a slideshow at its shortest interval)
through IMAGES pictures spread over FOLDERS folders, listed in one library file, under a private
Xvfb. Every 100 pictures it samples the resident memory, the open file descriptors and the live GL
textures (from the view's trace). Passes when, at the end, resident memory is within 10 % of its
value after the first 100 pictures and neither the descriptors nor the textures have grown.

Usage: bench/long_run_resources.py [--build DIR] [--images N] [--folders N] [--work DIR]
The pictures are made here (ImageMagick); DIR defaults to build/.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def make_pictures(work: Path, images: int, folders: int) -> Path:
    """Writes the pictures and a library file that lists them all, folder by folder."""
    originals = work / "originals"
    originals.mkdir(parents=True, exist_ok=True)
    for k in range(10):
        target = originals / f"picture-{k}.jpg"
        if not target.exists():
            subprocess.run(["convert", "-size", f"{640 + 64 * k}x{480 + 32 * k}",
                            f"gradient:#{k * 25:02x}4080-#f0{k * 20:02x}40",
                            "-fill", "white", "-pointsize", "64", "-gravity", "center",
                            "-annotate", "0", str(k), "-quality", "85", str(target)], check=True)
    lines = ["Tesuvo TFL v1.40"]
    per_folder = max(1, images // folders)
    for f in range(folders):
        folder = work / "pictures" / f"folder-{f:02d}"
        folder.mkdir(parents=True, exist_ok=True)
        for i in range(per_folder):
            name = f"image-{i:03d}.jpg"
            target = folder / name
            if not target.exists():
                os.link(originals / f"picture-{(f + i) % 10}.jpg", target)
            lines += [f"D={folder}/", f"F={name}", "A=", "X=", "USE_WAVE=0", "WAVE=",
                      "USE_EF_N=0", "EF_N=-1", "T=0", "S=0"]
    library = work / "walk.tfl"
    library.write_text("\r\n".join(lines) + "\r\n")
    return library


DRIVER = r"""#!/usr/bin/env bash
# Starts the viewer on the library, starts the slideshow (Shift+S), waits for the end.
set -u
"$PROGRAM" "$LIBRARY" 2>"$TRACE" &
viewer=$!
echo "$viewer" > "$PIDFILE"
for _ in $(seq 1 300); do
  window=$(xdotool search --pid "$viewer" --onlyvisible 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; kill $viewer; exit 1; }
sleep 1
xdotool windowfocus --sync "$window"
xdotool key shift+s
while [ ! -e "$DONEFILE" ]; do
  kill -0 $viewer 2>/dev/null || { echo "the viewer ended"; exit 2; }
  sleep 0.5
done
kill -TERM $viewer
wait $viewer
"""


def sample(pid: int, trace: Path) -> dict:
    status = Path(f"/proc/{pid}/status").read_text()
    rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    textures = re.findall(rb"page-on-screen textures=(\d+)", trace.read_bytes())
    return {"rss_kb": rss, "fds": fds, "textures": int(textures[-1]) if textures else -1}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--images", type=int, default=2000)
    parser.add_argument("--folders", type=int, default=20)
    parser.add_argument("--work", type=Path, default=Path("/tmp/tesuvo-long-run"))
    parser.add_argument("--deadline", type=float, default=3600)
    args = parser.parse_args()

    library = make_pictures(args.work, args.images, args.folders)
    home = args.work / "home"
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir()
    (home / "Tesuvo.ini").write_text("[Settings]\r\nAutoSlideShowIntervalTime=0\r\n"
                                     "AutoSlideShowEndListPolicy=0\r\n")
    trace, pidfile, donefile = args.work / "trace", args.work / "pid", args.work / "done"
    for f in (trace, pidfile, donefile):
        f.unlink(missing_ok=True)
    driver = args.work / "drive.sh"
    driver.write_text(DRIVER)
    env = dict(os.environ, TESUVO_HOME=str(home), TESUVO_TRACE="1",
               PROGRAM=str(args.build.resolve() / "bin" / "tesuvo"), LIBRARY=str(library),
               TRACE=str(trace), PIDFILE=str(pidfile), DONEFILE=str(donefile))
    runner = subprocess.Popen(["bash", str(ROOT / "tests" / "run-under-xvfb.sh"), "bash",
                               str(driver)], env=env)
    started = time.monotonic()
    samples = []
    shown_seen = 0
    try:
        while time.monotonic() - started < args.deadline and runner.poll() is None:
            time.sleep(0.5)
            if not pidfile.exists() or not trace.exists():
                continue
            shown = trace.read_bytes().count(b" shown ")
            while shown >= shown_seen + 100 and shown_seen < args.images:
                shown_seen += 100
                s = sample(int(pidfile.read_text()), trace)
                s["shown"] = shown
                s["seconds"] = round(time.monotonic() - started)
                samples.append(s)
                print(f"{shown:5d} shown  rss {s['rss_kb'] / 1024:7.1f} MiB  fds {s['fds']:3d}  "
                      f"textures {s['textures']:3d}  {s['seconds']:4d} s", flush=True)
            if shown_seen >= args.images:
                break
    finally:
        donefile.touch()
        try:
            runner.wait(timeout=60)
        except subprocess.TimeoutExpired:
            runner.kill()
    if len(samples) < 2:
        print(f"too few samples ({len(samples)}): the slideshow did not run; see {trace}")
        return 1
    first, last = samples[0], samples[-1]
    growth = last["rss_kb"] / first["rss_kb"] - 1
    print(f"resident memory {first['rss_kb'] / 1024:.1f} -> {last['rss_kb'] / 1024:.1f} MiB "
          f"({growth * 100:+.1f} %), fds {first['fds']} -> {last['fds']}, "
          f"textures {first['textures']} -> {last['textures']}, "
          f"{last['shown']} pictures in {last['seconds']} s")
    ok = growth <= 0.10 and last["fds"] <= first["fds"] and last["textures"] <= first["textures"]
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
