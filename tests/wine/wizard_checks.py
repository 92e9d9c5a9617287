#!/usr/bin/env python3
"""Checks of what the wizard left behind, for run-wizard-tests.sh.

Each command prints nothing and exits 0 when the check holds; otherwise it
prints why on one line and exits 1.

  cut DATA_RES OUT HOW                       writes a damaged copy of the
                                             archive to OUT; HOW is one of
                                             half, after-first, in-second
                                             (see cut below)

  remade DATA_RES OUT                        writes the archive again as
                                             Python's zipfile does with
                                             folders: an entry "d/" for each
                                             folder with no folder attribute,
                                             an empty folder, a UTF-8 name

  unpacked DATA_RES INSTALL_DIR UNINSTALLER  every entry byte-exact with its
                                             date (wine runs with TZ=UTC);
                                             uninst.exe moved to UNINSTALLER
  progress LOG                               gauge values: multiples of 5,
                                             never falling, ending at 100
  ini FILE SECTION KEY VALUE                 FILE has KEY=VALUE in [SECTION]
  scheme LOG LABEL K                         in the state logged as LABEL,
                                             scheme box K is the one checked
  screenshot BMP WIDTH HEIGHT                a 24-bit picture of that size
                                             that is not blank

  machine EXE                                prints the Windows program's
                                             machine: x86_64 or i686
  flip DATA_RES OUT                          writes a copy with one byte of
                                             the largest entry's data changed
  manifest EXE                               the program's manifest (resource
                                             1 of type 24) asks for
                                             administrator rights and names
                                             Windows 10 among its systems
"""
import calendar
import os
import re
import struct
import sys
import zipfile


def unpacked(data_res, install_dir, uninstaller):
    moved = "uninst.exe"
    with zipfile.ZipFile(data_res) as archive:
        entries = [e for e in archive.infolist() if not e.is_dir()]
        if not entries:
            return "data.res has no files"
        for entry in entries:
            expected = archive.read(entry)
            local = os.path.join(install_dir, *entry.filename.split("/"))
            if entry.filename.lower() == moved:
                if os.path.exists(local):
                    return f"{moved} left in the install folder"
                local = uninstaller
            if not os.path.isfile(local):
                return f"{entry.filename} missing"
            with open(local, "rb") as f:
                if f.read() != expected:
                    return f"{entry.filename} differs from the archive"
            if entry.filename.lower() == moved:
                continue  # a copy: it carries the day it was made
            want = calendar.timegm(entry.date_time + (0, 0, -1))
            got = int(os.stat(local).st_mtime)
            if abs(got - want) > 1:
                return f"{entry.filename} dated {got}, archive says {want} {entry.date_time}"
    return None


def cut(data_res, out, how):
    """An archive cut short as an interrupted copy leaves it.

    half: the first half of the file; after-first: the first entry's record
    whole and nothing after it. Both lose the directory at the end. in-second:
    cut in the middle of the second entry's data, with the directory kept and
    pointing where it did, so the first entry unpacks and the rest cannot.
    """
    with open(data_res, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(data_res) as archive:
        entries = sorted(archive.infolist(), key=lambda e: e.header_offset)
        start = archive.start_dir
    if len(entries) < 3:
        return "data.res needs three entries"
    second = entries[1]
    if how == "half":
        damaged = data[:len(data) // 2]
    elif how == "after-first":
        damaged = data[:second.header_offset]
    elif how == "in-second":
        name_length, extra_length = struct.unpack_from("<HH", data, second.header_offset + 26)
        body = second.header_offset + 30 + name_length + extra_length
        at = body + second.compress_size // 2
        tail = bytearray(data[start:])
        end = tail.rfind(b"PK\x05\x06")
        if end < 0:
            return "data.res has no end record"
        struct.pack_into("<I", tail, end + 16, at)
        damaged = data[:at] + bytes(tail)
    else:
        return f"unknown cut {how}"
    with open(out, "wb") as f:
        f.write(damaged)
    return None


# What remade adds to the archive.
REMADE_EMPTY_FOLDER = "Extras"
REMADE_UTF8_NAME = "Docs/Gr\u00fc\u00dfe.txt"


def remade(data_res, out):
    with zipfile.ZipFile(data_res) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        entries = source.infolist()
        folders = sorted({"/".join(e.filename.split("/")[:i]) for e in entries for i in range(1, e.filename.count("/") + 1)})
        for folder in folders + [REMADE_EMPTY_FOLDER, REMADE_UTF8_NAME.rsplit("/", 1)[0]]:
            info = zipfile.ZipInfo(folder + "/", entries[0].date_time)
            info.external_attr = 0o40755 << 16  # a Unix folder's mode; no DOS folder bit
            target.writestr(info, b"")
        for entry in entries:
            info = zipfile.ZipInfo(entry.filename, entry.date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            target.writestr(info, source.read(entry))
        info = zipfile.ZipInfo(REMADE_UTF8_NAME, entries[0].date_time)
        info.compress_type = zipfile.ZIP_DEFLATED
        target.writestr(info, "Gr\u00fc\u00dfe\r\n".encode("utf-8"))
        names = target.namelist()
    if len(names) != len(set(names)):
        return "remade: a name twice"
    return None


def progress(log):
    values = []
    with open(log, encoding="latin-1") as f:
        for line in f:
            if line.startswith("progress "):
                values.append(int(line.split()[1]))
    if not values:
        return "no progress logged"
    shown = " ".join(map(str, values))
    if any(v % 5 for v in values):
        return f"a value is no multiple of 5: {shown}"
    if any(b < a for a, b in zip(values, values[1:])):
        return f"values fall: {shown}"
    if values[-1] != 100:
        return f"last value is not 100: {shown}"
    return None


def scheme(log, label, k):
    boxes = {}
    inside = False
    with open(log, encoding="latin-1") as f:
        for line in f:
            if line.startswith("state "):
                inside = line.split()[1] == label
            elif inside and re.match(r"  Check[1-5] ", line) and " checked=" in line:
                name = line.split()[0]
                boxes[name] = line.split(" checked=")[1].split()[0] == "1"
    if len(boxes) != 5:
        return f"no five scheme boxes in state {label}"
    checked = sorted(name for name, on in boxes.items() if on)
    if checked != [f"Check{k}"]:
        return f"checked in state {label}: {' '.join(checked) or 'none'}, expected Check{k}"
    return None


def ini(path, section, key, value):
    if not os.path.isfile(path):
        return f"{path} missing"
    current = None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
            elif current is not None and current.lower() == section.lower() and "=" in line:
                name, _, got = line.partition("=")
                if name.strip().lower() == key.lower():
                    return None if got == value else f"[{section}] {key}={got}, expected {value}"
    return f"no [{section}] {key}"


def screenshot(path, width, height):
    if not os.path.isfile(path):
        return f"{path} missing"
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        return "not a BMP file"
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
    if (w, abs(h), bits) != (int(width), int(height), 24):
        return f"{w}x{abs(h)}x{bits}, expected {width}x{height}x24"
    stride = (w * 3 + 3) & ~3
    pixels = data[offset:offset + stride * abs(h)]
    colours = {pixels[i:i + 3] for i in range(0, len(pixels) - 2, 3 * 7)}
    if len(colours) < 8:
        return f"looks blank ({len(colours)} colours)"
    return None


PE_MACHINES = {0x8664: "x86_64", 0x14C: "i686"}


def machine(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    if len(data) < 64 or data[:2] != b"MZ":
        raise ValueError(f"{path} is not a Windows program")
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError(f"{path} has no PE header")
    code = struct.unpack_from("<H", data, header + 4)[0]
    if code not in PE_MACHINES:
        raise ValueError(f"{path} is for machine {code:#x}")
    print(PE_MACHINES[code])


def flip(data_res, out):
    """One byte changed in the middle of the largest entry's packed data."""
    with open(data_res, "rb") as f:
        data = bytearray(f.read())
    with zipfile.ZipFile(data_res) as archive:
        entry = max(archive.infolist(), key=lambda e: e.compress_size)
    name_length, extra_length = struct.unpack_from("<HH", data, entry.header_offset + 26)
    start = entry.header_offset + 30 + name_length + extra_length
    data[start + entry.compress_size // 2] ^= 0x10
    with open(out, "wb") as f:
        f.write(data)
    return None


def resource(path, type_id, name_id):
    """The bytes of a resource of the program, found through its PE headers."""
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, header + 6)[0]
    optional_size = struct.unpack_from("<H", data, header + 20)[0]
    optional = header + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"no section holds {rva:#x}")

    base = offset(rsrc_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            yield name, target

    def child(directory, wanted):
        for name, target in entries(directory):
            if wanted is None or name == wanted:
                return target
        return None

    level = child(0, type_id)
    level = None if level is None else child(level & 0x7FFFFFFF, name_id)
    level = None if level is None else child(level & 0x7FFFFFFF, None)
    if level is None:
        return None
    rva, size = struct.unpack_from("<II", data, base + level)
    start = offset(rva)
    return data[start:start + size]


def manifest(path):
    text = resource(path, 24, 1)
    if text is None:
        return "no manifest (resource 1 of type 24)"
    text = text.decode("utf-8", "replace")
    if 'level="requireAdministrator"' not in text:
        return "the manifest does not ask for administrator rights"
    if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in text:
        return "the manifest does not name Windows 10 as supported"
    return None


def main(argv):
    commands = {
        "cut": cut,
        "remade": remade,
        "unpacked": unpacked,
        "progress": progress,
        "ini": ini,
        "scheme": scheme,
        "screenshot": screenshot,
        "machine": machine,
        "flip": flip,
        "manifest": manifest,
    }
    if len(argv) < 2 or argv[1] not in commands:
        print(__doc__)
        return 2
    try:
        why = commands[argv[1]](*argv[2:])
    except Exception as error:  # a check that cannot run fails, with the reason
        why = f"{type(error).__name__}: {error}"
    if why:
        print(why)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
