#!/usr/bin/env python3
"""The corrupted-file run: damaged copies of the project's own fixtures go through tesuvoctl
(info, decode, list, keys, settings, thumb verify) and through the real viewer moving across a
folder of them under Xvfb.

Fixtures are made here (pictures of every format the decoders take, archives, documents, a
library, a key file, a settings file, a thumbnail database); each damaged copy flips bytes,
truncates, or splices two fixtures of one kind, from a seeded generator so that a run can be
repeated. A finding is a crash (a signal), a hang past the per-file deadline, or a sanitizer
report; the viewer must also still answer a key at the end.

Usage: corrupt_files.py --build DIR [--count N] [--seed S] [--deadline SECONDS] [--work DIR]
                        [--jobs J] [--no-viewer]
DIR is a build tree (the sanitizer build, build-asan/, finds the most). Exits 1 on any finding.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"runtime error:", b"ERROR: LeakSanitizer",
                   b"WARNING: ThreadSanitizer")

# The kind of each fixture decides which verbs it goes through.
PICTURE_KINDS = {"jpg", "png", "gif", "bmp", "tif", "ico", "webp", "svg", "avif", "heif",
                 "zip", "cbz", "tar", "7z", "pdf", "ps", "tfl"}


def run_quiet(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          check=False, **kwargs).returncode == 0


def make_fixtures(folder: Path, tool: Path) -> list:
    """Writes one small valid file of every kind; returns the paths made."""
    folder.mkdir(parents=True, exist_ok=True)
    for sample in (ROOT / "samples").rglob("*"):
        if sample.is_file():
            shutil.copy(sample, folder / sample.name)
    base = folder / "03-transparent.png"
    for ext in ("gif", "bmp", "tif", "ico", "webp", "avif", "heif"):
        run_quiet(["convert", str(base), "-resize", "64x48", str(folder / f"small.{ext}")])
    run_quiet(["convert", "-delay", "10", str(base), str(folder / "04-grey-8bit.png"),
               "-resize", "48x36", str(folder / "animated.gif")])
    (folder / "drawing.svg").write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30">'
        '<rect width="40" height="30" fill="#3a7"/><circle cx="20" cy="15" r="9" fill="#fc3"/>'
        "</svg>\n")
    (folder / "page.ps").write_text(
        "%!PS-Adobe-3.0\n%%Pages: 2\n%%Page: 1 1\n/Helvetica findfont 24 scalefont setfont\n"
        "72 720 moveto (one) show showpage\n%%Page: 2 2\n72 720 moveto (two) show showpage\n"
        "%%EOF\n")
    run_quiet(["ps2pdf", str(folder / "page.ps"), str(folder / "pages.pdf")])
    pictures = [p for p in folder.iterdir() if p.suffix.lower() in (".jpg", ".png", ".gif")]
    with zipfile.ZipFile(folder / "book.cbz", "w") as archive:
        for p in pictures[:3]:
            archive.write(p, f"pages/{p.name}")
    with zipfile.ZipFile(folder / "stored.zip", "w", zipfile.ZIP_STORED) as archive:
        for p in pictures[:2]:
            archive.write(p, p.name)
    with tarfile.open(folder / "pictures.tar", "w") as archive:
        for p in pictures[:2]:
            archive.add(p, p.name)
    if shutil.which("bsdtar"):
        run_quiet(["bsdtar", "--format", "7zip", "-cf", str(folder / "pictures.7z"), "-C",
                   str(folder)] + [p.name for p in pictures[:2]])
    (folder / "set.tfl").write_text("Tesuvo TFL v1.40\r\n" + "".join(
        f"D={p.parent}/\r\nF={p.name}\r\nA=\r\nX=\r\nUSE_WAVE=0\r\nWAVE=\r\nUSE_EF_N=0\r\n"
        f"EF_N=-1\r\nT=0\r\nS=0\r\n" for p in pictures[:3]))
    corpus = ROOT / "fuzz" / "corpus"
    shutil.copy(corpus / "key_file" / "current-v143.key", folder / "Tesuvo.key")
    shutil.copy(corpus / "key_file" / "legacy-v100.key", folder / "legacy.key")
    shutil.copy(corpus / "ini_file" / "settings-and-window.ini", folder / "Tesuvo.ini")
    shutil.copy(corpus / "library_file" / "two-entries-v140.tfl", folder / "two-entries.tfl")
    # A thumbnail database made by the program itself.
    home = folder.parent / "thumb-home"
    home.mkdir(exist_ok=True)
    env = dict(os.environ, TESUVO_HOME=str(home))
    subprocess.run([str(tool), "thumb", "create", str(ROOT / "samples")], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
    for db in (home / "TesuvoThumb").glob("*"):
        if db.is_file():
            shutil.copy(db, folder / ("thumbs-" + db.name + ".thumbdb"))
    return sorted(p for p in folder.iterdir() if p.is_file() and p.stat().st_size > 0)


def kind_of(path: Path) -> str:
    name = path.name.lower()
    if name.endswith(".thumbdb"):
        return "thumbdb"
    if name.endswith(".key"):
        return "key"
    if name.endswith(".ini"):
        return "ini"
    return path.suffix.lower().lstrip(".").replace("jpeg", "jpg").replace("heic", "heif")


def mutate(data: bytes, other: bytes, rng: random.Random) -> tuple:
    """One damaged copy: flipped bytes, a truncation, or a splice with a fixture of its kind."""
    choice = rng.randrange(3)
    if choice == 0 or len(data) < 4:
        out = bytearray(data)
        for _ in range(rng.randint(1, max(1, len(out) // 200))):
            out[rng.randrange(len(out))] ^= 1 << rng.randrange(8)
        return bytes(out), "flip"
    if choice == 1:
        return data[: rng.randrange(1, len(data))], "truncate"
    cut = rng.randrange(1, len(data))
    return data[:cut] + other[rng.randrange(len(other)):], "splice"


def make_corrupt(fixtures: list, folder: Path, count: int, seed: int) -> list:
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(seed)
    by_kind = {}
    for f in fixtures:
        by_kind.setdefault(kind_of(f), []).append(f)
    made = []
    for i in range(count):
        source = fixtures[i % len(fixtures)]
        kind = kind_of(source)
        other = rng.choice(by_kind[kind])
        data, how = mutate(source.read_bytes(), other.read_bytes(), rng)
        # The kind stays readable from the name: the extension, or the settings/key file names.
        name = f"{i:05d}-{how}-{source.name}"
        target = folder / name
        target.write_bytes(data)
        made.append(target)
    return made


def check(result_code, stderr: bytes, timed_out: bool) -> str:
    if timed_out:
        return "hang"
    if any(mark in stderr for mark in SANITIZER_MARKS):
        return "sanitizer"
    if result_code is not None and (result_code < 0 or result_code >= 128):
        return f"crash (exit {result_code})"
    return ""


def run_tool(tool: Path, arguments: list, home: Path, deadline: float) -> str:
    env = dict(os.environ, TESUVO_HOME=str(home), QT_QPA_PLATFORM="offscreen",
               ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=99",
               UBSAN_OPTIONS="print_stacktrace=1")
    try:
        done = subprocess.run([str(tool)] + arguments, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=deadline, check=False)
    except subprocess.TimeoutExpired:
        return "hang"
    except OSError as error:  # the program could not start at all (e.g. being rebuilt)
        return f"not started: {error}"
    finding = check(done.returncode, done.stderr, False)
    if not finding and done.returncode == 99:
        finding = "sanitizer (exit 99)"
    if finding:
        return finding + ": " + done.stderr.decode(errors="replace")[-1500:]
    return ""


def tool_runs(path: Path, scratch: Path) -> list:
    """The tesuvoctl invocations one damaged file goes through: (arguments, settings file)."""
    kind = kind_of(path)
    if kind == "key":
        return [(["keys", "--file", str(path)], None)]
    if kind == "ini":
        return [(["settings"], path), (["list", str(ROOT / "samples")], path)]
    if kind == "thumbdb":
        return [(["thumb", "verify", str(path)], None)]
    out = scratch / "out.ppm"
    return [(["info", str(path)], None), (["decode", str(path), "--out", str(out)], None),
            (["list", str(path)], None)]


def check_one(tool: Path, path: Path, scratch_root: Path, deadline: float) -> list:
    findings = []
    scratch = scratch_root / path.name
    scratch.mkdir(parents=True, exist_ok=True)
    for arguments, settings in tool_runs(path, scratch):
        home = scratch / "home"
        shutil.rmtree(home, ignore_errors=True)
        home.mkdir()
        if settings:
            shutil.copy(settings, home / "Tesuvo.ini")
        finding = run_tool(tool, arguments, home, deadline)
        if finding:
            findings.append(f"{path.name}: tesuvoctl {arguments[0]}: {finding}")
    shutil.rmtree(scratch, ignore_errors=True)
    return findings


def trace_lines(trace: Path) -> int:
    try:
        return trace.read_bytes().count(b"\n")
    except FileNotFoundError:
        return 0


def run_viewer(program: Path, folder: Path, work: Path, deadline: float) -> list:
    """Starts the viewer on the first file of `folder` under a private Xvfb, presses Space for
    every file, and checks that each press is answered within the deadline and that the viewer
    still answers a key at the end."""
    files = sorted(p for p in folder.iterdir() if p.is_file())
    home = work / "viewer-home"
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir(parents=True)
    trace = work / "viewer-trace.txt"
    runner = ROOT / "tests" / "run-under-xvfb.sh"
    script = work / "drive-viewer.sh"
    script.write_text(f"""#!/usr/bin/env bash
set -u
trace="{trace}"
count() {{ grep -c "$1" "$trace"; }}
"{program}" "{files[0]}" 2>"$trace" &
viewer=$!
for _ in $(seq 1 200); do
  window=$(xdotool search --pid "$viewer" --onlyvisible 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || {{ echo "no window"; kill $viewer; exit 1; }}
xdotool windowfocus --sync "$window"
# Waits until the trace holds more than $2 lines matching $1, at most $3 tenths of a second.
wait_more() {{
  for _ in $(seq 1 "$3"); do
    [ "$(count "$1")" -gt "$2" ] && return 0
    kill -0 $viewer 2>/dev/null || {{ echo "the viewer ended"; exit 2; }}
    sleep 0.1
  done
  return 1
}}
unanswered=0
changes=0
for i in $(seq 1 {len(files)}); do
  keys=$(count " key ")
  pictures=$(count " shown \\| open-error \\| page-on-screen")
  xdotool key space
  # Answered: the key reaches the view within the deadline, and the next picture (or the
  # error it gave) follows unless the list has ended.
  if ! wait_more " key " "$keys" 30; then
    # At the end of the list the view asks whether to go to the next folder: the walk is over.
    if [ "$(xdotool getactivewindow)" != "$window" ]; then
      xdotool key Escape
      xdotool windowfocus --sync "$window"
      echo "end of the list after $i presses"
      break
    fi
    wait_more " key " "$keys" {int(deadline * 10)} || {{ echo "key $i unanswered"; unanswered=$((unanswered + 1)); continue; }}
  fi
  wait_more " shown \\| open-error \\| page-on-screen" "$pictures" 20 && changes=$((changes + 1))
done
tried=$(grep -o "decode-attempt [^:]*\\| shown .*" "$trace" | sed 's/^[a-z-]* //' | sort -u | wc -l)
keys=$(count " key ")
xdotool key BackSpace
wait_more " key " "$keys" {int(deadline * 10)} || {{ echo "the viewer does not answer at the end"; exit 3; }}
kill -TERM $viewer
wait $viewer
echo "viewer: exit $?, $i presses, $changes changed the picture, $tried files shown or tried, $unanswered unanswered"
[ $unanswered -eq 0 ] || exit 4
""")
    env = dict(os.environ, TESUVO_HOME=str(home), TESUVO_TRACE="1",
               ASAN_OPTIONS="detect_leaks=0:abort_on_error=0")
    done = subprocess.run(["bash", str(runner), "bash", str(script)], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=deadline * len(files) + 300, check=False)
    output = done.stdout.decode(errors="replace")
    findings = []
    if done.returncode != 0:
        findings.append(f"viewer: exit {done.returncode}: {output[-1500:]}")
    stderr = trace.read_bytes() if trace.exists() else b""
    if any(mark in stderr for mark in SANITIZER_MARKS):
        findings.append("viewer: sanitizer report in " + str(trace))
    print(output.strip().splitlines()[-1] if output.strip() else "viewer: no output")
    return findings


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--deadline", type=float, default=20.0)
    parser.add_argument("--work", type=Path, default=Path("/tmp/tesuvo-corrupt"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--no-viewer", action="store_true")
    args = parser.parse_args()

    tool = args.build.resolve() / "bin" / "tesuvoctl"
    program = args.build.resolve() / "bin" / "tesuvo"
    shutil.rmtree(args.work, ignore_errors=True)
    fixtures = make_fixtures(args.work / "fixtures", tool)
    kinds = sorted({kind_of(f) for f in fixtures})
    print(f"{len(fixtures)} fixtures of kinds: {' '.join(kinds)}")
    corrupt = make_corrupt(fixtures, args.work / "corrupt", args.count, args.seed)

    started = time.monotonic()
    findings = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        jobs = [pool.submit(check_one, tool, p, args.work / "scratch", args.deadline)
                for p in corrupt]
        for job in concurrent.futures.as_completed(jobs):
            findings.extend(job.result())
    runs = sum(len(tool_runs(p, args.work)) for p in corrupt)
    print(f"tesuvoctl: {len(corrupt)} files, {runs} runs, {len(findings)} findings, "
          f"{time.monotonic() - started:.0f} s")

    if not args.no_viewer and program.exists():
        viewable = args.work / "viewer-folder"
        viewable.mkdir()
        for p in corrupt:
            if kind_of(p) in PICTURE_KINDS:
                shutil.copy(p, viewable / p.name)
        started = time.monotonic()
        findings.extend(run_viewer(program, viewable, args.work, args.deadline))
        print(f"viewer: {len(list(viewable.iterdir()))} files, "
              f"{time.monotonic() - started:.0f} s")

    for finding in findings:
        print("FINDING", finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
