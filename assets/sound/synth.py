#!/usr/bin/python3
"""The game's own synthesizer: ambience loops, their rain and anomaly layers, the story's
sound effects and the interface sounds, each a recipe below, rendered to a mono WAV and
normalised to its integrated loudness target (ITU-R BS.1770) and packed as Ogg Vorbis by
oggenc. The loudness is measured on the clip as shipped: Vorbis at low rates lifts noisy
bands by a decibel or two, so the clip is decoded again, measured, and encoded once more
with the difference taken out.

Usage:
  synth.py render KIND ID OUT.ogg        KIND is ambience, layer or effect
  synth.py master IN.wav OUT.ogg LUFS loop|once [SECONDS]
                                        folds a rendered score's tail onto its start (loop),
                                        or fades it out (once), then normalises
  synth.py list KIND                    "ID LUFS" of every recipe of KIND, one a line
  synth.py measure FILE.wav             the integrated loudness of a one-shot

Loops are periodic by construction: noise is shaped in the frequency domain over the whole
loop, tones and modulations complete whole cycles in it, and events wrap around its end.
Every recipe draws from its own seeded generator, so a build renders the same bytes.
"""
import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 22050


# ---------------------------------------------------------------- building blocks


def seconds(n):
    return int(round(n * RATE))


def cycles(freq, length):
    """The nearest frequency that completes whole cycles in `length` samples."""
    whole = max(1, round(freq * length / RATE))
    return whole * RATE / length


def tone(freq, length, phase=0.0, loop=True):
    f = cycles(freq, length) if loop else freq
    t = np.arange(length) / RATE
    return np.sin(2 * np.pi * f * t + phase)


def lfo(freq, length, depth, base=1.0, phase=0.0):
    return base + depth * tone(freq, length, phase)


def shaped_noise(rng, length, shape):
    """Noise whose spectrum is `shape(frequencies)` (amplitude), periodic in `length`."""
    bins = length // 2 + 1
    freqs = np.fft.rfftfreq(length, 1 / RATE)
    spectrum = (rng.standard_normal(bins) + 1j * rng.standard_normal(bins)) * shape(freqs)
    spectrum[0] = 0
    out = np.fft.irfft(spectrum, length)
    return out / (np.sqrt(np.mean(out**2)) + 1e-12)


def band(lo, hi, slope=0.0):
    """A smooth band-pass amplitude shape; `slope` tilts it in dB per octave above lo."""

    def shape(f):
        f = np.maximum(f, 1.0)
        low = 1 / np.sqrt(1 + (lo / f) ** 4)
        high = 1 / np.sqrt(1 + (f / hi) ** 4)
        tilt = (f / lo) ** (slope / 6.02)
        return low * high * tilt

    return shape


def filtered(signal, shape):
    """Filters by `shape` in the frequency domain (circular: for loops and padded one-shots)."""
    freqs = np.fft.rfftfreq(len(signal), 1 / RATE)
    return np.fft.irfft(np.fft.rfft(signal) * shape(freqs), len(signal))


def place(out, grain, at, wrap=True):
    """Adds `grain` into `out` at sample `at`, wrapping past the end for loops."""
    n = len(out)
    idx = (np.arange(len(grain)) + at)
    if wrap:
        np.add.at(out, idx % n, grain)
    else:
        keep = idx < n
        out[idx[keep]] += grain[keep]


def envelope(length, attack, decay, power=2.0):
    t = np.arange(length) / RATE
    a = np.minimum(t / max(attack, 1e-4), 1.0)
    d = np.exp(-t / max(decay, 1e-4)) if power is None else np.clip(1 - t / decay, 0, 1) ** power
    return a * d


def click(rng, length, bright=4000):
    g = rng.standard_normal(length) * envelope(length, 0.0005, length / RATE, 3.0)
    return filtered(np.pad(g, (0, 256)), band(200, bright))[:length]


def ping(freq, dur, decay, partials=((1, 1.0),), attack=0.003):
    n = seconds(dur)
    t = np.arange(n) / RATE
    out = np.zeros(n)
    for ratio, amp in partials:
        out += amp * np.sin(2 * np.pi * freq * ratio * t) * np.exp(-t / (decay / ratio**0.5))
    return out * np.minimum(t / attack, 1)


def hum(length, base, harmonics, jitter=None):
    out = np.zeros(length)
    for k, amp in harmonics:
        out += amp * tone(base * k, length, phase=k * 0.7)
    if jitter is not None:
        out *= jitter
    return out


# ---------------------------------------------------------------- ambience beds (loops)

AMBIENCE = {}
LAYER = {}
EFFECT = {}


def recipe(table, name, lufs):
    def register(fn):
        table[name] = (fn, lufs)
        return fn

    return register


@recipe(AMBIENCE, "store_night", -30)
def store_night(rng):
    n = seconds(24)
    # The tubes: a 100 Hz buzz with its odd harmonics, beating slowly against a second tube.
    tubes = hum(n, 100, [(1, 0.5), (2, 0.25), (3, 0.3), (5, 0.12), (7, 0.06)], lfo(0.25, n, 0.15))
    tubes += 0.6 * hum(n, 100.5, [(1, 0.3), (3, 0.2)])
    # The fridge wall: a compressor rumble that swells and a fan's air.
    fridge = shaped_noise(rng, n, band(40, 180)) * lfo(1 / 12, n, 0.35)
    fan = shaped_noise(rng, n, band(300, 2500, -3)) * 0.25
    room = shaped_noise(rng, n, band(60, 6000, -6)) * 0.2
    return 0.35 * tubes + 0.5 * fridge + fan + room


@recipe(AMBIENCE, "store_dark", -33)
def store_dark(rng):
    n = seconds(24)
    fridge = shaped_noise(rng, n, band(35, 140)) * lfo(1 / 8, n, 0.4)
    glow = 0.12 * hum(n, 60, [(1, 1.0), (2, 0.3)])
    room = shaped_noise(rng, n, band(80, 3000, -6)) * 0.15
    out = fridge * 0.6 + glow + room
    # Now and then the building settles: a soft creak.
    for at in (seconds(5.2), seconds(17.9)):
        creak = filtered(np.pad(rng.standard_normal(seconds(0.35)), (0, 512)), band(300, 900))[: seconds(0.35)]
        place(out, creak * envelope(len(creak), 0.05, 0.35, 2) * 0.5, at)
    return out


@recipe(AMBIENCE, "street_night", -30)
def street_night(rng):
    n = seconds(24)
    # Distant traffic as a low wash, wind that comes and goes, the stop sign's failing buzz.
    traffic = shaped_noise(rng, n, band(50, 700, -4)) * lfo(1 / 24, n, 0.4)
    wind = shaped_noise(rng, n, band(200, 1800)) * lfo(1 / 6, n, 0.6, 0.6) * 0.5
    sign = hum(n, 120, [(1, 0.4), (2, 0.3), (4, 0.2)])
    flicker = (tone(1 / 3, n) > 0.6) * 1.0
    out = traffic + wind + 0.15 * sign * (1 - 0.8 * flicker)
    return out


@recipe(AMBIENCE, "back_room", -31)
def back_room(rng):
    n = seconds(24)
    bulb = shaped_noise(rng, n, band(2000, 7000)) * (0.1 + 0.2 * (tone(1 / 4, n) > 0.8))
    monitor = 0.05 * tone(7812, n)  # the CCTV monitor's line whine, folded down by the rate
    room = shaped_noise(rng, n, band(50, 400)) * 0.6
    out = bulb + monitor + room
    for beat in range(24):  # the wall clock
        place(out, click(rng, seconds(0.02), 3000) * 0.9, seconds(beat))
    return out


@recipe(AMBIENCE, "stockroom", -32)
def stockroom(rng):
    n = seconds(24)
    room = shaped_noise(rng, n, band(40, 300)) * 0.7
    air = shaped_noise(rng, n, band(400, 3000, -6)) * 0.2
    out = room + air
    for at in np.arange(1.3, 24, 3.1):  # a pipe drips into a bucket
        place(out, ping(1300 + rng.uniform(-80, 80), 0.4, 0.06, ((1, 1), (2.3, 0.3))) * 0.5, seconds(at))
    return out


@recipe(AMBIENCE, "depot_yard", -30)
def depot_yard(rng):
    n = seconds(24)
    idle = hum(n, 27, [(1, 0.6), (2, 0.4), (3, 0.3), (4, 0.2)], lfo(13.5, n, 0.3))
    wind = shaped_noise(rng, n, band(150, 1500)) * lfo(1 / 8, n, 0.5, 0.7) * 0.5
    gravel = shaped_noise(rng, n, band(50, 500)) * 0.4
    out = 0.4 * idle + wind + gravel
    for at in (seconds(6.5), seconds(19.0)):  # a loose chain on the gate
        for k in range(4):
            place(out, ping(2400 + 300 * k, 0.2, 0.03, ((1, 1), (1.7, 0.5))) * 0.15, at + seconds(0.09 * k))
    return out


@recipe(AMBIENCE, "parcel_lockers", -31)
def parcel_lockers(rng):
    n = seconds(24)
    display = hum(n, 50, [(1, 0.3), (3, 0.2), (5, 0.1)]) + 0.03 * tone(4400, n)
    room = shaped_noise(rng, n, band(60, 2000, -6)) * 0.4
    out = 0.4 * display + room
    for at in np.arange(2.0, 24, 4.0):  # the relays tick as the screen refreshes
        place(out, click(rng, seconds(0.01), 6000) * 0.6, seconds(at))
    return out


@recipe(AMBIENCE, "bus_inside", -28)
def bus_inside(rng):
    n = seconds(24)
    engine = hum(n, 32, [(1, 0.6), (2, 0.5), (3, 0.25), (6, 0.1)], lfo(0.5, n, 0.1))
    road = shaped_noise(rng, n, band(40, 400, -3)) * 0.8
    rattle = shaped_noise(rng, n, band(1500, 5000)) * (0.1 + 0.1 * np.maximum(tone(3, n), 0) ** 8)
    return 0.5 * engine + road + rattle


@recipe(AMBIENCE, "dam_road", -28)
def dam_road(rng):
    n = seconds(24)
    rush = shaped_noise(rng, n, band(80, 3000, -2)) * lfo(1 / 12, n, 0.2)
    splash = shaped_noise(rng, n, band(1000, 6000)) * 0.25 * lfo(0.5, n, 0.5)
    far_engine = 0.2 * hum(n, 30, [(1, 0.5), (2, 0.4)])
    return rush + splash + far_engine


@recipe(AMBIENCE, "reservoir", -31)
def reservoir(rng):
    n = seconds(24)
    lap = shaped_noise(rng, n, band(100, 900)) * (0.4 + 0.6 * np.maximum(tone(1 / 3, n), 0) ** 2)
    wind = shaped_noise(rng, n, band(150, 1200)) * lfo(1 / 12, n, 0.5, 0.6) * 0.4
    out = lap + wind
    for at in np.arange(0.7, 24, 2.9):  # water knocks against the old station's pilings
        place(out, filtered(np.pad(ping(180, 0.3, 0.08), (0, 512)), band(60, 400))[: seconds(0.3)] * 0.6, seconds(at))
    return out


# ---------------------------------------------------------------- layers (loops)


@recipe(LAYER, "rain_glass", -30)
def rain_glass(rng):
    n = seconds(16)
    sheet = shaped_noise(rng, n, band(500, 8000, -2)) * 0.5
    out = sheet
    drops = rng.integers(0, n, 1400)
    for at in drops:  # single drops tapping the glass
        place(out, click(rng, 48, 9000) * rng.uniform(0.2, 1.0), int(at))
    return out


@recipe(LAYER, "rain_open", -29)
def rain_open(rng):
    n = seconds(16)
    hiss = shaped_noise(rng, n, band(300, 9000, -1))
    patter = shaped_noise(rng, n, band(80, 600)) * 0.5
    return hiss + patter


@recipe(LAYER, "anomaly_drone", -32)
def anomaly_drone(rng):
    n = seconds(20)
    # A low drone a tritone off the store's hum, and the wrong note: a tube beating a quarter
    # tone sharp of the others.
    drone = hum(n, 41.2, [(1, 1.0), (2, 0.5), (3, 0.3)], lfo(1 / 10, n, 0.4))
    wrong = 0.25 * hum(n, 103.0, [(1, 1.0), (3, 0.4)], lfo(1 / 5, n, 0.6, 0.5))
    breath = shaped_noise(rng, n, band(100, 500)) * lfo(1 / 4, n, 0.7, 0.5) * 0.4
    return drone + wrong + breath


# ---------------------------------------------------------------- effects (one-shots)


def silence_pad(x, total):
    return np.pad(x, (0, max(0, seconds(total) - len(x))))


@recipe(EFFECT, "phone_ring", -20)
def phone_ring(rng):
    # An old desk phone: two bells struck by a 20 Hz hammer, twice 1.6 s on and 1 s off.
    n = seconds(5.2)
    t = np.arange(n) / RATE
    bells = np.sin(2 * np.pi * 1250 * t) + 0.7 * np.sin(2 * np.pi * 1530 * t) + 0.3 * np.sin(2 * np.pi * 3100 * t)
    hammer = 0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 20 * t))
    ring = np.mod(t, 2.6)
    gate = np.where(ring < 1.6, np.minimum(ring / 0.01, 1), np.exp(-(ring - 1.6) / 0.12))
    return bells * (0.6 + 0.4 * hammer) * gate


@recipe(EFFECT, "phone_pickup", -24)
def phone_pickup(rng):
    out = np.zeros(seconds(0.8))
    place(out, click(rng, seconds(0.05), 2500), seconds(0.02), False)
    place(out, click(rng, seconds(0.03), 5000) * 0.6, seconds(0.18), False)
    line = shaped_noise(rng, seconds(0.5), band(300, 3000)) * 0.08 * envelope(seconds(0.5), 0.05, 0.5, 1)
    place(out, line, seconds(0.25), False)
    return out


@recipe(EFFECT, "phone_busy", -24)
def phone_busy(rng):
    n = seconds(2.0)
    t = np.arange(n) / RATE
    tone_ = np.sin(2 * np.pi * 450 * t)
    gate = (np.mod(t, 0.7) < 0.35) * 1.0
    gate = filtered(np.pad(gate, (0, 256)), band(1, 200))[:n]
    return tone_ * gate * np.clip((2.0 - t) / 0.3, 0, 1)


@recipe(EFFECT, "radio_static", -24)
def radio_static(rng):
    n = seconds(3.0)
    static = shaped_noise(rng, n, band(400, 5000))
    t = np.arange(n) / RATE
    # A voice-like formant murmur far under the hiss: a station, badly tuned.
    murmur = filtered(rng.standard_normal(n), band(500, 1500)) * (0.5 + 0.5 * np.sin(2 * np.pi * 3.1 * t) ** 2)
    env = np.minimum(t / 0.15, 1) * np.clip((3.0 - t) / 0.6, 0, 1)
    return (static * (0.6 + 0.4 * np.sin(2 * np.pi * 0.9 * t)) + 0.8 * murmur) * env


@recipe(EFFECT, "brake_long", -21)
def brake_long(rng):
    n = seconds(2.4)
    t = np.arange(n) / RATE
    f = 1900 - 250 * t / 2.4
    squeal = np.sin(2 * np.pi * np.cumsum(f) / RATE) + 0.4 * np.sin(2 * np.pi * np.cumsum(f * 2.01) / RATE)
    tyres = shaped_noise(rng, n, band(200, 2000))
    env = np.minimum(t / 0.2, 1) * np.clip((2.4 - t) / 0.5, 0, 1)
    return (0.6 * squeal + 0.5 * tyres) * env


@recipe(EFFECT, "bus_arrive", -20)
def bus_arrive(rng):
    n = seconds(5.0)
    t = np.arange(n) / RATE
    rpm = 30 + 20 * np.exp(-t / 1.5)
    engine = np.sin(2 * np.pi * np.cumsum(rpm) / RATE) + 0.6 * np.sin(2 * np.pi * np.cumsum(rpm * 2) / RATE)
    road = shaped_noise(rng, n, band(40, 500))
    env = np.minimum(t / 1.5, 1) * np.clip((5.0 - t) / 1.5, 0, 1)
    hiss = np.zeros(n)
    place(hiss, shaped_noise(rng, seconds(0.8), band(2000, 9000)) * envelope(seconds(0.8), 0.01, 0.8, 2), seconds(3.4), False)
    return (0.7 * engine + 0.6 * road) * env + 0.7 * hiss


@recipe(EFFECT, "bus_doors", -21)
def bus_doors(rng):
    n = seconds(1.6)
    out = np.zeros(n)
    air = shaped_noise(rng, seconds(0.7), band(1500, 9000)) * envelope(seconds(0.7), 0.01, 0.7, 1.5)
    place(out, air, 0, False)
    slide = shaped_noise(rng, seconds(0.6), band(100, 900)) * envelope(seconds(0.6), 0.1, 0.6, 1)
    place(out, slide * 0.7, seconds(0.35), False)
    place(out, click(rng, seconds(0.12), 1500) * 1.5, seconds(0.95), False)
    return out


@recipe(EFFECT, "bus_idle", -22)
def bus_idle(rng):
    n = seconds(4.0)
    t = np.arange(n) / RATE
    engine = np.sin(2 * np.pi * 28 * t) + 0.6 * np.sin(2 * np.pi * 56 * t) + 0.3 * np.sin(2 * np.pi * 84 * t)
    engine *= 1 + 0.3 * np.sin(2 * np.pi * 14 * t)
    rumble = shaped_noise(rng, n, band(30, 300))
    env = np.minimum(t / 0.8, 1) * np.clip((4.0 - t) / 1.0, 0, 1)
    return (0.7 * engine + 0.5 * rumble) * env


@recipe(EFFECT, "tape_play", -24)
def tape_play(rng):
    n = seconds(2.5)
    t = np.arange(n) / RATE
    out = np.zeros(n)
    place(out, click(rng, seconds(0.06), 2000) * 2, 0, False)  # the key goes down
    hiss = shaped_noise(rng, n, band(2000, 9000)) * 0.35
    wow = 50 * (1 + 0.01 * np.sin(2 * np.pi * 0.8 * t))
    motor = 0.2 * np.sin(2 * np.pi * np.cumsum(wow) / RATE)
    env = np.clip((t - 0.08) / 0.2, 0, 1) * np.clip((2.5 - t) / 0.5, 0, 1)
    return out + (hiss + motor) * env


@recipe(EFFECT, "machine_beep", -23)
def machine_beep(rng):
    beep = ping(1000, 0.35, 0.6, attack=0.005) * np.clip((0.35 - np.arange(seconds(0.35)) / RATE) / 0.02, 0, 1)
    return silence_pad(beep, 0.8)


@recipe(EFFECT, "water_drip", -24)
def water_drip(rng):
    out = np.zeros(seconds(2.0))
    for k, at in enumerate((0.05, 0.7, 1.25)):
        place(out, ping(900 + 260 * k, 0.4, 0.05, ((1, 1), (2.2, 0.3))), seconds(at), False)
    return out


@recipe(EFFECT, "water_pour", -22)
def water_pour(rng):
    n = seconds(3.0)
    t = np.arange(n) / RATE
    flow = shaped_noise(rng, n, band(200, 4000, -2)) * (0.7 + 0.3 * np.sin(2 * np.pi * 5 * t) ** 2)
    env = np.minimum(t / 0.3, 1) * np.clip((3.0 - t) / 0.8, 0, 1)
    return flow * env


@recipe(EFFECT, "footsteps", -24)
def footsteps(rng):
    out = np.zeros(seconds(3.0))
    for k in range(5):
        step = filtered(np.pad(rng.standard_normal(seconds(0.09)), (0, 512)), band(80, 1200))[: seconds(0.09)]
        place(out, step * envelope(seconds(0.09), 0.004, 0.09, 3) * (0.6 + 0.1 * k), seconds(0.1 + 0.55 * k), False)
    return out


@recipe(EFFECT, "footsteps_wet", -24)
def footsteps_wet(rng):
    out = np.zeros(seconds(3.0))
    for k in range(5):
        step = filtered(np.pad(rng.standard_normal(seconds(0.12)), (0, 512)), band(150, 4000))[: seconds(0.12)]
        squelch = shaped_noise(rng, seconds(0.15), band(800, 5000)) * envelope(seconds(0.15), 0.02, 0.15, 2) * 0.4
        place(out, step * envelope(seconds(0.12), 0.004, 0.12, 3), seconds(0.1 + 0.6 * k), False)
        place(out, squelch, seconds(0.16 + 0.6 * k), False)
    return out


@recipe(EFFECT, "locker_open", -21)
def locker_open(rng):
    out = np.zeros(seconds(1.2))
    place(out, click(rng, seconds(0.04), 6000), 0, False)  # the latch
    clang = ping(420, 0.9, 0.25, ((1, 1), (2.76, 0.5), (5.4, 0.25)))
    place(out, clang * 0.5, seconds(0.05), False)
    return out


@recipe(EFFECT, "locker_knock", -21)
def locker_knock(rng):
    out = np.zeros(seconds(2.2))
    for k in range(3):
        knock = ping(160, 0.35, 0.07, ((1, 1), (2.3, 0.4), (4.1, 0.2)))
        knock[: seconds(0.01)] += click(rng, seconds(0.01), 2500)
        place(out, knock, seconds(0.1 + 0.55 * k), False)
    return out


@recipe(EFFECT, "locker_beep", -24)
def locker_beep(rng):
    out = np.zeros(seconds(0.8))
    for k, f in enumerate((1568, 2093)):
        place(out, ping(f, 0.12, 0.5, attack=0.003) * np.clip((0.12 - np.arange(seconds(0.12)) / RATE) / 0.01, 0, 1), seconds(0.02 + 0.15 * k), False)
    return out


@recipe(EFFECT, "door_back", -21)
def door_back(rng):
    out = np.zeros(seconds(1.6))
    creak_t = np.arange(seconds(0.6)) / RATE
    creak = np.sin(2 * np.pi * np.cumsum(300 + 120 * np.sin(2 * np.pi * 2 * creak_t)) / RATE)
    creak *= shaped_noise(rng, len(creak_t), band(5, 40)) * 0.5 + 0.5
    place(out, creak * envelope(len(creak_t), 0.1, 0.6, 1) * 0.4, 0, False)
    slam = filtered(np.pad(rng.standard_normal(seconds(0.5)), (0, 512)), band(50, 800))[: seconds(0.5)]
    place(out, slam * envelope(seconds(0.5), 0.002, 0.5, 3) * 1.5, seconds(0.7), False)
    return out


@recipe(EFFECT, "lock_bolt", -22)
def lock_bolt(rng):
    out = np.zeros(seconds(0.8))
    place(out, click(rng, seconds(0.03), 7000), seconds(0.02), False)
    place(out, ping(900, 0.3, 0.05, ((1, 1), (2.9, 0.4))) + click(rng, seconds(0.3), 3000) * 0.3, seconds(0.1), False)
    return out


@recipe(EFFECT, "lights_out", -24)
def lights_out(rng):
    out = np.zeros(seconds(2.4))
    for k in range(4):  # the tubes go one after another
        place(out, click(rng, seconds(0.05), 4000), seconds(0.1 + 0.5 * k), False)
        buzz = np.sin(2 * np.pi * 100 * np.arange(seconds(0.3)) / RATE) * envelope(seconds(0.3), 0.001, 0.3, 2) * 0.4
        place(out, buzz, seconds(0.1 + 0.5 * k), False)
    return out


@recipe(EFFECT, "coin", -24)
def coin(rng):
    return silence_pad(ping(3100, 0.6, 0.12, ((1, 1), (1.52, 0.6), (2.7, 0.3))), 0.8)


@recipe(EFFECT, "receipt_print", -24)
def receipt_print(rng):
    n = seconds(1.4)
    t = np.arange(n) / RATE
    buzz = shaped_noise(rng, n, band(1500, 6000)) * (0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 40 * t)))
    env = np.minimum(t / 0.05, 1) * np.clip((1.2 - t) / 0.05, 0, 1)
    out = buzz * env * 0.5
    place(out, click(rng, seconds(0.05), 5000), seconds(1.22), False)  # the tear
    return out


@recipe(EFFECT, "glass_tap", -24)
def glass_tap(rng):
    out = np.zeros(seconds(1.2))
    for k in range(2):
        place(out, ping(2200, 0.3, 0.03, ((1, 1), (2.4, 0.5))), seconds(0.05 + 0.35 * k), False)
    return out


# Interface sounds: short, soft, above the mix but below a voice, in the store's key (D).
@recipe(EFFECT, "ui_clue", -26)
def ui_clue(rng):
    out = np.zeros(seconds(0.9))
    for k, f in enumerate((587.3, 880.0)):
        place(out, ping(f, 0.6, 0.25, ((1, 1), (3, 0.15))), seconds(0.12 * k), False)
    return out


@recipe(EFFECT, "ui_meter_up", -28)
def ui_meter_up(rng):
    return silence_pad(ping(740, 0.3, 0.1, ((1, 1), (2, 0.2))), 0.6)


@recipe(EFFECT, "ui_meter_down", -28)
def ui_meter_down(rng):
    t = np.arange(seconds(0.4)) / RATE
    dip = np.sin(2 * np.pi * np.cumsum(330 - 80 * t / 0.4) / RATE) * envelope(len(t), 0.005, 0.4, 2)
    return silence_pad(dip, 0.6)


@recipe(EFFECT, "ui_page", -28)
def ui_page(rng):
    n = seconds(0.3)
    t = np.arange(n) / RATE
    swish = shaped_noise(rng, n, band(1500, 8000)) * np.sin(np.pi * t / 0.3) ** 2
    return silence_pad(swish, 0.6)


TABLES = {"ambience": AMBIENCE, "layer": LAYER, "effect": EFFECT}


# ---------------------------------------------------------------- loudness and files


def k_weighting(f):
    """The BS.1770 K-weighting (its high shelf, then its low cut) as the two biquads are made
    for this sample rate, evaluated at the frequencies of a clip's bins."""
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / RATE)
    vh = 10 ** (gain / 20)
    vb = vh**0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf_b = [(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0]
    shelf_a = [1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / RATE)
    a0 = 1 + k / q + k * k
    low_b = [1.0, -2.0, 1.0]
    low_a = [1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    z = np.exp(-1j * 2 * np.pi * np.asarray(f) / RATE)

    def response(b, a):
        return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)

    return np.abs(response(shelf_b, shelf_a) * response(low_b, low_a))


def loudness(signal, loop):
    """Integrated loudness (LUFS) of a mono signal: K-weighted, 400 ms blocks every 100 ms,
    gated at -70 LUFS and 10 LU under the ungated mean. A loop is measured as it is heard,
    wrapping around; a one-shot is padded so its tail does not wrap."""
    x = signal if loop else np.pad(signal, (0, RATE))
    weighted = filtered(x, k_weighting)
    if not loop:
        weighted = weighted[: len(signal)]
    block, hop = seconds(0.4), seconds(0.1)
    if len(weighted) < block:
        weighted = np.pad(weighted, (0, block - len(weighted)))
    starts = range(0, len(weighted) - block + 1, hop)
    power = np.array([np.mean(weighted[s : s + block] ** 2) for s in starts])
    lufs = -0.691 + 10 * np.log10(power + 1e-20)
    kept = power[lufs > -70]
    if kept.size == 0:
        return -70.0
    relative = -0.691 + 10 * np.log10(np.mean(kept)) - 10
    gated = power[(lufs > -70) & (lufs > relative)]
    return -0.691 + 10 * np.log10(np.mean(gated))


def normalise(signal, target, loop):
    signal = signal - np.mean(signal) if loop else signal
    gain = 10 ** ((target - loudness(signal, loop)) / 20)
    out = signal * gain
    # A soft knee on the rare peak rather than a quieter clip: under -1.5 dBFS, so that the
    # peaks between samples and the encoder's ripple stay under full scale too.
    ceiling = 10 ** (-1.5 / 20)
    if np.max(np.abs(out)) > ceiling:
        out = np.tanh(out / ceiling) * ceiling
        out *= 10 ** ((target - loudness(out, loop)) / 20)
        out = np.clip(out, -ceiling, ceiling)
    return out


def write_wav(path, samples):
    pcm = np.clip(np.round(samples * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(pcm.tobytes())


def read_wav(path):
    with wave.open(path, "rb") as src:
        channels, width, rate = src.getnchannels(), src.getsampwidth(), src.getframerate()
        data = src.readframes(src.getnframes())
    if width != 2:
        sys.exit(f"synth.py: {path}: expected 16-bit PCM")
    samples = np.frombuffer(data, "<i2").astype(np.float64) / 32768
    samples = samples.reshape(-1, channels).mean(axis=1)
    if rate != RATE:
        sys.exit(f"synth.py: {path}: expected {RATE} Hz, got {rate}")
    return samples


def encode(samples, out, target, loop):
    """Writes `samples` to `out` as Ogg Vorbis whose decoded loudness is `target`."""
    folder = os.path.dirname(os.path.abspath(out))
    with tempfile.TemporaryDirectory(dir=folder, prefix=".synth-") as scratch:
        wav, back = os.path.join(scratch, "clip.wav"), os.path.join(scratch, "back.wav")
        for attempt in range(3):
            write_wav(wav, samples)
            subprocess.run(["oggenc", "--quiet", "-q", "0", "-o", out, wav], check=True)
            subprocess.run(["oggdec", "--quiet", "-o", back, out], check=True)
            error = target - loudness(read_wav(back), loop)
            if abs(error) < 0.3:
                return
            samples = samples * 10 ** (error / 20)


def seed_of(name):
    return sum((i + 1) * ord(c) for i, c in enumerate(name)) * 7919 % (2**32)


def render(kind, name, out):
    table = TABLES.get(kind)
    if table is None or name not in table:
        sys.exit(f"synth.py: no {kind} recipe '{name}'")
    fn, target = table[name]
    signal = fn(np.random.default_rng(seed_of(kind + name)))
    loop = kind != "effect"
    if not loop:  # one-shots start and end at rest
        fade = min(seconds(0.01), len(signal) // 4)
        signal = signal * np.concatenate([np.ones(len(signal) - fade), np.linspace(1, 0, fade)])
    encode(normalise(signal, target, loop), out, target, loop)


def master(source, out, target, mode, length=None):
    """A score rendered by fluidsynth: its loop body is `length` seconds; whatever rings on
    after it is the reverb and the release of the last notes."""
    x = read_wav(source)
    if mode == "loop":
        n = seconds(float(length))
        body = np.zeros(n)
        body[: min(n, len(x))] = x[:n]
        tail = x[n:]
        for offset in range(0, len(tail), n):  # the ring-out plays over the loop's start
            part = tail[offset : offset + n]
            body[: len(part)] += part
        x = body
    else:
        # Trim the silence fluidsynth leaves and fade the very end.
        audible = np.nonzero(np.abs(x) > 1e-4)[0]
        x = x[: audible[-1] + 1] if audible.size else x
        fade = min(seconds(1.5), len(x) // 3)
        x = x * np.concatenate([np.ones(len(x) - fade), np.linspace(1, 0, fade) ** 2])
    encode(normalise(x, float(target), mode == "loop"), out, float(target), mode == "loop")


def main(argv):
    if len(argv) >= 4 and argv[0] == "render":
        render(argv[1], argv[2], argv[3])
    elif len(argv) in (5, 6) and argv[0] == "master":
        master(*argv[1:])
    elif len(argv) == 2 and argv[0] == "list":
        for name, (_, target) in TABLES[argv[1]].items():
            print(f"{name} {target}")
    elif len(argv) == 2 and argv[0] == "measure":
        print(f"{loudness(read_wav(argv[1]), False):.2f}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
