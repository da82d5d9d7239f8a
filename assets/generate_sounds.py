#!/usr/bin/env python3
"""Writes the sox recipes of the menu music, the extra effects and the race voices.

Each recipe is one line, "<input> | <effects>", that assets/synthesize.cmake hands to sox to make
Assets/<name>.wav; the build never runs this script. Run it by hand after changing a sound here
(python3 assets/generate_sounds.py) and commit the recipes with it. Recipes written before this
script (the gameplay sounds, game_loop, the generic grunts and lines) are left alone.

Notes are built the way game_loop.sox builds them: one sox channel per note, each delayed to
its start time, then all mixed down to one channel.
"""

import os

SOUNDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sounds")
INPUT = "-n -r 44100 -c 1 -b 16"

# name -> what it is, for the index of the sounds.
INDEX = {}


def fmt(value):
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return text or "0"


def write(name, effects, what):
    with open(os.path.join(SOUNDS, name + ".sox"), "w", encoding="utf-8") as out:
        out.write(f"{INPUT} | {effects}\n")
    INDEX[name] = what


def voices(notes, length, tail):
    """Channels for a list of (wave, frequency text, start, volume), each lasting length seconds."""
    waves = " ".join(f"{wave} {frequency}" for wave, frequency, _, _ in notes)
    delays = " ".join(fmt(start) for _, _, start, _ in notes)
    mix = ",".join(f"{i + 1}v{fmt(volume)}" for i, (_, _, _, volume) in enumerate(notes))
    total = max(start for _, _, start, _ in notes) + length + tail
    return (f"channels {len(notes)} synth {fmt(length)} {waves} fade 0.004 {fmt(length)} {fmt(length * 0.45)} "
            f"delay {delays} remix {mix} pad 0 {fmt(total)} trim 0 {fmt(total)}")


# ---------------------------------------------------------------------------------------------
# Menu music: an eight-bar waltz in F major (oom-pah-pah under a plucked tune), 0.55 s a beat,
# 13.2 s, looping back to its first bar.

BEAT = 0.55
CHORDS = [("F2", "A3", "C4"), ("C3", "G3", "E4"), ("D3", "F3", "A3"), ("A#2", "D4", "F4"),
          ("F2", "A3", "C4"), ("A#2", "D4", "F4"), ("C3", "E3", "G3"), ("C3", "A#3", "E4")]
TUNE = [["A4", "C5", "F5"], ["E5", "D5", "C5"], ["D5", "F5", "A5"], ["G5", "F5", "D5"],
        ["C5", "A4", "C5"], ["D5", "F5", "D5"], ["C5", "E5", "G5"], ["E5", "D5", "A#4"]]


def menu_loop():
    notes = []
    for bar, (bass, low, high) in enumerate(CHORDS):
        start = bar * 3 * BEAT
        notes.append(("pluck", bass, start, 0.9))
        for beat in (1, 2):
            notes.append(("pluck", low, start + beat * BEAT, 0.3))
            notes.append(("pluck", high, start + beat * BEAT, 0.3))
        for beat, note in enumerate(TUNE[bar]):
            notes.append(("pluck", note, start + beat * BEAT, 0.65))
    length = len(CHORDS) * 3 * BEAT
    waves = " ".join(f"{wave} {note}" for wave, note, _, _ in notes)
    delays = " ".join(fmt(start) for _, _, start, _ in notes)
    mix = ",".join(f"{i + 1}v{fmt(volume)}" for i, (_, _, _, volume) in enumerate(notes))
    write("menu_loop", f"channels {len(notes)} synth 0.6 {waves} fade 0.004 0.6 0.4 delay {delays} remix {mix} "
          f"pad 0 {fmt(length)} trim 0 {fmt(length)} lowpass 4000 norm -5",
          f"Menu music: a plucked waltz in F major, {fmt(length)} s, made to loop.")


# ---------------------------------------------------------------------------------------------
# Short effects.

def effects():
    write("level_go", "channels 5 synth 0.5 sine 523-1046 triangle C5 triangle E5 triangle G5 triangle C6 "
          "fade 0.005 0.5 0.3 delay 0 0.14 0.14 0.14 0.14 remix 1v0.5,2v1,3v1,4v1,5v0.6 pad 0 0.7 trim 0 0.7 norm -5",
          "Level start 'Go!': a quick rising whoop and a bright C major chord.")
    write("confetti_pop", "channels 6 synth 0.06 whitenoise sine 2400 sine 3100 sine 2800 sine 3600 sine 2200 "
          "fade 0.001 0.06 0.05 delay 0 0.07 0.11 0.16 0.2 0.26 remix 1v1,2v0.35,3v0.35,4v0.35,5v0.35,6v0.35 "
          "highpass 500 pad 0 0.1 norm -6",
          "Confetti: a party-popper snap and a sprinkle of tiny high blips.")
    write("stun_hit", "channels 4 synth 0.12 sine 320-110 sine 2200-2800 sine 2300-2900 sine 2200-2800 "
          "fade 0.002 0.12 0.08 delay 0 0.2 0.34 0.48 remix 1v1.2,2v0.3,3v0.3,4v0.3 pad 0 0.1 norm -5",
          "Player stunned: a soft bonk and three little birdie tweets.")
    write("fire_throw", "channels 2 synth 0.55 brownnoise sine 110-55 fade q 0.12 0.55 0.3 remix 1v1,2v0.5 "
          "lowpass 1600 tremolo 28 50 norm -8",
          "Wizard throws fire: a crackling whoosh over a low rumble.")
    write("dagger_throw", "channels 3 synth 0.25 sine 2600-3800 sine 5200 whitenoise fade 0.002 0.25 0.2 "
          "remix 1v0.6,2v0.25,3v0.3 highpass 1500 norm -9",
          "Rogue throws a dagger: a quick metallic 'shing'.")
    write("streak_up", "channels 4 synth 0.3 sine C6 sine E6 sine G6 sine C7 fade 0.002 0.3 0.25 "
          "delay 0 0.06 0.12 0.18 remix 1v1,2v1,3v1,4v0.8 pad 0 0.05 norm -10",
          "Multiplier up: a quick sparkling arpeggio.")
    write("time_up", "channels 4 synth 1.2 pluck C6 pluck G5 sine C6 sine G5 fade 0.002 1.2 1.1 "
          "delay 0 0.35 0 0.35 remix 1v1,2v1,3v0.25,4v0.25 norm -6",
          "Level over: a two-note bell, ding-dong.")
    write("review_slide", "synth 0.4 pinknoise fade q 0.15 0.4 0.25 bandpass 2000 1q norm -12",
          "Review board slides: a soft paper whoosh.")


# ---------------------------------------------------------------------------------------------
# Race voices: gibberish syllables through a formant filter, in the manner of the generic grunts
# and lines, one set per race: orc (low and gruff), wizard (old, wavering, a little magical),
# rogue (quick and breathy). A grunt is one sound, a line two or three syllables.

RACES = {
    "orc": dict(wave="sawtooth", length=0.28, gap=0.27,
                filters="bandpass 450 1.5q equalizer 900 1q 6 lowpass 2000 tremolo 14 35 overdrive 6 norm -1",
                grunt={"happy": [("90-140", 0)], "mid": [("100-96", 0)], "sad": [("112-70", 0)]},
                line={"happy": ["95-115", "115-150"], "mid": ["100-104", "104-98"], "sad": ["110-100", "100-62"]},
                who="an orc: low, gruff"),
    "wizard": dict(wave="sawtooth", length=0.26, gap=0.25,
                   filters="bandpass 700 1.5q equalizer 1500 1q 6 lowpass 3000 tremolo 7 30 "
                           "phaser 0.8 0.74 3 0.4 0.5 -t norm -1",
                   grunt={"happy": [("230-210", 0), ("235-215", 0.13), ("240-220", 0.26)],
                          "mid": [("200-205", 0)], "sad": [("240-150", 0)]},
                   line={"happy": ["190-240", "240-300"], "mid": ["200-210", "210-195"], "sad": ["220-200", "200-130"]},
                   who="a wizard: old, wavering, with a shimmer"),
    "rogue": dict(wave="sawtooth", length=0.14, gap=0.15,
                  filters="bandpass 600 2q equalizer 1300 1q 6 lowpass 2800 norm -1",
                  grunt={"happy": [("160-150", 0), ("165-150", 0.13)], "mid": [("150-148", 0)],
                         "sad": [("160-110", 0)]},
                  line={"happy": ["150-165", "165-150", "160-200"], "mid": ["150-155", "155-150", "150-150"],
                        "sad": ["160-150", "150-140", "140-100"]},
                  who="a rogue: quick, breathy, sly"),
}

MOOD_WORDS = {"happy": "pleased", "mid": "so-so", "sad": "grumpy"}


def race_voices():
    for race, voice in RACES.items():
        breath = race == "rogue"
        for mood in ("happy", "mid", "sad"):
            syllables = voice["grunt"][mood]
            # A chuckle is made of shorter syllables than a single grunt.
            length = voice["length"] if len(syllables) == 1 else 0.1
            notes = [(voice["wave"], frequency, start, 1.0) for frequency, start in syllables]
            if breath:
                notes.append(("pinknoise", "", 0, 0.25))
            write(f"{race}_grunt_{mood}", f"{voices(notes, length, 0.03)} {voice['filters']}",
                  f"Voice of {voice['who']}: a {MOOD_WORDS[mood]} grunt.")

            notes = [(voice["wave"], frequency, i * voice["gap"], 1.0) for i, frequency in enumerate(voice["line"][mood])]
            if breath:
                notes.append(("pinknoise", "", 0, 0.2))
            write(f"{race}_line_{mood}", f"{voices(notes, voice['length'] + 0.02, 0.04)} {voice['filters']}",
                  f"Voice of {voice['who']}: a {MOOD_WORDS[mood]} mumbled line of {len(voice['line'][mood])} syllables.")


README_HEAD = """# Sound recipes

Every `<name>.sox` here is one line of sox arguments, "<input> | <effects>", from which the
build makes `Assets/<name>.wav` (see assets/synthesize.cmake). The recipes below are written by
`assets/generate_sounds.py`; the others (gameplay sounds, `game_loop`, the generic
`grunt_*`/`line_*` voices used by peasants) were written by hand.

For "Data/sounds.json": `{"name": "<name>", "filePath": "Assets/<name>.wav"}`, with
`"loop": true` for music.

| name | what it is |
|---|---|
"""


def write_readme():
    rows = [f"| `{name}` | {what} |" for name, what in INDEX.items()]
    with open(os.path.join(SOUNDS, "README.md"), "w", encoding="utf-8") as out:
        out.write(README_HEAD + "\n".join(rows) + "\n")


def main():
    menu_loop()
    effects()
    race_voices()
    write_readme()


if __name__ == "__main__":
    main()
