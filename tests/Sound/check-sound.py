#!/usr/bin/python3
"""Measures every clip the build rendered against the targets it was made for.

Usage: check-sound.py SOUND_DIR

SOUND_DIR/loudness.txt lists "FILE LUFS" per clip. Each clip is decoded and measured by
ffmpeg (its ebur128 filter: integrated loudness and true peak), independently of the
synth's own meter. A clip fails when its loudness is more than TOLERANCE LU off its target,
when its true peak is above PEAK_LIMIT dBTP, or, for a loop (ambience and music but the
endings), when the join from its last sample back to its first is a jump the clip itself
never makes: a click heard once per loop.
"""
import concurrent.futures
import os
import re
import struct
import subprocess
import sys

TOLERANCE = 1.5
PEAK_LIMIT = -0.3


def measure(path):
    report = subprocess.run(
        ["ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af", "ebur128=peak=true", "-f", "null", "-"],
        capture_output=True, text=True, check=True).stderr
    summary = report[report.rfind("Summary:"):]
    loudness = float(re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary).group(1))
    peak = float(re.search(r"Peak:\s+(-?[\d.]+|-inf) dBFS", summary).group(1))
    return loudness, peak


def seam(path):
    """The jump across the loop's join over the 99.9th percentile of its own jumps."""
    raw = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", path, "-f", "f32le", "-ac", "1", "-"],
                         capture_output=True, check=True).stdout
    samples = struct.unpack(f"<{len(raw) // 4}f", raw)
    steps = sorted(abs(b - a) for a, b in zip(samples, samples[1:]))
    typical = steps[int(len(steps) * 0.999)] or 1e-9
    return abs(samples[0] - samples[-1]) / typical


def check(directory, name, target):
    path = os.path.join(directory, name)
    if not os.path.isfile(path):
        return name, [f"missing (expected at {path})"], None
    loudness, peak = measure(path)
    faults = []
    if abs(loudness - target) > TOLERANCE:
        faults.append(f"{loudness:.1f} LUFS, target {target} ± {TOLERANCE}")
    if peak > PEAK_LIMIT:
        faults.append(f"true peak {peak:.1f} dBTP above {PEAK_LIMIT}")
    looped = (name.startswith("ambience/") or name.startswith("music/")) and "/ending_" not in name
    ratio = seam(path) if looped else None
    if ratio is not None and ratio > 1.0:
        faults.append(f"the loop's join jumps {ratio:.1f} times the clip's largest steps")
    return name, faults, (loudness, peak, ratio)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    directory = sys.argv[1]
    with open(os.path.join(directory, "loudness.txt"), encoding="utf-8") as table:
        clips = [(line.split()[0], float(line.split()[1])) for line in table if line.strip()]
    if not clips:
        sys.exit("check-sound: no clips listed")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda clip: check(directory, *clip), clips))
    failed = 0
    for name, faults, figures in results:
        if figures:
            loudness, peak, ratio = figures
            join = f", join {ratio:.2f}" if ratio is not None else ""
            print(f"{name}: {loudness:.1f} LUFS, peak {peak:.1f} dBTP{join}")
        for fault in faults:
            print(f"{name}: FAIL: {fault}")
            failed += 1
    print(f"{len(clips)} clips, {failed} fault(s)")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
