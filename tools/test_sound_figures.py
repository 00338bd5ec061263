#!/usr/bin/env python3
"""The sound check's measures against figures known beforehand: BS.1770's own reference (a 997 Hz
sine at full scale on one channel reads -3.01 LUFS, at any sample rate), the gates (silence and a
quiet stretch far under the rest do not pull the figure down), the band shares of pure tones, and a
WAV file cut short before its header was finished."""
import os
import struct
import sys
import tempfile
import unittest

try:
    import numpy as np
except ImportError:
    sys.exit("test_sound_figures: numpy is missing (Debian: python3-numpy; bash scripts/setup.sh installs it)")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_figures as sf  # noqa: E402


def sine(hz, seconds, rate, level=1.0):
    return level * np.sin(2 * np.pi * hz * np.arange(int(seconds * rate)) / rate)


def loudness(left, right, rate):
    return sf.integrated(sf.k_weighted(np.stack([left, right], 1), rate), rate)


class LoudnessTest(unittest.TestCase):
    def test_the_reference_tone_reads_its_figure_at_every_rate(self):
        for rate in (22050, 44100, 48000, 96000):
            x = sine(997, 5, rate)
            with self.subTest(rate=rate):
                self.assertAlmostEqual(loudness(x, 0 * x, rate), -3.01, delta=0.05)
                self.assertAlmostEqual(loudness(0.1 * x, 0.1 * x, rate), -20.0, delta=0.05)

    def test_the_k_weighting_lifts_the_highs_and_drops_the_lows(self):
        rate = 48000
        tone = {hz: loudness(sine(hz, 4, rate, 0.1), sine(hz, 4, rate, 0.1), rate) for hz in (30, 100, 997, 6000)}
        self.assertLess(tone[30], tone[100] - 3)  # the high-pass at 38 Hz
        self.assertTrue(2.5 < tone[6000] - tone[997] < 4.0, tone)  # the shelf (+4 dB at the top, +0.7 at 1 kHz)

    def test_the_gates_leave_out_silence_and_what_lies_far_under_the_rest(self):
        rate = 48000
        loud = sine(997, 4, rate, 0.1)
        quiet = sine(997, 4, rate, 0.001)  # 40 dB under: below the relative gate
        both = np.concatenate([loud, np.zeros(4 * rate), quiet])
        # Only the few blocks that straddle the step from loud to silence count beside the loud ones.
        self.assertAlmostEqual(loudness(both, both, rate), loudness(loud, loud, rate), delta=0.25)
        ungated = -0.691 + 10 * np.log10(2 * np.mean(both ** 2) * 10 ** (0.691 / 10))
        self.assertLess(ungated, loudness(loud, loud, rate) - 4)  # what no gate would say


class BandsAndFilesTest(unittest.TestCase):
    def test_tones_land_in_their_bands(self):
        rate = 44100
        for hz, band in ((100, "below_150"), (200, "150_300"), (1000, "300_5000"), (8000, "above_5000")):
            x = sine(hz, 2, rate)
            with self.subTest(hz=hz):
                self.assertGreater(sf.band_shares(np.stack([x, x], 1), rate)[band], 0.99)

    def test_a_capture_cut_short_is_read_to_its_end(self):
        rate = 44100
        pcm = (sine(440, 0.5, rate, 0.5) * 32767).astype("<i2")
        frames = np.repeat(pcm, 2).tobytes()
        # The sizes left at 0, as a writer that never closed leaves them.
        header = b"RIFF" + struct.pack("<I", 0) + b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16)
        header += b"data" + struct.pack("<I", 0)
        with tempfile.NamedTemporaryFile(suffix=".wav", delete=False) as f:
            f.write(header + frames)
        try:
            x, r = sf.read_wav(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual((r, x.shape), (rate, (len(pcm), 2)))
        self.assertAlmostEqual(float(np.abs(x).max()), 0.5, delta=1e-3)


if __name__ == "__main__":
    unittest.main()
