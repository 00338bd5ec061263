#!/usr/bin/env python3
"""Figures of a captured mix (a WAV file of 16-bit PCM or 32-bit float, as OpenAL Soft's wave output writes it).

Prints the energy shares per band, the peak in dBFS, the integrated loudness (ITU-R BS.1770:
K-weighting, 400 ms blocks overlapping by 75 %, the absolute gate at -70 LUFS and the relative
gate 10 LU below), the short-term loudness (3 s) second by second, and the loudness of the march
(the first seconds after the battle starts) against the loudest stretch of the fight.

  sound_figures.py FILE.wav [--start S] [--march FROM TO] [--clash FROM TO] [--goals] [--json OUT] [--spectrum OUT.png]

--start: where the battle starts in the file (the seconds before are the home screen); --march:
the stretch of the march (seconds from the start: the armies on their way, before they meet);
--clash: the stretch of the fight, whose loudest 3 s are compared with the march; --goals: exit 1
when a figure misses its goal.
"""
import argparse
import json
import struct
import sys

import numpy as np

GOALS = {
    "speaker_share_min": 0.40,  # energy between 300 Hz and 5 kHz
    "peak_dbfs_max": -1.0,
    "lufs_low": -18.0,  # integrated loudness near -16 LUFS
    "lufs_high": -14.0,
    "swell_db_min": 4.0,  # the clash above the march
}


def read_wav(path):
    """The samples as float in [-1, 1], shape (frames, channels), and the rate. Reads the data
    chunk however the header's sizes were left (a capture cut short never had them written)."""
    with open(path, "rb") as f:
        raw = f.read()
    if len(raw) < 12 or raw[0:4] != b"RIFF" or raw[8:12] != b"WAVE":
        sys.exit(f"sound_figures: {path}: not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = pos + 8
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", raw[body:body + 16])
        elif cid == b"data":
            end = body + size if 0 < size <= len(raw) - body else len(raw)
            data = raw[body:end]
            break
        pos = body + size + (size & 1)
    if fmt is None or data is None:
        sys.exit(f"sound_figures: {path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag not in (1, 3, 0xFFFE) or bits not in (16, 32):
        sys.exit(f"sound_figures: {path}: expected 16-bit PCM or 32-bit float, found format {tag} with {bits} bits")
    width = bits // 8
    usable = len(data) // (width * channels) * width * channels
    if bits == 16:
        x = np.frombuffer(data[:usable], dtype="<i2").astype(np.float64) / 32768.0
    else:  # OpenAL Soft's default sample type
        x = np.frombuffer(data[:usable], dtype="<f4").astype(np.float64)
    return x.reshape(-1, channels), rate


def biquad_response(b, a, n, rate):
    """The complex response of a biquad at the rfft bins of an n-point transform."""
    w = 2 * np.pi * np.fft.rfftfreq(n, 1.0 / rate) / rate
    z = np.exp(-1j * w)
    return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)


def k_weighting(rate):
    """The two stages of BS.1770's K filter for any sample rate (from their analogue prototypes)."""
    g, q, fc = 3.99984385397, 0.7071752369554193, 1681.9744509555319
    k = np.tan(np.pi * fc / rate)
    vh = 10 ** (g / 20)
    vb = vh ** 0.499666774155
    a0 = 1 + k / q + k * k
    shelf = ([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
             [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    q, fc = 0.5003270373253953, 38.13547087613982
    k = np.tan(np.pi * fc / rate)
    a0 = 1 + k / q + k * k
    high = ([1, -2, 1], [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return [shelf, high]


def k_weighted(x, rate):
    """Every channel through the K filter (in the frequency domain, padded so nothing wraps)."""
    n = 1
    while n < 2 * len(x):
        n *= 2
    h = np.ones(n // 2 + 1, dtype=complex)
    for b, a in k_weighting(rate):
        h *= biquad_response(b, a, n, rate)
    spectrum = np.fft.rfft(x, n=n, axis=0)
    return np.fft.irfft(spectrum * h[:, None], n=n, axis=0)[:len(x)]


def block_powers(y, rate, seconds, hop):
    """Mean square of each block, summed over the channels (left and right weigh 1)."""
    size, step = int(seconds * rate), int(hop * rate)
    if len(y) < size:
        return np.zeros(0)
    c = np.concatenate([np.zeros((1, y.shape[1])), np.cumsum(y * y, axis=0)])
    starts = np.arange(0, len(y) - size + 1, step)
    return ((c[starts + size] - c[starts]) / size).sum(axis=1)


def lufs(power):
    return -0.691 + 10 * np.log10(np.maximum(power, 1e-20))


def integrated(y, rate):
    z = block_powers(y, rate, 0.4, 0.1)
    z = z[lufs(z) > -70]
    if len(z) == 0:
        return -np.inf
    z = z[lufs(z) > lufs(z.mean()) - 10]
    return float(lufs(z.mean()))


def band_shares(x, rate):
    mono = x.mean(axis=1)
    power = np.abs(np.fft.rfft(mono)) ** 2
    f = np.fft.rfftfreq(len(mono), 1.0 / rate)
    total = power.sum() or 1.0
    share = lambda lo, hi: float(power[(f >= lo) & (f < hi)].sum() / total)
    return {"below_150": share(0, 150), "150_300": share(150, 300), "300_5000": share(300, 5000),
            "above_4000": share(4000, rate), "above_5000": share(5000, rate)}


def spectrum_picture(x, rate, out):
    """A spectrogram (time across, 0-8 kHz up, dB as grey) written as a binary PGM or, for .png, via
    ImageMagick's convert when it is there."""
    mono = x.mean(axis=1)
    size, hop = 2048, 1024
    frames = max(1, (len(mono) - size) // hop)
    win = np.hanning(size)
    cols = [np.abs(np.fft.rfft(mono[i * hop:i * hop + size] * win)) for i in range(frames)]
    s = 20 * np.log10(np.array(cols).T + 1e-9)
    top = int(8000 / (rate / size))
    s = s[:top][::-1]
    img = np.clip((s - (s.max() - 80)) / 80 * 255, 0, 255).astype(np.uint8)
    pgm = out if out.endswith(".pgm") else out + ".pgm"
    with open(pgm, "wb") as f:
        f.write(b"P5 %d %d 255\n" % (img.shape[1], img.shape[0]) + img.tobytes())
    if pgm != out:
        import shutil
        import subprocess
        if shutil.which("convert"):
            subprocess.run(["convert", pgm, out], check=False)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("wav")
    p.add_argument("--start", type=float, default=0.0, help="seconds into the file where the battle starts")
    p.add_argument("--march", type=float, nargs=2, default=[3.0, 6.0], metavar=("FROM", "TO"),
                   help="the march, in seconds from the start")
    p.add_argument("--clash", type=float, nargs=2, default=None, metavar=("FROM", "TO"),
                   help="where the fight is, in seconds from the start: its loudest 3 s are the clash (default: to the end)")
    p.add_argument("--goals", action="store_true", help="exit 1 when a figure misses its goal")
    p.add_argument("--json", help="also write the figures here")
    p.add_argument("--spectrum", help="write a spectrogram picture here (.png or .pgm)")
    a = p.parse_args()
    x, rate = read_wav(a.wav)
    m0, m1 = a.march
    if not 0 <= m0 < m1:
        sys.exit(f"sound_figures: --march: expected FROM < TO, from 0 on, not {m0:g} {m1:g}")
    if len(x) < rate * (a.start + m1 + 3):
        sys.exit(f"sound_figures: {a.wav}: {len(x) / rate:.1f} s is too short for a march to {m1:g} s after {a.start:g} s and a fight")
    y = k_weighted(x, rate)
    battle = slice(int(a.start * rate), len(x))
    short = block_powers(y[battle], rate, 3.0, 1.0)  # short-term loudness, second by second
    march_part = y[int((a.start + m0) * rate):int((a.start + m1) * rate)]
    march = lufs(block_powers(march_part, rate, m1 - m0, m1 - m0))[0]
    # Short-term block k covers seconds k to k + 3 from the start; the clash is the loudest one
    # inside the fight's stretch (so the victory's sting after it does not count).
    c0, c1 = a.clash if a.clash else (0.0, len(short) + 3.0)
    inside = [k for k in range(len(short)) if k >= c0 and k + 3 <= c1]
    if not inside:
        sys.exit(f"sound_figures: --clash {c0:g} {c1:g}: no 3 s stretch of the capture lies inside it")
    clash = float(lufs(short[inside].max()))
    peak = float(np.abs(x).max())
    rms = [float(20 * np.log10(max(np.sqrt(np.mean(x[i:i + rate] ** 2)), 1e-10))) for i in range(0, len(x) - rate + 1, rate)]
    fig = {
        "seconds": len(x) / rate,
        "rate": rate,
        "bands": band_shares(x[battle], rate),
        "peak_dbfs": 20 * np.log10(max(peak, 1e-10)),
        "integrated_lufs": integrated(y[battle], rate),
        "march_lufs": float(march),
        "clash_lufs": clash,
        "swell_db": clash - float(march),
        "short_term_lufs": [round(float(v), 1) for v in lufs(short)],
        "rms_dbfs_per_second": [round(v, 1) for v in rms],
    }
    b = fig["bands"]
    print(f"captured {fig['seconds']:.1f} s at {rate} Hz; the battle from {a.start:.1f} s")
    print(f"energy by band: below 150 Hz {b['below_150']:.1%}, 150-300 Hz {b['150_300']:.1%}, "
          f"300 Hz-5 kHz {b['300_5000']:.1%}, above 4 kHz {b['above_4000']:.1%}, above 5 kHz {b['above_5000']:.1%}")
    print(f"peak {fig['peak_dbfs']:.2f} dBFS; integrated loudness {fig['integrated_lufs']:.1f} LUFS")
    print(f"march {fig['march_lufs']:.1f} LUFS ({m0:g}-{m1:g} s), loudest 3 s of the fight ({c0:g}-{c1:g} s) {clash:.1f} LUFS: "
          f"the clash {fig['swell_db']:+.1f} dB over the march")
    print("short-term loudness per second: " + " ".join(f"{v:.0f}" for v in fig["short_term_lufs"]))
    print("RMS dBFS per second: " + " ".join(f"{v:.0f}" for v in fig["rms_dbfs_per_second"]))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(fig, f, indent=1)
    if a.spectrum:
        spectrum_picture(x[battle], rate, a.spectrum)
    if a.goals:
        g = GOALS
        misses = []
        if b["300_5000"] < g["speaker_share_min"]:
            misses.append(f"300 Hz-5 kHz holds {b['300_5000']:.1%} of the energy (goal: at least {g['speaker_share_min']:.0%})")
        if fig["peak_dbfs"] > g["peak_dbfs_max"] + 0.05:
            misses.append(f"peak {fig['peak_dbfs']:.2f} dBFS (goal: at most {g['peak_dbfs_max']} dBFS)")
        if not g["lufs_low"] <= fig["integrated_lufs"] <= g["lufs_high"]:
            misses.append(f"integrated {fig['integrated_lufs']:.1f} LUFS (goal: {g['lufs_low']} to {g['lufs_high']})")
        if fig["swell_db"] < g["swell_db_min"]:
            misses.append(f"the clash is {fig['swell_db']:+.1f} dB over the march (goal: at least +{g['swell_db_min']:g} dB)")
        for m in misses:
            print("sound check: MISSED: " + m)
        if misses:
            sys.exit(1)
        print("sound check: every figure meets its goal")


if __name__ == "__main__":
    main()
