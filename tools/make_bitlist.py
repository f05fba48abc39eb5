#!/usr/bin/env python3
"""Writes the fire-button fields of MAME machines into bitlist.xml.

The fields come from MAME itself: each machine asked for is started headless on empty ROM files
of the right names (MAME warns about their length and checksums and runs anyway), and a Lua script
prints the port tag, type, mask and default value of every input field. MAME applies a game's cfg
port only when all four match a field, so all four are kept. Games with the same fields share
one input set; the set most games of a driver use is named after the driver and serves every
game of the driver without an entry of its own, so those games are not listed.

    tools/make_bitlist.py data/StickwellSettings/bitlist.xml cps1 neogeo pacman ...
    tools/make_bitlist.py data/StickwellSettings/bitlist.xml --all --cache build/bitlist.cache

--all takes every runnable coin-operated machine with a joystick and buttons. Each machine's
result goes to the cache file (one JSON line) as soon as it is known, so a run that was stopped
picks up where it was; --write-only writes the file from the cache without starting MAME.

Drivers already in the file and not read this time stay as they are (those of an older file
without tags go); the others are replaced. Games that
need a CHD or that MAME will not start are left out and listed.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

LUA = r"""
local ioport = manager.machine.ioport
for tag, port in pairs(ioport.ports) do
  for name, field in pairs(port.fields) do
    print("BITLIST_FIELD " .. tag .. " " ..
          ioport:input_type_to_token(field.type, field.player) .. " " .. field.mask ..
          " " .. field.defvalue)
  end
end
print("BITLIST_DONE")
io.stdout:flush()
os.exit(0, false)
"""

BUTTON = re.compile(r"^P(\d+)_BUTTON(\d+)$")
# Seconds a machine may take to start; on a busy computer a small one can take minutes.
TIMEOUT = 900
JOYSTICKS = ("joy", "doublejoy", "triplejoy")


def driver_of(sourcefile):
    name = sourcefile.rsplit("/", 1)[-1]
    return name.rsplit(".", 1)[0] if "." in name else name


def wanted_by_all(m):
    """A coin-operated machine with a joystick and fire buttons."""
    inp = m.find("input")
    if inp is None or not inp.get("coins"):
        return False
    controls = inp.findall("control")
    return (any(c.get("type") in JOYSTICKS for c in controls)
            and any(int(c.get("buttons", "0")) > 0 for c in controls))


def read_listing(mame, listing, drivers, everything):
    """Machines asked for, in listing order: (name, driver, roms, needs_disk, parent or None)."""
    source = open(listing, "rb") if listing else subprocess.Popen(
        [mame, "-listxml"], stdout=subprocess.PIPE).stdout
    games = []
    device_roms = {}
    for _, m in ET.iterparse(source, events=("end",)):
        if m.tag != "machine":
            continue
        roms = [(r.get("name"), int(r.get("size", "0"))) for r in m.findall("rom")
                if r.get("status") != "nodump"]
        if m.get("isdevice") == "yes":
            device_roms[m.get("name")] = roms
        elif m.get("isbios") != "yes" and m.get("runnable") != "no":
            driver = driver_of(m.get("sourcefile", ""))
            if driver in drivers or (everything and wanted_by_all(m)):
                devices = [d.get("name") for d in m.findall("device_ref")]
                games.append((m.get("name"), driver, roms, m.find("disk") is not None, devices,
                              m.get("cloneof")))
        m.clear()
    # The ROMs of the devices a game holds (a sound chip's program) are looked for beside its
    # own; devices come before the games that use them only in some listings.
    return [(name, driver, roms + [r for d in devices for r in device_roms.get(d, [])], disk,
             clone) for name, driver, roms, disk, devices, clone in games]


def read_listing_once(args):
    """read_listing, kept beside the cache: the listing takes minutes to read on a busy computer
    and a resumed run asks for the same machines."""
    saved = args.cache + ".machines" if args.cache else None
    key = [2, args.listing, sorted(args.drivers), args.all]
    if saved and os.path.exists(saved):
        with open(saved, encoding="utf-8") as f:
            data = json.load(f)
        if data["key"] == key:
            return [tuple(g) for g in data["machines"]]
    listed = read_listing(args.mame, args.listing, set(args.drivers), args.all)
    if saved:
        with open(saved, "w", encoding="utf-8") as f:
            json.dump({"key": key, "machines": listed}, f)
    return listed


def fields_of(mame, game, roms, work):
    """[(tag, "P1_BUTTON1", mask, defvalue), ...] of the running machine, an error text, or
    None when it took too long (tried again by the next run)."""
    home = tempfile.mkdtemp(dir=work)
    try:
        folder = os.path.join(home, "roms", game)
        os.makedirs(folder)
        # Empty files: MAME warns about their length and checksums and runs anyway, and it has
        # no hundreds of megabytes of zeros to hash.
        for name, _ in roms:
            open(os.path.join(folder, name), "wb").close()
        script = os.path.join(home, "fields.lua")
        with open(script, "w") as f:
            f.write(LUA)
        args = [mame, game, "-noreadconfig", "-skip_gameinfo", "-video", "none", "-sound",
                "none", "-nothrottle", "-seconds_to_run", "10", "-homepath", home,
                "-rompath", os.path.join(home, "roms"), "-cfg_directory",
                os.path.join(home, "cfg"), "-nvram_directory", os.path.join(home, "nvram"),
                "-autoboot_delay", "0", "-autoboot_script", script]
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HOME"] = home
        try:
            run = subprocess.run(args, capture_output=True, text=True, errors="replace",
                                 timeout=TIMEOUT, cwd=home, env=env)
        except subprocess.TimeoutExpired:
            return None
        if "BITLIST_DONE" not in run.stdout:
            last = [l for l in (run.stderr + run.stdout).splitlines() if l.strip()]
            return f"exit {run.returncode}: " + (last[-1] if last else "no output")
        fields = set()
        for line in run.stdout.splitlines():
            parts = line.split(" ")
            if len(parts) == 5 and parts[0] == "BITLIST_FIELD" and BUTTON.match(parts[2]):
                fields.add((parts[1], parts[2], int(parts[3]), int(parts[4])))
        return sorted(fields, key=field_order)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def field_order(field):
    player, button = BUTTON.match(field[1]).groups()
    return (int(player), int(button), field[0], field[2])


def read_cache(path):
    """game -> {"driver", "fields"} or {"driver", "error"}; a line cut by a kill is skipped."""
    done = {}
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                try:
                    entry = json.loads(line)
                except ValueError:
                    continue
                done[entry["game"]] = entry
    return done


def driver_element(driver, results):
    """results: [(game, fields)] of one driver."""
    sets = collections.OrderedDict()
    for game, fields in sorted(results):
        sets.setdefault(tuple(tuple(f) for f in fields), []).append(game)
    most = max(sets.items(), key=lambda kv: len(kv[1]))[0]
    names = {most: driver}
    for key, games in sets.items():
        if key != most:
            # A set named after a game that is also the driver's name would hide the driver's.
            names[key] = next((g for g in games if g != driver), games[0] + "_")
    element = ET.Element("driver", name=driver)
    for game, fields in sorted(results):
        key = tuple(tuple(f) for f in fields)
        if key != most:
            ET.SubElement(element, "game", name=game, input=names[key])
    for key in sorted(sets, key=lambda k: (k != most, names[k])):
        inp = ET.SubElement(element, "input", name=names[key])
        for tag, token, mask, defvalue in key:
            ET.SubElement(inp, token, tag=tag, bit=str(mask), defvalue=str(defvalue))
    return element


def write_bitlist(path, games, done):
    per_driver = collections.defaultdict(list)
    for name, driver, _, _ in games:
        entry = done.get(name)
        if entry and "fields" in entry:
            per_driver[driver].append((name, entry["fields"]))
    root = ET.Element("root")
    if os.path.exists(path):
        for d in ET.parse(path).getroot().findall("driver"):
            # A driver of an older file without tags gives no port MAME would take.
            tagged = all(f.get("tag") is not None for i in d.findall("input") for f in i)
            if d.get("name") not in per_driver and tagged:
                root.append(d)
    for driver in sorted(per_driver):
        root.append(driver_element(driver, per_driver[driver]))
    root[:] = sorted(root, key=lambda d: d.get("name"))
    ET.indent(root, space="\t")
    with open(path + ".part", "wb") as f:
        f.write(b'<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write(ET.tostring(root, encoding="utf-8"))
        f.write(b"\n")
    os.replace(path + ".part", path)


def coverage(path, games):
    """How many of the games the file gives bits: an entry of their own or their driver's set."""
    root = ET.parse(path).getroot()
    drivers = {d.get("name"): d for d in root.findall("driver")}
    covered = 0
    for name, driver, _, _ in games:
        d = drivers.get(driver)
        if d is None:
            continue
        own = d.find(f"game[@name='{name}']")
        wanted = own.get("input") if own is not None else driver
        if d.find(f"input[@name='{wanted}']") is not None or \
                d.find(f"input[@name='{driver}']") is not None:
            covered += 1
    return covered


def interleaved(games, first=()):
    """The games named first, then one game of each driver in turn, the drivers with most games
    first; in a driver, parents before clones (clones mostly share their parent's inputs), the
    parent with most clones first. A run cut short still gives the most games a set named after
    their driver, and the driver's set is the one of most of its games."""
    size = collections.Counter(g[1] for g in games)
    clones = collections.Counter(g[4] for g in games if g[4])
    order = {name: i for i, name in enumerate(first)}
    yield from sorted((g for g in games if g[0] in order), key=lambda g: order[g[0]])
    queues = collections.OrderedDict()
    for g in sorted(games, key=lambda g: (-size[g[1]], g[1], g[4] is not None, -clones[g[0]])):
        if g[0] not in order:
            queues.setdefault(g[1], collections.deque()).append(g)
    while queues:
        for driver in list(queues):
            yield queues[driver].popleft()
            if not queues[driver]:
                del queues[driver]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bitlist")
    parser.add_argument("drivers", nargs="*")
    parser.add_argument("--all", action="store_true",
                        help="every coin-operated machine with a joystick and buttons")
    parser.add_argument("--mame", default=shutil.which("mame") or "/usr/games/mame")
    parser.add_argument("--listing", help="a saved 'mame -listxml' instead of asking MAME")
    parser.add_argument("--cache", help="results so far, one JSON line per machine")
    parser.add_argument("--write-only", action="store_true",
                        help="write the file from the cache without starting MAME")
    parser.add_argument("--limit", type=int, help="start at most this many machines")
    parser.add_argument("--first", nargs="+", default=[], metavar="GAME",
                        help="machines to read before all others")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    args = parser.parse_args()
    if not args.drivers and not args.all:
        parser.error("name drivers or give --all")

    listed = read_listing_once(args)
    games = [g[:4] for g in listed]
    done = read_cache(args.cache)
    todo = [g[:4] for g in interleaved(listed, args.first) if g[0] not in done and not g[3]]
    if args.write_only:
        todo = []
    if args.limit is not None:
        todo = todo[:args.limit]
    print(f"{len(games)} machines, {len(games) - len(todo)} known or left out, "
          f"{len(todo)} to run", file=sys.stderr)

    work = tempfile.mkdtemp(prefix="bitlist-")
    lock = threading.Lock()
    cache = open(args.cache, "a", encoding="utf-8") if args.cache else None
    started = time.monotonic()

    def run(g):
        result = fields_of(args.mame, g[0], g[2], work)
        entry = {"game": g[0], "driver": g[1]}
        if result is None:
            return dict(entry, error="timed out, left for the next run")
        entry["error" if isinstance(result, str) else "fields"] = result
        with lock:
            done[g[0]] = entry
            if cache:
                cache.write(json.dumps(entry) + "\n")
                cache.flush()
        return entry

    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for i, entry in enumerate(pool.map(run, todo), 1):
                elapsed = time.monotonic() - started
                state = entry.get("error") or f"{len(entry['fields'])} fields"
                print(f"[{i}/{len(todo)} {elapsed:.0f}s] {entry['driver']} {entry['game']}: "
                      f"{state}", file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if cache:
            cache.close()

    write_bitlist(args.bitlist, games, done)
    left_out = [g[0] + " (CHD)" for g in games if g[3]]
    left_out += [f"{g[0]} ({done[g[0]]['error']})" for g in games
                 if g[0] in done and "error" in done[g[0]]]
    if left_out:
        print("Left out: " + ", ".join(left_out), file=sys.stderr)
    own = sum(1 for g in games if g[0] in done and "fields" in done[g[0]])
    print(f"{len(games)} machines: {own} read from MAME, {coverage(args.bitlist, games)} "
          f"with bits in the file, {len(left_out)} left out", file=sys.stderr)


if __name__ == "__main__":
    main()
