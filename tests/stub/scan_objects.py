#!/usr/bin/env python3
"""Searches every section with contents of every COFF object in the given static libraries for
complete ZIP signatures, in one process: calling objdump and objcopy for each object took longer
than the tests' limit on a busy machine.

    scan_objects.py LIBRARY...

Prints one line per find ("lib(member) section: <signature> signature at byte(s) ..."), then
"<members> objects, <bytes> section bytes scanned". Exits 1 when anything was found or nothing was scanned, 2 when a
library cannot be read."""
import struct
import sys

SIGNATURES = [
    ("local", b"PK\x03\x04"),
    ("central", b"PK\x01\x02"),
    ("end-of-central", b"PK\x05\x06"),
    ("data-descriptor", b"PK\x07\x08"),
    ("spanning", b"PK00"),
]
UNINITIALIZED_DATA = 0x80


def members(data):
    """Yields (name, bytes) for each member of a System V / GNU archive."""
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an archive")
    pos, long_names = 8, b""
    while pos + 60 <= len(data):
        header = data[pos:pos + 60]
        name = header[:16].decode("latin-1").rstrip()
        size = int(header[48:58].decode("ascii").strip())
        body = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)
        if name == "//":
            long_names = body
        elif name in ("/", "/SYM64/"):
            continue
        else:
            if name.startswith("/") and name[1:].isdigit():
                start = int(name[1:])
                name = long_names[start:long_names.index(b"/\n", start)].decode("latin-1")
            yield name.rstrip("/"), body


def sections(obj):
    """Yields (name, contents) for each section of a COFF object that has contents."""
    machine, count, _, symbols, symbol_count, optional, _ = struct.unpack_from("<HHIIIHH", obj, 0)
    strings = symbols + 18 * symbol_count
    for index in range(count):
        raw = obj[20 + optional + 40 * index:20 + optional + 40 * (index + 1)]
        name = raw[:8].rstrip(b"\0").decode("latin-1")
        size, offset = struct.unpack_from("<II", raw, 16)
        flags = struct.unpack_from("<I", raw, 36)[0]
        if name.startswith("/"):
            start = strings + int(name[1:])
            name = obj[start:obj.index(b"\0", start)].decode("latin-1")
        if size and offset and not flags & UNINITIALIZED_DATA:
            yield name, obj[offset:offset + size]


def offsets(contents, signature):
    found, start = [], contents.find(signature)
    while start >= 0:
        found.append(start)
        start = contents.find(signature, start + 1)
    return found


def main(libraries):
    objects = scanned = finds = 0
    for library in libraries:
        label = library.rsplit("/", 1)[-1]
        try:
            data = open(library, "rb").read()
            for member, obj in members(data):
                objects += 1
                for section, contents in sections(obj):
                    scanned += len(contents)
                    for kind, signature in SIGNATURES:
                        where = offsets(contents, signature)
                        if where:
                            finds += 1
                            print("  %s(%s) %s: %s signature at byte(s) %s" % (
                                label, member, section, kind, " ".join(map(str, where))))
        except (OSError, ValueError, struct.error) as error:
            print("  %s cannot be read: %s" % (library, error))
            return 2
    print("  %d objects, %d section bytes scanned" % (objects, scanned))
    if not scanned:
        print("  nothing was scanned")
        return 1
    return 1 if finds else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
