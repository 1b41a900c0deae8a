#!/usr/bin/python3
"""Draws the manual's figures from the CSV files of orvelle_manual_data.

usage: plot.py DATA_FOLDER FIGURE_FOLDER

Each figure is written as SVG (for the PDF) and PNG (for looking at), and its caption, with
the settings it was measured at, as a small HTML fragment of the same name that the manual
includes beneath the figure.
"""
import csv
import math
import sys
from collections import defaultdict
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

plt.rcParams.update({
    "font.family": "DejaVu Sans",
    "font.size": 9,
    "axes.grid": True,
    "grid.color": "#d8d8d8",
    "grid.linewidth": 0.6,
    "axes.spines.top": False,
    "axes.spines.right": False,
    "legend.frameon": True,
    "legend.edgecolor": "none",
    "legend.framealpha": 0.92,
    "svg.fonttype": "path",
    # The drawings' ids from a fixed salt rather than a random one: the same data, the same file.
    "svg.hashsalt": "orvelle-manual",
})


def rows(folder, name):
    with open(Path(folder) / name, newline="") as f:
        return list(csv.DictReader(f))


def save(fig, out, name, caption):
    fig.tight_layout()
    fig.savefig(out / f"{name}.svg")
    fig.savefig(out / f"{name}.png", dpi=150)
    plt.close(fig)
    (out / f"{name}.caption.html").write_text(caption + "\n")


def static_curves(data, out):
    table = rows(data, "static_curves.csv")
    fig, axes = plt.subplots(1, 2, figsize=(7.0, 3.6), sharey=True)
    for ax, mode, title in zip(axes, ("compress", "limit"), ("COMP", "LIMIT")):
        curves = defaultdict(list)
        for r in table:
            if r["mode"] == mode:
                curves[float(r["peak_reduction"])].append((float(r["input_dbfs"]), float(r["output_dbfs"])))
        for peak, points in sorted(curves.items()):
            xs, ys = zip(*sorted(points))
            ax.plot(xs, ys, label=f"PEAK REDUCTION {peak:g}")
        ax.plot([-50, 6], [-50, 6], color="#999999", linestyle=":", linewidth=0.8, label="unity")
        ax.set_title(title)
        ax.set_xlabel("Input level (dBFS, sine peak)")
        ax.set_xlim(-50, 6)
        ax.set_ylim(-50, 10)
    axes[0].set_ylabel("Output level (dBFS, sine peak)")
    axes[1].legend(loc="upper left", fontsize=7.5)
    gain = table[0]["gain"]
    save(fig, out, "static_curves",
         "Static input/output curves. 1 kHz sine, 48 kHz, mono; GAIN "
         f"{float(gain):.2f} (the default); POWER on; output level read after 4 s of steady tone. "
         "Left COMP, right LIMIT, at PEAK REDUCTION 0, 3, 5, 7 and 10.")


def steps(data, out):
    table = rows(data, "steps.csv")
    groups = defaultdict(list)
    for r in table:
        if r["label"] == "depth":
            key = f"+{float(r['step_db']):g} dB step"
        else:
            key = "LIMIT" if r["limit"] == "1" else "COMP"
        groups[(r["label"], key, float(r["hold_s"]))].append((float(r["time_s"]), float(r["gain_reduction_db"])))

    # Attack: the first 150 ms after the step up, for three step sizes.
    fig, axes = plt.subplots(1, 2, figsize=(7.0, 3.2))
    ax = axes[0]
    for (label, key, hold), points in sorted(groups.items()):
        if label != "depth":
            continue
        pts = [(t * 1000.0, g) for t, g in points if -0.01 <= t <= 0.3]
        ax.plot(*zip(*pts), label=key)
    ax.set_xlabel("Time after the step up (ms)")
    ax.set_ylabel("Gain reduction (dB)")
    ax.set_title("Attack")
    ax.legend(loc="center right", fontsize=7.5)
    ax.set_xlim(-10, 300)

    # Release: after the step down, on a logarithmic time axis.
    ax = axes[1]
    for (label, key, hold), points in sorted(groups.items()):
        if label != "depth":
            continue
        pts = [(t - hold, g) for t, g in points if t - hold > 0.001]
        ax.plot(*zip(*pts), label=key)
    ax.set_xscale("log")
    ax.set_xlabel("Time after the step down (s)")
    ax.set_title("Release")
    ax.set_xlim(0.001, 10)
    save(fig, out, "step_depth",
         "Gain reduction after a level step. 1 kHz sine at −40 dBFS, stepped up by 15, 25 or 35 dB "
         "for 2 s and back down; COMP, PEAK REDUCTION 7, GAIN 2.35, 48 kHz. Left: the first 300 ms "
         "after the step up. Right: the return after the step down (logarithmic time axis).")

    # The two modes on one linear time axis.
    fig, ax = plt.subplots(figsize=(7.0, 2.9))
    for (label, key, hold), points in sorted(groups.items()):
        if label != "mode":
            continue
        pts = [(t, g) for t, g in points if -0.2 <= t <= 6.0]
        ax.plot(*zip(*pts), label=key)
    ax.set_xlabel("Time after the step up (s)")
    ax.set_ylabel("Gain reduction (dB)")
    ax.set_xlim(-0.2, 6.0)
    ax.set_ylim(min(g for pts in groups.values() for _, g in pts) - 2.0, 1.0)
    ax.legend(loc="lower right", fontsize=7.5)
    save(fig, out, "step_modes",
         "COMP and LIMIT. 1 kHz sine at −40 dBFS, stepped up by 30 dB for 2 s and back down; "
         "PEAK REDUCTION 7, GAIN 2.35, 48 kHz.")


def frequency_response(data, out):
    table = rows(data, "frequency_response.csv")
    curves = defaultdict(list)
    for r in table:
        curves[float(r["input_dbfs"])].append((float(r["frequency_hz"]), float(r["gain_db"])))
    fig, ax = plt.subplots(figsize=(7.0, 3.4))
    for level, points in sorted(curves.items()):
        ax.plot(*zip(*sorted(points)), label=f"{level:+g} dBFS" if level else "0 dBFS")
    ax.set_xscale("log")
    ax.set_xlim(10, 20000)
    ax.set_xticks([10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000])
    ax.set_xticklabels(["10", "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"])
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel("Gain (dB)")
    ax.legend(title="Input level", fontsize=7.5, title_fontsize=7.5, loc="lower right")
    save(fig, out, "frequency_response",
         "Frequency response at several input levels. Steady sines from 10 Hz to 20 kHz at 48 kHz; "
         "PEAK REDUCTION 0 (no leveling), GAIN 2.35, COMP, POWER on. The quiet curves show the "
         "small-signal response; the loud ones show the low-frequency loss of the input and output "
         "stages.")


def latency_table(data, out):
    table = rows(data, "latency.csv")
    lines = ["<table class='figures'>",
             "<thead><tr><th>Sample rate</th><th>Core runs at</th><th>Latency reported</th>"
             "<th>Click measured at</th><th>Latency in time</th></tr></thead><tbody>"]
    for r in table:
        rate = float(r["sample_rate"])
        factor = 4 if rate < 50000 else 2 if rate < 100000 else 1
        lines.append(f"<tr><td>{rate / 1000:g} kHz</td><td>{factor}× ({rate * factor / 1000:g} kHz)</td>"
                     f"<td>{r['reported_samples']} samples</td><td>{r['impulse_delay_samples']} samples</td>"
                     f"<td>{float(r['milliseconds']):.2f} ms</td></tr>")
    lines.append("</tbody></table>")
    (out / "latency.table.html").write_text("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data, out = sys.argv[1], Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    static_curves(data, out)
    steps(data, out)
    frequency_response(data, out)
    latency_table(data, out)
    print(f"figures written to {out}")


if __name__ == "__main__":
    main()
