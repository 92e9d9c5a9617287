"""Packs the demo product into data.res, the ZIP archive the setup program installs.

Every entry is deflated and dated 1999-11-10 12:00:00, marked as made on MS-DOS
with only the archive attribute, and the entries come in a fixed order: the
uninstaller, the program, the read-me, then the settings files (two of them in
subfolders, one in capitals) that an installation over an earlier one keeps.
Text files get CRLF line ends, as on the system the product is for. The same
inputs give the same bytes.

Usage: make_data_res.py OUTPUT UNINST_EXE MX_EXE PRODUCT_DIR
"""

import io
import os
import sys
import zipfile

DATE = (1999, 11, 10, 12, 0, 0)
MS_DOS = 0
ARCHIVE_ATTRIBUTE = 0x20
TEXT_FILES = ["readme.txt", "hotdirs.ini", "mxedit.ini", "fc.ini", "TB.INI", "Config/arc.ini", "Menu/Mx.mnu"]


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def entries(uninst_exe, mx_exe, product_dir):
    with open(uninst_exe, "rb") as f:
        yield "uninst.exe", f.read()
    with open(mx_exe, "rb") as f:
        yield "mx.exe", f.read()
    for name in TEXT_FILES:
        with open(os.path.join(product_dir, *name.split("/")), "rb") as f:
            yield name, crlf(f.read())


def pack(items):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, data in items:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = MS_DOS
            info.external_attr = ARCHIVE_ATTRIBUTE
            archive.writestr(info, data, compresslevel=9)
    return buffer.getvalue()


def check(data, names):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        bad = archive.testzip()
        if bad is not None:
            sys.exit(f"make_data_res.py: {bad} does not read back")
        if archive.namelist() != names:
            sys.exit("make_data_res.py: the entries are not in the intended order")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    output, uninst_exe, mx_exe, product_dir = sys.argv[1:]
    items = list(entries(uninst_exe, mx_exe, product_dir))
    data = pack(items)
    check(data, [name for name, _ in items])
    # Renamed into place, so a failed run never leaves half an archive that
    # the build would take for a finished one.
    partial = output + ".partial"
    with open(partial, "wb") as out:
        out.write(data)
    os.replace(partial, output)


if __name__ == "__main__":
    main()
