#!/usr/bin/env python3
"""Whole-process time of `ostra convert` on a database of 65535 services against `cp`
of the same file, measured interleaved in the same run (medians).

usage: bench/convert_vs_copy.py PATH/TO/ostra [runs]
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

LNBS, SATELLITES, CARRIERS, SERVICES = 16, 64, 4000, 65535


def section(tag, size, count):
    return tag.encode().ljust(8, b"\0") + struct.pack("<HHHH", size, 0xFFFF, count, 0xFFFF)


def new_layout_database():
    """A full-size database in the new layout (format variant 0, product type 2)."""
    out = bytearray(b"eE\x01\x00\x00\x00" + struct.pack("<H", 6) + bytes([1, 1]) +
                    struct.pack("<H", 2026) + bytes(4) + b"ABC\x00\x01\x00\xff\xff")
    out += section("lnb", 8, LNBS)
    for _ in range(LNBS):
        out += struct.pack("<II", 9750 | (10600 << 14) | (2 << 28) | (1 << 31), 0xFFFF0A12)
    per_satellite = [CARRIERS // SATELLITES + (s < CARRIERS % SATELLITES) for s in range(SATELLITES)]
    per_carrier = [SERVICES // CARRIERS + (c < SERVICES % CARRIERS) for c in range(CARRIERS)]
    out += section("Satelli", 28, SATELLITES)
    for s in range(SATELLITES):
        out += struct.pack("<II", per_satellite[s] | ((s % LNBS) << 13) | (0x7FF << 21),
                           (s + 1) | (0x7F << 9) | (192 << 17) | (7 << 29))
        out += f"Sat {s}".encode().ljust(20, b"\0")
    out += section("Carrier", 36, CARRIERS)
    carrier, first = 0, 0
    for s in range(SATELLITES):
        for _ in range(per_satellite[s]):
            out += struct.pack("<III", 27500, first | (per_carrier[carrier] << 16), s | (90 << 16) | (0xFF << 24))
            out += f"TP {carrier}".encode().ljust(20, b"\0") + struct.pack("<I", 11000 + carrier)
            first += per_carrier[carrier]
            carrier += 1
    out += section("Service", 32, SERVICES)
    carrier, end = 0, per_carrier[0]
    for v in range(SERVICES):
        while v >= end:
            carrier += 1
            end += per_carrier[carrier]
        out += struct.pack("<HHII", v + 1, carrier, 100 | (200 << 14) | (0xF << 28),
                           300 | (1 << 14) | (1 << 16) | (0x3F << 26))
        out += f"Channel {v}".encode().ljust(20, b"\0")
    out += section("OSL", 2, SERVICES) + b"".join(struct.pack("<H", SERVICES - 1 - v) for v in range(SERVICES))
    out += section("UserBox", 196, 1) + bytes(193) + b"\x02" + bytes(2)
    return bytes(out)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    ostra = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 41
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        with open("new.bin", "wb") as f:
            f.write(new_layout_database())
        subprocess.run([ostra, "convert", "new.bin", "old.bin", "--product-type", "2"], check=True)
        for source in ("old.bin", "new.bin"):
            copy, convert = [], []
            for _ in range(runs):
                copy.append(timed(["cp", source, "copy.bin"]))
                convert.append(timed([ostra, "convert", source, "out.bin", "--product-type", "2"]))
            a, b = statistics.median(copy), statistics.median(convert)
            print(f"{source} ({os.path.getsize(source)} bytes): cp {a * 1e3:.2f} ms, "
                  f"ostra convert {b * 1e3:.2f} ms = {b / a:.2f} x cp")


if __name__ == "__main__":
    main()
