"""The report in a notebook: the page of --html in a frame of its own, drawn by headless
Chromium as a notebook's browser draws it."""

import html
import os
import re
import shutil
import struct
import subprocess
import zlib

import pytest

import vorax
from conftest import plain_env, source


def png_colours(path):
    """The distinct colours of a PNG screenshot (8-bit RGB or RGBA, no interlace)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(0, stride, bpp * 4):
            colours.add(bytes(line[x:x + 3]))
        previous = line
    return colours


def test_the_notebook_shows_the_page_of_html(tmp_path):
    report = vorax.load(source("examples/synthetic_solvents_30.json")).run()
    shown = report._repr_html_()
    # The frame holds exactly the page --html writes.
    srcdoc = re.search(r'srcdoc="([^"]*)"', shown).group(1)
    assert html.unescape(srcdoc) == report.to_html()
    chromium = shutil.which("chromium")
    if chromium is None:
        pytest.skip("headless Chromium is not installed (Debian: chromium)")
    notebook = tmp_path / "notebook.html"
    notebook.write_text("<!doctype html><html><body style='margin:0;background:#fff'>"
                        f"{shown}</body></html>")
    shot = tmp_path / "notebook.png"
    # The sandbox is left out only where it cannot run, as root.
    sandbox = ["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else []
    # On a loaded machine the frame's page may not be drawn within the first budget: the
    # screenshot is taken again, with more time, before the page is judged empty.
    for budget in (5000, 15000, 30000):
        shot.unlink(missing_ok=True)
        r = subprocess.run([chromium, "--headless", *sandbox, "--disable-gpu", "--no-first-run",
                            "--disable-background-networking", "--disable-component-update",
                            "--disable-sync", f"--user-data-dir={tmp_path / 'profile'}",
                            "--run-all-compositor-stages-before-draw", "--hide-scrollbars",
                            f"--screenshot={shot}", "--window-size=1200,760",
                            f"--virtual-time-budget={budget}", f"file://{notebook}"],
                           capture_output=True, text=True, timeout=120, env=plain_env())
        if r.returncode != 0 or len(png_colours(shot)) > 20:
            break
    assert r.returncode == 0, r.stderr
    kept = os.environ.get("VORAX_PYTHON_TEST_OUTPUT")
    if kept:
        shutil.copy(shot, os.path.join(kept, "notebook.png"))
    # A page drawn, not an empty frame: its text, grids and the palette's colours.
    assert len(png_colours(shot)) > 20
