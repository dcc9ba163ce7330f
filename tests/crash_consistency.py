#!/usr/bin/env python3
"""Kills the game with SIGKILL at random moments and checks what it leaves on disk.

Two subjects, each in its own data directory that lives across all of its kills:

* the crash writer (tests/crash/CrashWriter.cpp): the real game services writing save.json,
  settings.json and auth.json as the game does, with game time running as fast as the machine
  allows, so that hundreds of kills land in the middle of writes;
* the game itself, headless (QT_QPA_PLATFORM=offscreen), on the real clock.

After every kill: the three files parse as JSON objects; a half-written temporary file does not
survive the next start; the
saved progress never goes back (lifetime earnings never fall from one kill to the next); and the
save is at most one autosave interval (10 s of play) older than the moment of the kill, or, when
the run died before its first autosave, still the save the run started from.

    crash_consistency.py --writer PATH --game PATH [--kills 300] [--game-kills 5] [--seed N]

Exit status 0 when every kill passed; the last line reads "N passed, M failed".
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

AUTOSAVE_INTERVAL = 10.0
FRAME = 0.25
FILES = ("save.json", "settings.json", "auth.json")


class Failure(Exception):
    pass


def read_json(path):
    """The file's JSON object, None when the file does not exist; Failure when it does not parse."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except FileNotFoundError:
        return None
    try:
        value = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        raise Failure(f"{os.path.basename(path)} does not parse ({error}): {data[:80]!r}")
    if not isinstance(value, dict):
        raise Failure(f"{os.path.basename(path)} is not a JSON object")
    return value


def check_files(subject, required, started):
    found = {}
    for name in FILES:
        found[name] = read_json(os.path.join(subject.data_dir, name))
        if found[name] is None and name in required:
            raise Failure(f"{name} is missing")
    # A write cut short leaves QSaveFile's temporary file next to its target; the next start must
    # clear it, so nothing piles up over many crashes.
    strays = {n for n in os.listdir(subject.data_dir)
              if n not in FILES and n not in ("ota", "server_url.txt", "backups")}
    # Backups are whole copies of the save; a copy cut short leaves a temporary file the same way.
    backups = os.path.join(subject.data_dir, "backups")
    if os.path.isdir(backups):
        for name in os.listdir(backups):
            if re.fullmatch(r"save-\d+\.json", name):
                read_json(os.path.join(backups, name))
            else:
                strays.add("backups/" + name)
    survivors = strays & subject.strays if started else set()
    subject.strays = strays
    if survivors:
        raise Failure(f"still there after a restart: {', '.join(sorted(survivors))}")
    return found


class Subject:
    """One program killed again and again in one data directory."""

    def __init__(self, name, data_dir):
        self.name = name
        self.data_dir = data_dir
        self.lifetime = 0.0
        self.strays = set()
        self.passed = 0
        self.failed = 0

    def record(self, kill, error):
        if error is None:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL {self.name} kill {kill}: {error}", flush=True)


def kill_writer(subject, writer, kill, rng):
    """Starts the writer, kills it after a random moment and checks the files."""
    before = read_json(os.path.join(subject.data_dir, "save.json"))
    start_unix = 1_900_000_000 + kill * 100_000
    process = subprocess.Popen([writer, "--data-dir", subject.data_dir, "--now", str(start_unix)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    time.sleep(rng.uniform(0.01, 0.15))
    process.send_signal(signal.SIGKILL)
    output, _ = process.communicate()

    played = None
    started = False
    for line in output.decode("ascii", "replace").splitlines():
        started = started or line.startswith("start ")
        if line.startswith("t "):
            played = float(line[2:])
    files = check_files(subject, ("save.json",) if before is not None else (), started)
    save = files["save.json"]
    if save is None:
        return
    lifetime = float(save.get("lifetime_earnings", 0))
    if lifetime < subject.lifetime:
        raise Failure(f"lifetime earnings went back from {subject.lifetime} to {lifetime}")
    subject.lifetime = lifetime

    saved = int(save.get("last_saved_unix", 0))
    played = played or 0.0
    if saved >= start_unix:
        # Saved by this run: at most one interval, one frame and the whole-second rounding behind.
        reached = start_unix + played + FRAME
        if saved > reached:
            raise Failure(f"save from the future: {saved} > {reached}")
        if reached - saved > AUTOSAVE_INTERVAL + FRAME + 1:
            raise Failure(f"save {reached - saved:.2f} s old after {played} s of play")
    else:
        # Not saved by this run yet: then it must have died before its first autosave, and the
        # save is still the one it started from.
        if played >= AUTOSAVE_INTERVAL + FRAME:
            raise Failure(f"no save after {played} s of play")
        if save != before:
            raise Failure("the save changed, but not to one of this run")


def kill_game(subject, game, kill, rng):
    """Starts the headless game, kills it after a random moment of real time and checks the files."""
    before = read_json(os.path.join(subject.data_dir, "save.json"))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    started = time.time()
    process = subprocess.Popen([game, f"--data-dir={subject.data_dir}", "--server=http://127.0.0.1:9"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    # The first run always lives past its first autosave; the others die at any moment.
    time.sleep(rng.uniform(11.0, 16.0) if kill == 0 else rng.uniform(0.5, 16.0))
    killed = time.time()
    process.send_signal(signal.SIGKILL)
    process.wait()

    # Past a few seconds the game has started up and cleared what the last kill left.
    files = check_files(subject, ("auth.json",), killed - started > 3)
    save = files["save.json"]
    if save is None:
        if killed - started > AUTOSAVE_INTERVAL + 3:
            raise Failure(f"no save after {killed - started:.1f} s")
        return
    lifetime = float(save.get("lifetime_earnings", 0))
    if lifetime < subject.lifetime:
        raise Failure(f"lifetime earnings went back from {subject.lifetime} to {lifetime}")
    subject.lifetime = lifetime
    saved = int(save.get("last_saved_unix", 0))
    # Start-up takes up to a few seconds before the clock runs; the whole-second rounding adds one.
    if saved >= int(started):
        if killed - saved > AUTOSAVE_INTERVAL + 2:
            raise Failure(f"save {killed - saved:.1f} s old at the kill")
    elif killed - started > AUTOSAVE_INTERVAL + 3:
        raise Failure(f"no save of this run after {killed - started:.1f} s")
    elif save != before:
        raise Failure("the save changed, but not to one of this run")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--writer", required=True)
    parser.add_argument("--game")
    parser.add_argument("--kills", type=int, default=300, help="kills of the crash writer")
    parser.add_argument("--game-kills", type=int, default=5, help="kills of the headless game")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()

    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    print(f"seed {seed}", flush=True)
    root = tempfile.mkdtemp(prefix="zerbostan-crash-")
    subjects = []
    try:
        writer = Subject("writer", os.path.join(root, "writer"))
        os.makedirs(writer.data_dir)
        subjects.append(writer)
        for kill in range(args.kills):
            try:
                kill_writer(writer, args.writer, kill, rng)
                writer.record(kill, None)
            except Failure as error:
                writer.record(kill, error)

        if args.game and args.game_kills > 0:
            game = Subject("game", os.path.join(root, "game"))
            os.makedirs(game.data_dir)
            subjects.append(game)
            for kill in range(args.game_kills):
                try:
                    kill_game(game, args.game, kill, rng)
                    game.record(kill, None)
                except Failure as error:
                    game.record(kill, error)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    passed = sum(s.passed for s in subjects)
    failed = sum(s.failed for s in subjects)
    for s in subjects:
        print(f"{s.name}: {s.passed} kills passed, {s.failed} failed, lifetime earnings reached {s.lifetime:.0f}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
