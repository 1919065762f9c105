"""Checks of exported files with the programs and readers people open them with:
xmllint for every XML part of a package, LibreOffice headless for conversion,
Python's csv reader for the CSV conventions. Shared by the export checks.

Run by /usr/bin/python3 (Debian's packages: python3-openpyxl, python3-icalendar,
python3-docx, libxml2-utils, libreoffice-*-nogui)."""

import csv
import io
import os
import subprocess
import tempfile
import zipfile

BOM = "\ufeff"
FORMULA_TRIGGERS = ("=", "+", "-", "@", "\t", "\r")


class CheckError(AssertionError):
    pass


def expect(condition, message):
    if not condition:
        raise CheckError(message)


def zip_parts(path):
    """The archive's parts by name, after checking every entry's CRC."""
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip()
        expect(bad is None, f"{path}: entry {bad} fails its CRC check")
        expect(all(not name.endswith("/") for name in archive.namelist()), f"{path}: holds a directory entry")
        return {name: archive.read(name) for name in archive.namelist()}


def xml_parts_well_formed(path):
    """Every .xml and .rels part of the package passes xmllint."""
    with tempfile.TemporaryDirectory() as tmp:
        files = []
        for i, (name, data) in enumerate(zip_parts(path).items()):
            if name.endswith(".xml") or name.endswith(".rels"):
                part = os.path.join(tmp, f"{i}.xml")
                with open(part, "wb") as out:
                    out.write(data)
                files.append((name, part))
        for name, part in files:
            result = subprocess.run(["xmllint", "--noout", part], capture_output=True, text=True)
            expect(result.returncode == 0, f"{path}: part {name} is not well-formed XML: {result.stderr.strip()}")
        return len(files)


def libreoffice_convert(paths, target, outdir):
    """Converts every file in one LibreOffice run (it is slow to start) with a
    private profile; returns the converted files' paths by source path. Its
    home and XDG folders are the profile's too: GLib's settings would otherwise
    write ~/.cache/dconf."""
    with tempfile.TemporaryDirectory() as profile:
        env = dict(os.environ, HOME=profile, XDG_CACHE_HOME=os.path.join(profile, "cache"),
                   XDG_CONFIG_HOME=os.path.join(profile, "config"), XDG_DATA_HOME=os.path.join(profile, "data"),
                   XDG_RUNTIME_DIR=profile)
        result = subprocess.run(
            ["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--norestore",
             "--convert-to", target, "--outdir", outdir, *paths],
            capture_output=True, text=True, timeout=300, env=env)
    expect(result.returncode == 0, f"LibreOffice failed: {result.stderr.strip()}")
    extension = target.split(":")[0]
    converted = {}
    for path in paths:
        out = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + "." + extension)
        expect(os.path.exists(out) and os.path.getsize(out) > 0, f"LibreOffice did not convert {path}: {result.stdout}")
        converted[path] = out
    return converted


def read_csv(path, guarded_columns=None):
    """The rows of an export CSV after checking its conventions: a byte-order
    mark, CR LF after every row (the last included), the same number of fields
    in every row, and no field of the guarded columns (all by default) that a
    spreadsheet program would read as a formula."""
    with open(path, "rb") as f:
        raw = f.read()
    expect(raw.startswith(b"\xef\xbb\xbf"), f"{path}: no byte-order mark")
    text = raw.decode("utf-8")[1:]
    expect(text.endswith("\r\n"), f"{path}: the last row does not end with CR LF")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    # Outside the quoted fields, every CR and every LF is part of a row's CR LF.
    for mark in ("\r\n", "\r", "\n"):
        outside = text.count(mark) - sum(field.count(mark) for row in rows for field in row)
        expect(outside == len(rows), f"{path}: {outside} line ends {mark!r} outside fields for {len(rows)} rows")
    expect(rows, f"{path}: no header row")
    width = len(rows[0])
    for number, row in enumerate(rows, 1):
        expect(len(row) == width, f"{path}: row {number} has {len(row)} fields, the header {width}")
        for column, field in enumerate(row):
            if guarded_columns is not None and rows[0][column] not in guarded_columns:
                continue
            expect(not field.startswith(FORMULA_TRIGGERS), f"{path}: row {number} field {column + 1} reads as a formula: {field!r}")
    return rows
