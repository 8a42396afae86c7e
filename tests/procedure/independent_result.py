#!/usr/bin/env python3
"""The result of the example runs, worked out a second way.

cmake/CheckOutputs.cmake holds the SHA-256 of the result file that fonsub
writes for each input set, recorded from a build. For the example spectra
this script gives those checksums a source of their own: it reads the three
files, re-bins Back0 and BackAdsElem onto BackAdsComp's calibration and
combines them channel by channel, written again from the description of the
arithmetic alone (Python's standard library, no code shared with the
program), writes the result file as fonsub would and compares its SHA-256
with the recorded one of every example row.

The arithmetic, as the program describes it:
- A channel position x has the energy ((a2*x)*x + a1*x) + a0 (no correction
  stage: the examples have none; the script refuses a file with one). The
  position of an energy e is the root (sqrt(D) - k) / (2*a2) of the
  quadratic, D = k*k - 4*a2*(a0 - e), k = a1, where a2 is not negligible
  and D > 0; otherwise (e - a0) / k.
- Channel i covers the positions i to i + 1, its contents spread evenly.
  New channel j of a re-binned spectrum holds the old contents between the
  old positions of the new boundaries j and j + 1 (each rounded to single
  precision): a fraction of the channel holding each end and the whole
  channels between them, all in single precision, the whole channels added
  first in rising order, then the first channel's share, then the last's.
  New channels follow until a boundary reaches the old channel count.
- Each result channel is k3 * (a + (b - a) * r), a = x1 * k2, b = x2, each
  step rounded to a double, k2 = t2 / t1, k3 = t3 / t2, r = nAdsSample /
  nAdsBgd (nAdsBgd from "Параметр 1" truncated when not given), rounded to
  single precision at the end; as many channels as the shortest of the
  three.
- The file is BackAdsComp's header, its two texts upper-cased and its
  channel count the result's, then one 5-byte cell (f32, attribute 0) per
  channel.

  independent_result.py --examples DIR --recorded cmake/CheckOutputs.cmake
"""

import argparse
import hashlib
import math
import re
import struct
import sys

HEADER_SIZE = 3072
SAME_TOLERANCE = 1.1754943508222875e-30  # two calibration values this close are one
INTEGRATE_LIMIT = 64000


def f32(value):
    """The nearest single-precision value. A single-precision sum, difference
    or product of two single-precision values is the double result rounded
    so: a double holds it closely enough that rounding twice changes
    nothing."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


class Spectrum:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        self.header = bytearray(data[:HEADER_SIZE])
        field = lambda fmt, offset: struct.unpack_from("<" + fmt, self.header, offset)[0]
        if field("H", 1007) != 0xABCD:
            raise SystemExit(f"{path}: not a spectrum file")
        flags = field("H", 0)
        if flags & 0x0120:
            raise SystemExit(f"{path}: refused or in the records form: not worked out here")
        self.n = field("i", 2)
        self.time = field("d", 145)
        self.a1, self.a0, self.a2 = field("f", 241), field("f", 245), field("f", 459)
        self.param1 = field("f", 431)
        self.corr_terms = self.header[200]
        if self.corr_terms != 0:
            raise SystemExit(f"{path}: a calibration with a correction stage is not worked out here")
        self.values = [struct.unpack_from("<f", data, HEADER_SIZE + 5 * i)[0] for i in range(self.n)]

    def same_calibration(self, other):
        if self.header[197:201] != other.header[197:201]:
            return False
        compared = 6 + min(self.corr_terms, 4)
        mine = struct.unpack_from("<10f", self.header, 201)[:compared]
        theirs = struct.unpack_from("<10f", other.header, 201)[:compared]
        mine += (self.a1, self.a0, self.a2)
        theirs += (other.a1, other.a0, other.a2)
        if any(not abs(a - b) <= SAME_TOLERANCE for a, b in zip(mine, theirs)):
            return False
        return self.header[1011] == other.header[1011]


def energy(cal, x):
    a2, a1, a0 = cal
    return ((a2 * x) * x + a1 * x) + a0


def position(cal, e):
    a2, a1, a0 = cal
    k = a1 if a1 >= 1e-20 else 1.0
    x = (e - a0) / k
    if not math.isfinite(x):
        x = e
    if abs(a2) > 1e-30:
        d = k * k - 4 * a2 * (a0 - e)
        if d > 0:
            t = 2 * a2
            if abs(t) > 1e-20:
                root = (math.sqrt(d) - k) / t
                x = root if math.isfinite(root) else e
    return x


def contents_between(values, start, end):
    """The contents between the positions start and end, in single precision."""
    if not end > 0 or not start < end:
        return 0.0
    get = lambda i: values[i] if 0 <= i < len(values) else 0.0

    def index_above(p):
        shifted = p + 1.0
        if not shifted <= INTEGRATE_LIMIT:
            shifted = INTEGRATE_LIMIT
        return int(max(shifted, 0.0))

    low, high = index_above(start), index_above(end)
    if low == high:
        return f32(get(low - 1) * f32(end - start))
    whole = 0.0
    for i in range(low, high - 1):
        whole = f32(whole + get(i))
    first = f32(f32(get(low - 1) * f32(low - start)) + whole)
    return f32(f32(get(high - 1) * f32(f32(end + 1.0) - high)) + first)


def rebinned(spectrum, target):
    old = (spectrum.a2, spectrum.a1, spectrum.a0)
    new = (target.a2, target.a1, target.a0)
    prev = position(old, energy(new, 0.0))
    values = []
    k = 1
    while len(values) < 65535:
        nxt = position(old, energy(new, float(k)))
        values.append(contents_between(spectrum.values, f32(prev), f32(nxt)))
        prev = nxt
        k += 1
        if not spectrum.n > nxt:
            break
    return values


def upper_cased(text):
    out = bytearray()
    for byte in text:
        upper = bytes([byte]).decode("cp1251").upper()
        try:
            encoded = upper.encode("cp1251")
        except UnicodeEncodeError:
            encoded = bytes([byte])
        out += encoded if len(encoded) == 1 else bytes([byte])
    return bytes(out)


def result_file(back0, elem, comp, n_sample, n_bgd):
    k3 = comp.time / elem.time
    k2 = elem.time / back0.time
    r = float(n_sample) / float(n_bgd)
    x1 = back0.values if back0.same_calibration(comp) else rebinned(back0, comp)
    x2 = elem.values if elem.same_calibration(comp) else rebinned(elem, comp)
    count = min(comp.n, len(x1), len(x2))
    cells = bytearray()
    for i in range(count):
        a = x1[i] * k2
        b = x2[i]
        d = (b - a) * r
        s = a + d
        v = k3 * s
        cells += struct.pack("<fB", f32(v), 0)
    header = bytearray(comp.header)
    struct.pack_into("<i", header, 2, count)
    for start, end in ((8, 24), (24, HEADER_SIZE)):
        nul = header.index(0, start, end) if 0 in header[start:end] else end
        header[start:nul] = upper_cased(header[start:nul])
    return bytes(header) + bytes(cells), count


def recorded_example_rows(cmake_file):
    """(name, counts, SHA-256) of every row of the example spectra."""
    with open(cmake_file, encoding="utf-8") as f:
        text = f.read()
    rows = re.findall(r'"([^"|]+)\|examples\|([^"|]*)\|([0-9a-f]{64})"', text)
    return [(name, counts.split(), digest) for name, counts, digest in rows]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--examples", required=True)
    parser.add_argument("--recorded", required=True)
    a = parser.parse_args()
    back0 = Spectrum(f"{a.examples}/BACK0.SPE")
    elem = Spectrum(f"{a.examples}/Elements/BACKADS.SPE")
    comp = Spectrum(f"{a.examples}/Comp/BACKADS.SPE")
    rows = recorded_example_rows(a.recorded)
    if not rows:
        print(f"no row of the example spectra in {a.recorded}")
        return 1
    failed = 0
    for name, counts, recorded in rows:
        n_sample = int(counts[0])
        n_bgd = int(counts[1]) if len(counts) > 1 else math.trunc(elem.param1)
        data, count = result_file(back0, elem, comp, n_sample, n_bgd)
        digest = hashlib.sha256(data).hexdigest()
        same = digest == recorded
        failed += not same
        print(f"{name}: counts {' '.join(counts)}, {count} channels: SHA-256 {digest} "
              f"{'is the recorded one' if same else 'differs from the recorded ' + recorded}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
