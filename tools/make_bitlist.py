#!/usr/bin/env python3
"""Writes the fire-button masks of MAME drivers into bitlist.xml.

The masks come from MAME itself: each game of the drivers asked for is started headless on
blank ROM files of the right names and sizes (MAME warns about the checksums and runs anyway),
and a Lua script prints the type and mask of every input field. Games that share the same masks
share one input set; the set most games of a driver use is named after the driver.

    tools/make_bitlist.py data/StickwellSettings/bitlist.xml cps1 neogeo pacman ...

Drivers already in the file and not named on the command line stay as they are; the named ones
are replaced. Games that need a CHD or that MAME will not start are left out and listed.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

LUA = r"""
local ioport = manager.machine.ioport
for tag, port in pairs(ioport.ports) do
  for name, field in pairs(port.fields) do
    print("BITLIST_FIELD " .. tag .. " " ..
          ioport:input_type_to_token(field.type, field.player) .. " " .. field.mask)
  end
end
print("BITLIST_DONE")
io.stdout:flush()
os.exit(0, false)
"""

BUTTON = re.compile(r"^P(\d+)_BUTTON(\d+)$")


def driver_of(sourcefile):
    name = sourcefile.rsplit("/", 1)[-1]
    return name.rsplit(".", 1)[0] if "." in name else name


def read_listing(mame, listing, drivers):
    """Games of the drivers, in listing order: (name, driver, roms, needs_disk)."""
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
            if driver in drivers:
                devices = [d.get("name") for d in m.findall("device_ref")]
                games.append((m.get("name"), driver, roms, m.find("disk") is not None, devices))
        m.clear()
    # The ROMs of the devices a game holds (a sound chip's program) are looked for beside its
    # own; devices come before the games that use them only in some listings.
    return [(name, driver, roms + [r for d in devices for r in device_roms.get(d, [])], disk)
            for name, driver, roms, disk, devices in games]


def masks_of(mame, game, roms, work):
    """{"P1_BUTTON1": mask, ...} as the running machine reports it, or None."""
    home = tempfile.mkdtemp(dir=work)
    try:
        folder = os.path.join(home, "roms", game)
        os.makedirs(folder)
        for name, size in roms:
            with open(os.path.join(folder, name), "wb") as f:
                f.truncate(size)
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
            out = subprocess.run(args, capture_output=True, text=True, errors="replace",
                                 timeout=120, cwd=home, env=env).stdout
        except subprocess.TimeoutExpired:
            return None
        if "BITLIST_DONE" not in out:
            return None
        fields = []
        for line in out.splitlines():
            parts = line.split(" ")
            if len(parts) == 4 and parts[0] == "BITLIST_FIELD" and BUTTON.match(parts[2]):
                fields.append((parts[1], parts[2], int(parts[3])))
        masks = {}
        # One mask per port type; a type MAME defines twice keeps the one of the first port.
        for tag, token, mask in sorted(fields):
            masks.setdefault(token, mask)
        return masks
    finally:
        shutil.rmtree(home, ignore_errors=True)


def port_order(token):
    player, button = BUTTON.match(token).groups()
    return (int(player), int(button))


def driver_element(driver, results):
    sets = {}
    for game, masks in results:
        key = tuple(sorted(masks.items(), key=lambda kv: port_order(kv[0])))
        sets.setdefault(key, []).append(game)
    most = max(sets.items(), key=lambda kv: len(kv[1]))[0]
    names = {}
    for key, games in sets.items():
        names[key] = driver if key == most else games[0]
    element = ET.Element("driver", name=driver)
    for game, masks in results:
        key = tuple(sorted(masks.items(), key=lambda kv: port_order(kv[0])))
        ET.SubElement(element, "game", name=game, input=names[key])
    for key in sorted(sets, key=lambda k: (k != most, names[k])):
        inp = ET.SubElement(element, "input", name=names[key])
        for token, mask in key:
            ET.SubElement(inp, token, bit=str(mask))
    return element


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bitlist")
    parser.add_argument("drivers", nargs="+")
    parser.add_argument("--mame", default=shutil.which("mame") or "/usr/games/mame")
    parser.add_argument("--listing", help="a saved 'mame -listxml' instead of asking MAME")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    args = parser.parse_args()

    drivers = set(args.drivers)
    games = read_listing(args.mame, args.listing, drivers)
    work = tempfile.mkdtemp(prefix="bitlist-")
    results = {d: [] for d in drivers}
    left_out = []
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            jobs = [(g, pool.submit(masks_of, args.mame, g[0], g[2], work))
                    for g in games if not g[3]]
            left_out += [g[0] + " (CHD)" for g in games if g[3]]
            for i, (g, job) in enumerate(jobs, 1):
                masks = job.result()
                print(f"[{i}/{len(jobs)}] {g[1]} {g[0]}: "
                      f"{'-' if masks is None else len(masks)}", file=sys.stderr)
                if masks is None:
                    left_out.append(g[0])
                else:
                    results[g[1]].append((g[0], masks))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    root = ET.Element("root")
    if os.path.exists(args.bitlist):
        for d in ET.parse(args.bitlist).getroot().findall("driver"):
            if d.get("name") not in drivers:
                root.append(d)
    for driver in sorted(drivers):
        if results[driver]:
            root.append(driver_element(driver, results[driver]))
    root[:] = sorted(root, key=lambda d: d.get("name"))
    ET.indent(root, space="\t")
    with open(args.bitlist, "wb") as f:
        f.write(b'<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write(ET.tostring(root, encoding="utf-8"))
        f.write(b"\n")
    if left_out:
        print("Left out: " + " ".join(left_out), file=sys.stderr)


if __name__ == "__main__":
    main()
