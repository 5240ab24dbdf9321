#!/usr/bin/python3
"""The score, as the project's own sequencer data: each piece is a few lines of chords,
figures and a melody in scale degrees below, written to a Standard MIDI File that fluidsynth
renders with the General MIDI soundfont at build time.

Usage:
  score.py midi ID OUT.mid     writes one piece
  score.py list                the pieces: "ID LUFS loop|once SECONDS", one a line

A looping piece is exactly its loop body long in the file, and its last notes ring on past
the end; synth.py folds that ring-out back onto the start, so the loop is seamless.
"""
import sys

import mido

TICKS = 480

# General MIDI programs (0-based) the pieces use.
PIANO, EPIANO, CELESTA, MUSIC_BOX, VIBES = 0, 4, 8, 10, 11
NYLON, CELLO, CONTRABASS, TREMOLO, HARP = 24, 42, 43, 44, 46
STRINGS, SLOW_STRINGS, CHOIR = 48, 49, 52
WARM_PAD, HALO_PAD, SWEEP_PAD, BOWED = 89, 94, 95, 92
TIMPANI, TAIKO, REVERSE_CYMBAL = 47, 116, 119

D_MINOR = [62, 64, 65, 67, 69, 70, 72]  # D natural minor from D4
D_MAJOR = [62, 64, 66, 67, 69, 71, 73]


def degree(scale, d, octave=0):
    """Scale degree d (0 = tonic, may be negative or above 6) as a MIDI note."""
    o, i = divmod(d, len(scale))
    return scale[i] + 12 * (o + octave)


class Piece:
    def __init__(self, tempo, beats, lufs, mode="loop"):
        self.tempo, self.beats, self.lufs, self.mode = tempo, beats, lufs, mode
        self.programs = {}
        self.notes = []  # (start beat, length in beats, note, velocity, channel)

    def program(self, channel, program, volume=100, reverb=60):
        self.programs[channel] = (program, volume, reverb)

    def note(self, start, length, note, velocity, channel):
        self.notes.append((start, length, note, velocity, channel))

    def chord(self, start, length, notes, velocity, channel):
        for n in notes:
            self.note(start, length, n, velocity, channel)

    def seconds(self):
        return self.beats * 60.0 / self.tempo

    def write(self, path):
        midi = mido.MidiFile(ticks_per_beat=TICKS)
        track = mido.MidiTrack()
        midi.tracks.append(track)
        events = [(0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(self.tempo)))]
        for channel, (program, volume, reverb) in sorted(self.programs.items()):
            events.append((0, mido.Message("program_change", channel=channel, program=program)))
            events.append((0, mido.Message("control_change", channel=channel, control=7, value=volume)))
            events.append((0, mido.Message("control_change", channel=channel, control=91, value=reverb)))
        for start, length, note, velocity, channel in self.notes:
            on = round(start * TICKS)
            off = round((start + length) * TICKS) - 1
            events.append((on, mido.Message("note_on", channel=channel, note=note, velocity=velocity)))
            events.append((off, mido.Message("note_off", channel=channel, note=note, velocity=0)))
        # The file ends at the loop's end even if a note is still held: its release rings on.
        events.append((round(self.beats * TICKS), mido.MetaMessage("end_of_track")))
        events.sort(key=lambda e: (e[0], e[1].type != "note_off"))
        now = 0
        for tick, message in events:
            track.append(message.copy(time=tick - now))
            now = tick
        midi.save(path)


def pad_chords(piece, channel, progression, scale, bar_beats, velocity, octave=-1):
    for bar, (root, shape) in enumerate(progression):
        notes = [degree(scale, root + s, octave) for s in shape]
        piece.chord(bar * bar_beats, bar_beats, notes, velocity, channel)


def arpeggio(piece, channel, progression, scale, bar_beats, figure, step, velocity, octave=0):
    for bar, (root, shape) in enumerate(progression):
        tones = [degree(scale, root + s, octave) for s in shape]
        for k in range(int(bar_beats / step)):
            idx = figure[k % len(figure)]
            if idx is None:
                continue
            piece.note(bar * bar_beats + k * step, step * 1.8, tones[idx % len(tones)] + 12 * (idx // len(tones)),
                       velocity - 6 * (k % 2), channel)


def melody(piece, channel, line, scale, velocity, octave=0, start=0.0):
    """`line`: (degree or None for a rest, beats) pairs."""
    t = start
    for d, beats in line:
        if d is not None:
            piece.note(t, beats * 0.95, degree(scale, d, octave), velocity, channel)
        t += beats


TRIAD = (0, 2, 4)
SEVENTH = (0, 2, 4, 6)
SUS = (0, 3, 4)


def title():
    # D minor, slow: piano over a warm pad, a melody that climbs and will not resolve.
    p = Piece(64, 32, -23)
    p.program(0, PIANO, 100, 70)
    p.program(1, WARM_PAD, 70, 90)
    p.program(2, CONTRABASS, 70, 40)
    prog = [(0, TRIAD), (5, TRIAD), (2, TRIAD), (6, SUS), (0, TRIAD), (3, SEVENTH), (5, TRIAD), (4, SUS)]
    pad_chords(p, 1, prog, D_MINOR, 4, 54)
    arpeggio(p, 0, prog, D_MINOR, 4, [0, 1, 2, 3, 2, 1, 0, None], 0.5, 50)
    for bar, (root, _) in enumerate(prog):
        p.note(bar * 4, 4, degree(D_MINOR, root, -2), 60, 2)
    melody(p, 0, [(4, 2), (5, 1), (4, 1), (2, 4), (4, 2), (7, 2), (6, 4), (None, 4), (4, 2), (3, 1), (2, 1), (0, 4), (1, 3), (None, 1)],
           D_MINOR, 74, 1, start=0)
    return p


def night_theme(n):
    # A calm shift: the store at night, a little different each night and a little colder.
    timbre = [EPIANO, VIBES, CELESTA, HARP, MUSIC_BOX][n - 1]
    tempo = [72, 70, 66, 62, 58][n - 1]
    p = Piece(tempo, 32, -25)
    p.program(0, timbre, 90, 70)
    p.program(1, HALO_PAD if n < 4 else SWEEP_PAD, 60, 100)
    p.program(2, CELLO, 60, 60)
    base = [(0, SEVENTH), (3, SEVENTH), (5, SEVENTH), (4, SUS)]
    shift = [0, 5, 3, 2, 6][n - 1]
    prog = [((r + shift) % 7, s) for r, s in base] * 2
    pad_chords(p, 1, prog, D_MINOR, 4, 44 - 2 * n)
    arpeggio(p, 0, prog, D_MINOR, 4, [0, 2, 1, 3, None, 2, None, 1], 0.5, 48)
    for bar, (root, _) in enumerate(prog):
        if bar % 2 == 0:
            p.note(bar * 4, 8, degree(D_MINOR, root, -1), 46, 2)
    return p


def dread():
    # No tune: a low cluster that breathes, a tremolo that creeps up a semitone, a slow pulse.
    p = Piece(50, 16, -26)
    p.program(0, TREMOLO, 80, 80)
    p.program(1, BOWED, 80, 100)
    p.program(2, TIMPANI, 70, 60)
    p.chord(0, 16, [38, 39, 45], 50, 1)
    for k in range(4):
        p.chord(k * 4, 4, [62 + k % 2, 63 + k % 2], 40 + 4 * k, 0)
    for k in range(0, 16, 2):
        p.note(k, 1.5, 38, 44 if k % 4 else 58, 2)
    return p


def door_2348():
    # 23:48: the pulse of a clock that is also an engine, strings climbing in semitones.
    p = Piece(96, 32, -23)
    p.program(0, STRINGS, 90, 70)
    p.program(1, TAIKO, 90, 50)
    p.program(2, CONTRABASS, 90, 40)
    p.program(3, CHOIR, 70, 100)
    for k in range(32):
        p.note(k, 0.5, 45 if k % 4 == 0 else 57, 70 if k % 4 == 0 else 45, 1)
    for k in range(0, 32, 2):
        p.note(k, 1.9, 38 + (k // 8), 64, 2)
    for bar in range(8):
        top = 62 + bar
        p.chord(bar * 4, 4, [top, top + 3, top + 6], 52 + 3 * bar, 0)
    p.chord(16, 16, [74, 77], 46, 3)
    return p


def ending(kind):
    # Each ending plays once and ends.
    if kind == "bad_next_clerk":
        # The music box of the first night, slowing and falling out of tune with itself.
        p = Piece(54, 24, -25, "once")
        p.program(0, MUSIC_BOX, 90, 80)
        p.program(1, SWEEP_PAD, 60, 100)
        line = [(4, 1), (2, 1), (0, 1), (1, 1), (-1, 2), (4, 1), (2, 1), (0, 1), (-2, 3), (None, 1), (0, 1), (-1, 1), (-3, 6)]
        melody(p, 0, line, D_MINOR, 70, 1)
        p.chord(0, 24, [50, 57, 63], 40, 1)  # the flat second under it all
        return p
    if kind == "unknown_off_map":
        p = Piece(48, 24, -26, "once")
        p.program(0, HALO_PAD, 80, 110)
        p.program(1, CELESTA, 70, 110)
        for k, root in enumerate((0, 5, 1, 6, 2, 0)):
            p.chord(k * 4, 4.5, [degree(D_MINOR, root + s, -1) for s in SUS], 48, 0)
        melody(p, 1, [(7, 3), (None, 3), (8, 3), (None, 3), (6, 3), (None, 3), (4, 6)], D_MINOR, 50, 0)
        return p
    if kind == "route_last_stop":
        p = Piece(66, 24, -24, "once")
        p.program(0, HARP, 90, 80)
        p.program(1, SLOW_STRINGS, 70, 90)
        prog = [(0, TRIAD), (5, TRIAD), (3, TRIAD), (4, TRIAD), (0, SUS), (0, TRIAD)]
        arpeggio(p, 0, prog, D_MINOR, 4, [0, 1, 2, 3, 4, 3, 2, 1], 0.5, 56)
        pad_chords(p, 1, prog, D_MINOR, 4, 46)
        return p
    if kind == "good_morning_witness":
        # Morning: D major at last, the piano's first plain tune.
        p = Piece(76, 32, -23, "once")
        p.program(0, PIANO, 100, 60)
        p.program(1, STRINGS, 70, 80)
        prog = [(0, TRIAD), (4, TRIAD), (5, TRIAD), (3, TRIAD), (0, TRIAD), (3, TRIAD), (4, SUS), (0, TRIAD)]
        pad_chords(p, 1, prog, D_MAJOR, 4, 48)
        arpeggio(p, 0, prog, D_MAJOR, 4, [0, 2, 1, 2], 1, 48, -1)
        melody(p, 0, [(2, 2), (4, 2), (5, 3), (4, 1), (2, 4), (1, 2), (2, 1), (4, 1), (3, 4), (4, 2), (2, 2), (1, 4), (0, 8)],
               D_MAJOR, 72, 1)
        return p
    if kind == "hidden_true_last_guest":
        # The title's melody, answered: the climb that would not resolve now does.
        p = Piece(60, 32, -23, "once")
        p.program(0, PIANO, 100, 70)
        p.program(1, SLOW_STRINGS, 80, 90)
        p.program(2, CHOIR, 60, 110)
        prog = [(0, TRIAD), (5, TRIAD), (2, TRIAD), (6, TRIAD), (3, TRIAD), (4, TRIAD), (4, SUS), (0, TRIAD)]
        pad_chords(p, 1, prog, D_MINOR, 4, 50)
        melody(p, 0, [(4, 2), (5, 1), (4, 1), (2, 4), (4, 2), (7, 2), (6, 4), (5, 4), (4, 2), (3, 1), (2, 1), (1, 4), (7, 8)],
               D_MINOR, 74, 1)
        p.chord(28, 4, [62, 66, 69], 50, 2)  # the picardy third
        return p
    raise KeyError(kind)


PIECES = {
    "title": title,
    **{f"night{n}": (lambda n=n: night_theme(n)) for n in range(1, 6)},
    "dread": dread,
    "door_2348": door_2348,
    **{f"ending_{k}": (lambda k=k: ending(k)) for k in
       ("bad_next_clerk", "unknown_off_map", "route_last_stop", "good_morning_witness", "hidden_true_last_guest")},
}


def main(argv):
    if len(argv) == 3 and argv[0] == "midi":
        PIECES[argv[1]]().write(argv[2])
    elif len(argv) == 1 and argv[0] == "list":
        for name, make in PIECES.items():
            piece = make()
            print(f"{name} {piece.lufs} {piece.mode} {piece.seconds():.6f}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
