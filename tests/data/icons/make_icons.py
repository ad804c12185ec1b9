#!/usr/bin/env python3
"""Writes the small icon theme and MIME database the named image source tests read.

The tests point XDG_DATA_DIRS (and XDG_DATA_HOME) at this folder, so the icons and file types they see are these
and never the machine's. Every icon is one colour, a different one per name and size, so a test can tell which
file was chosen (a 16 px icon scaled up would keep the 16 px colour). Run it from anywhere; it rewrites the files
beside itself.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# (folder, icon name, size, colour as 0xRRGGBB)
ICONS = [
    ("mimetypes", "application-pdf", 16, 0xC00010),
    ("mimetypes", "application-pdf", 32, 0xA00020),
    ("mimetypes", "text-plain", 16, 0x1010C0),
    ("mimetypes", "text-plain", 32, 0x2020A0),
    ("status", "dialog-information", 32, 0x0030F0),
    ("status", "dialog-error", 32, 0xF00030),
    ("status", "dialog-question", 32, 0x30F000),
    ("status", "dialog-warning", 32, 0xF0C000),
    ("status", "security-high", 32, 0x00A060),
    ("devices", "computer", 32, 0x606060),
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size, rgb):
    pixel = bytes([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255])
    rows = b"".join(b"\0" + pixel * size for _ in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def write(path, data):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


def main():
    folders = sorted({(size, folder) for folder, _, size, _ in ICONS})
    for folder, name, size, rgb in ICONS:
        write(f"icons/hicolor/{size}x{size}/{folder}/{name}.png", png(size, rgb))
    contexts = {"mimetypes": "MimeTypes", "status": "Status", "devices": "Devices"}
    theme = ["[Icon Theme]", "Name=Hicolor", "Comment=The test icons of the project",
             "Directories=" + ",".join(f"{s}x{s}/{f}" for s, f in folders), ""]
    for size, folder in folders:
        theme += [f"[{size}x{size}/{folder}]", f"Size={size}", f"Context={contexts[folder]}", "Type=Fixed", ""]
    write("icons/hicolor/index.theme", "\n".join(theme).encode())
    # The MIME database as GLib reads it without a compiled cache: file-name patterns, and the PNG signature, by
    # which the picture loader recognises icons that have no file name (GTK's built-in ones).
    write("mime/globs2", b"50:application/pdf:*.pdf\n50:text/plain:*.txt\n50:image/png:*.png\n")
    signature = b"\x89PNG\r\n\x1a\n"
    write("mime/magic", b"MIME-Magic\0\n[50:image/png]\n>0=" + struct.pack(">H", len(signature)) + signature + b"\n")


if __name__ == "__main__":
    main()
