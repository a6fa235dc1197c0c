#!/usr/bin/env python3
"""Writes the seed of the Kindle fuzz target: a tiny old-style MOBI book of our own, its short HTML
text in two uncompressed text records, so that the fuzzer starts from input libmobi reads through.

    fuzz/make_kindle_seed.py [output file]   (default: fuzz/seeds/kindle_fuzz/tiny.mobi)
"""
import os
import struct
import sys

TEXT = (b"<html><head><guide></guide></head><body>"
        b"<h1>A Tiny Book</h1><p>The first paragraph, in <b>bold</b> and <i>italics</i>.</p>"
        b"<p>A second one, &amp; an entity.</p><mbp:pagebreak/>"
        b"<p>After the page break.</p></body></html>")
RECORD_SIZE = 96  # small records, so that the text needs two


def mobi(text):
    records = [text[i:i + RECORD_SIZE] for i in range(0, len(text), RECORD_SIZE)]
    name = b"Tiny Book"
    header = b"MOBI" + struct.pack(">IIIII", 0xE8, 2, 65001, 0x7E11, 6)
    header += b"\xff" * 40  # the indexes of a dictionary: none
    header += struct.pack(">I", len(records) + 1)  # the first record that is not text
    full_name_offset = 16 + 0xE8
    header += struct.pack(">II", full_name_offset, len(name))
    header += struct.pack(">IIII", 9, 0, 0, 6)  # locale (English), dictionary languages, min. version
    header += struct.pack(">I", 0xFFFFFFFF)  # first image record: none
    header = header.ljust(0xE8 - 2 + 2, b"\0")
    header = header[:0xA8] + struct.pack(">II", 0xFFFFFFFF, 0) + header[0xB0:]  # DRM: none
    # No extra data after the text of a record; no table of contents (NCX index).
    header = header[:0xE2] + struct.pack(">HI", 0, 0xFFFFFFFF) + header[0xE8:]
    header = header[:0xE8]
    palmdoc = struct.pack(">HHIHHHH", 1, 0, len(text), len(records), RECORD_SIZE, 0, 0)
    record0 = palmdoc + header + name + b"\0\0"
    all_records = [record0] + records + [b"\xe9\x8e\r\n"]  # the end-of-file record
    offset = 78 + 8 * len(all_records) + 2
    pdb = b"tiny_book".ljust(32, b"\0") + struct.pack(">HHIIIIII", 0, 0, 0, 0, 0, 0, 0, 0)
    pdb += b"BOOKMOBI" + struct.pack(">IIH", 0, 0, len(all_records))
    for number, record in enumerate(all_records):
        pdb += struct.pack(">IB", offset, 0) + struct.pack(">I", 2 * number)[1:]
        offset += len(record)
    pdb += b"\0\0"
    return pdb + b"".join(all_records)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "seeds", "kindle_fuzz", "tiny.mobi")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(mobi(TEXT))
