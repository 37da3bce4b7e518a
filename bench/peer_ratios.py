#!/usr/bin/env python3
"""Medians and ratios from one peerbench `compare` run.

Usage: peer_ratios.py RESULTS_DIR [NAME ...]

Reads RESULTS_DIR/<name>.json as peerbench writes them (one file a viewer, each with a summary
per scenario), prints the medians of every viewer and Tesuvo's ratios to the peers it should beat.
Exits 1 when a measured start failed or a viewer's results are missing, else 0: the ratios are a
measurement, not a verdict.
"""
import json
import os
import sys

# (label, scenario, summary key, unit)
METRICS = [
    ("first image 2 MP", "first2", "t_first_ms", "ms"),
    ("first image 24 MP", "first24", "t_first_ms", "ms"),
    ("next 24 MP after idle", "next-idle", "t_next_ms", "ms"),
    ("next 24 MP at once", "next-now", "t_next_ms", "ms"),
    ("peak RSS, 24 MP shown", "first24", "hwm_mb", "MB"),
]

# (label, metric index in METRICS, peer): tesuvo / peer, goal below 1.0
RATIOS = [
    ("first2 tesuvo/nsxiv", 0, "nsxiv"),
    ("first24 tesuvo/nsxiv", 1, "nsxiv"),
    ("next-now tesuvo/geeqie", 3, "geeqie"),
    ("next-idle tesuvo/qimgv", 2, "qimgv"),
    ("peak RSS 24 MP tesuvo/qimgv", 4, "qimgv"),
    ("peak RSS 24 MP tesuvo/nsxiv", 4, "nsxiv"),
]


def median_of(result, scenario, key):
    summary = result.get("scenarios", {}).get(scenario, {}).get("summary", {})
    value = summary.get(key)
    return value["median"] if value else None


def failures(name, result):
    """One line for every start (warm-up ones too) that did not succeed, and for a scenario left
    without any measured start."""
    lines = []
    for scenario, data in result.get("scenarios", {}).items():
        for sample in data.get("samples", []):
            if not sample.get("ok"):
                lines.append(f"{name} {scenario} run {sample.get('run')}: "
                             f"{sample.get('error', 'failed')}")
        if data.get("summary", {}).get("n", 0) == 0:
            lines.append(f"{name} {scenario}: no measured start (all contended?)")
    return lines


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    results_dir = sys.argv[1]
    names = sys.argv[2:] or ["tesuvo", "nsxiv", "qimgv", "geeqie"]
    results, problems = {}, []
    for name in names:
        path = os.path.join(results_dir, name + ".json")
        try:
            with open(path) as f:
                results[name] = json.load(f)
        except (OSError, ValueError) as error:
            problems.append(f"{name}: no results ({error})")
            continue
        problems.extend(failures(name, results[name]))

    width = max(len(m[0]) for m in METRICS)
    print(f"Medians of the measured starts ({results_dir}):\n")
    print(f"{'':{width}}  " + "  ".join(f"{n:>9}" for n in names))
    for label, scenario, key, unit in METRICS:
        cells = []
        for name in names:
            value = median_of(results.get(name, {}), scenario, key)
            cells.append(f"{value:>6.1f} {unit}" if value is not None else f"{'-':>9}")
        print(f"{label:{width}}  " + "  ".join(cells))

    print("\nRatios (goal: below 1.00):\n")
    width = max(len(r[0]) for r in RATIOS)
    for label, index, peer in RATIOS:
        _, scenario, key, _ = METRICS[index]
        ours = median_of(results.get("tesuvo", {}), scenario, key)
        theirs = median_of(results.get(peer, {}), scenario, key)
        if ours is None or not theirs:
            print(f"{label:{width}}  -     (not measured)")
            continue
        ratio = ours / theirs
        verdict = "met" if ratio < 1.0 else "NOT met"
        print(f"{label:{width}}  {ratio:.2f}  ({ours:.1f} / {theirs:.1f}, goal {verdict})")

    if problems:
        print("\nFailed starts:", file=sys.stderr)
        for line in problems:
            print("  " + line, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
