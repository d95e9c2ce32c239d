#!/usr/bin/env python3
"""Makes the archives that the extraction benchmarks extract, the same bytes on every run.

    make_bench_data.py FOLDER MEGABYTES FILES

writes into FOLDER, each made by Info-ZIP zip from a folder tree made here:
  mixed.zip           text, structured binaries and already compressed data, MEGABYTES MB
  text.zip            words in lines, MEGABYTES MB
  incompressible.zip  random bytes, MEGABYTES MB, as zip packs them (deflate's stored blocks)
  stored.zip          the same random bytes as stored entries (zip -0)
  small.zip           FILES small files of text and binary, 100 bytes to 8 KB, in 50 folders
and sets.json, the list of the archives' names with a title for each, in that order.
Every file gets the same time, so that the archives do not change from run to run.
"""
import json
import os
import random
import shutil
import subprocess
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


def zip_tree(tree, archive, *options):
    subprocess.run(["zip", "-q", "-r", "-X", *options, os.path.abspath(archive), "."], cwd=tree,
                   check=True)
    print("%s: %d bytes" % (os.path.basename(archive), os.path.getsize(archive)))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, megabytes, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    tree = os.path.join(folder, "tree")
    sets = []
    for kind in ("mixed", "text", "incompressible", "small"):
        shutil.rmtree(tree, ignore_errors=True)
        if kind == "small":
            count, made = make_small(tree, files)
            sets.append({"name": kind, "title": "%d small files" % count})
        else:
            count, made = make_large(kind, tree, megabytes << 20)
            sets.append({"name": kind, "title": "%s, %d MB" % (kind, megabytes)})
        print("%s: %d files, %.1f MB" % (kind, count, made / 1048576))
        zip_tree(tree, os.path.join(folder, kind + ".zip"))
        if kind == "incompressible":
            zip_tree(tree, os.path.join(folder, "stored.zip"), "-0")
            sets.append({"name": "stored", "title": "incompressible, stored entries, %d MB"
                         % megabytes})
    shutil.rmtree(tree)
    with open(os.path.join(folder, "sets.json"), "w") as f:
        json.dump(sets, f)


if __name__ == "__main__":
    main()
