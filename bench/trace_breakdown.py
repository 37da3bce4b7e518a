#!/usr/bin/env python3
"""Median time of each trace event since launch, and of each step between events.

Usage: trace_breakdown.py RUN_LOG...

Each RUN_LOG is one start: a first line "launched <ms since the epoch>", then the program's
standard error up to its last event. Lines "tesuvo-trace <ms> <event> <text>" are events, keyed by
the event plus the first word of its text ("startup settings", "device-created llvmpipe"); a first
word that is a path is left out of the key, and an event seen again in the same start becomes
"<key> #2", "#3"... Rows are ordered by their median time since launch (ties by the order they
came in); the step of a row is, start by start, its time minus the time of the row above it, and
its median is printed. Events are found in the logs, so events added to the program later show up
by themselves.
"""
import statistics
import sys


def read_run(path):
    """{key: ms since launch} for one start, in the order the events came."""
    times, seen = {}, {}
    launched = None
    with open(path, errors="replace") as f:
        for line in f:
            words = line.split()
            if len(words) == 2 and words[0] == "launched":
                launched = int(words[1])
                continue
            if len(words) < 3 or words[0] != "tesuvo-trace" or not words[1].isdigit():
                continue
            key = words[2]
            if len(words) > 3 and "/" not in words[3]:
                key += " " + words[3]
            seen[key] = seen.get(key, 0) + 1
            if seen[key] > 1:
                key += f" #{seen[key]}"
            times[key] = int(words[1])
    if launched is None:
        raise SystemExit(f"{path}: no 'launched' line")
    return {key: ms - launched for key, ms in times.items()}


def fmt(value):
    return f"{value:8.1f}" if value is not None else f"{'-':>8}"


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    runs = [read_run(path) for path in sys.argv[1:]]
    keys = {key for run in runs for key in run}
    medians = {key: statistics.median(run[key] for run in runs if key in run) for key in keys}
    # Events of the same millisecond keep the order they usually come in.
    places = {key: statistics.median(list(run).index(key) for run in runs if key in run)
              for key in keys}
    order = sorted(keys, key=lambda key: (medians[key], places[key]))

    width = max([len(key) for key in order] + [len("launch")])
    print(f"{'event':{width}}  {'since launch':>12}  {'step':>8}  {'starts':>6}")
    print(f"{'launch':{width}}  {fmt(0.0):>12}  {fmt(None)}  {len(runs):>6}")
    previous = None
    for key in order:
        steps = [run[key] - (run[previous] if previous else 0) for run in runs
                 if key in run and (previous is None or previous in run)]
        step = statistics.median(steps) if steps else None
        count = sum(1 for run in runs if key in run)
        print(f"{key:{width}}  {fmt(medians[key]):>12}  {fmt(step)}  {count:>6}")
        previous = key
    print(f"\nmedians over {len(runs)} starts, ms; step: from the row above, start by start")
    return 0


if __name__ == "__main__":
    sys.exit(main())
