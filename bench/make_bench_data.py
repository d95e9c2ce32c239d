#!/usr/bin/env python3
"""Makes the folder trees that the extraction benchmarks zip, the same bytes on every run.

    make_bench_data.py KIND FOLDER AMOUNT

KIND is one of
  mixed           text, structured binaries and already compressed data, AMOUNT megabytes
  text            words in lines, AMOUNT megabytes
  incompressible  random bytes, which zip stores rather than deflates, AMOUNT megabytes
  small           AMOUNT small files of text and binary, 100 bytes to 8 KB, in 50 folders
Every file gets the same time, so that the archives do not change from run to run.
"""
import os
import random
import sys
import zlib

FILE_TIME = 1600000000


def words_of(rng):
    return ["".join(rng.choice("etaoinshrdlucmfw") for _ in range(rng.randint(2, 9)))
            for _ in range(3000)]


def text_bytes(rng, words, size):
    out, length = [], 0
    while length < size:
        line = " ".join(rng.choice(words) for _ in range(12)) + "\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode()


def record_bytes(rng, size):
    # Structured records with some noise, as programs and data files are.
    rec = bytearray()
    while len(rec) < size:
        rec += (len(rec) // 16).to_bytes(4, "little") + bytes([rng.randrange(8)] * 8) + \
               rng.randbytes(4)
    return bytes(rec[:size])


def write(root, name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (FILE_TIME, FILE_TIME))
    return len(data)


def make_large(kind, root, total):
    rng = random.Random(1234)
    words = words_of(rng)
    made, n = 0, 0
    while made < total:
        size = rng.randint(64 << 10, 3 << 20)
        part = n % 3 if kind == "mixed" else {"text": 0, "incompressible": 3}[kind]
        if part == 0:
            data, name = text_bytes(rng, words, size), "text/doc%03d.txt" % n
        elif part == 1:
            data, name = record_bytes(rng, size), "bin/data%03d.bin" % n
        elif part == 2:
            data, name = zlib.compress(rng.randbytes(size), 9), "packed/blob%03d.gz" % n
        else:
            data, name = rng.randbytes(size), "random/noise%03d.bin" % n
        made += write(root, name, data)
        n += 1
    return n, made


def make_small(root, count):
    rng = random.Random(4321)
    words = words_of(rng)
    made = 0
    for n in range(count):
        size = rng.randint(100, 8 << 10)
        if n % 2 == 0:
            data, name = text_bytes(rng, words, size)[:size], "d%02d/note%04d.txt" % (n % 50, n)
        else:
            data, name = record_bytes(rng, size), "d%02d/item%04d.dat" % (n % 50, n)
        made += write(root, name, data)
    return count, made


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("mixed", "text", "incompressible", "small"):
        sys.exit(__doc__)
    kind, root, amount = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if kind == "small":
        files, made = make_small(root, amount)
    else:
        files, made = make_large(kind, root, amount << 20)
    print("%s: %d files, %.1f MB" % (kind, files, made / 1048576))


if __name__ == "__main__":
    main()
