#!/usr/bin/env python3
"""Writes the small store and archive fixtures of this folder (run from anywhere).

Good files: archives in the form Apple's archiver writes them (mutable strings and data as
objects, inline data, shared objects, XML spelling) and plain property lists. Refused files:
one fault each, named after it. Binary lists that plistlib cannot express (objects shared
inside the list itself, cycles, broken tables) are put together byte by byte.
"""
import os
import plistlib
import struct
from plistlib import UID

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def classes(name, *parents):
    return {"$classname": name, "$classes": [name, *parents, "NSObject"]}


def archive(objects, root=1, archiver="NSKeyedArchiver", top_key="root"):
    return {"$version": 100000, "$archiver": archiver, "$top": {top_key: UID(root)}, "$objects": objects}


def xml_spelling(value):
    """The XML form of an archive: a reference is a dictionary holding "CF$UID"."""
    if isinstance(value, UID):
        return {"CF$UID": value.data}
    if isinstance(value, dict):
        return {k: xml_spelling(v) for k, v in value.items()}
    if isinstance(value, list):
        return [xml_spelling(v) for v in value]
    return value


def binary(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False)


# An archive as Apple's archiver writes a mutable dictionary: every kind of object it uses.
apple = archive([
    "$null",
    {"NS.keys": [UID(2), UID(3), UID(4), UID(5), UID(6), UID(7), UID(8), UID(9), UID(10)],
     "NS.objects": [UID(11), UID(14), UID(16), UID(18), UID(19), UID(20), UID(21), UID(21), UID(24)],
     "$class": UID(25)},
    "Name", "Blob", "When", "Count", "Ratio", "On", "Left", "Right", "Inline",
    {"NS.string": "Checking \u00e9", "$class": UID(12)},                       # 11
    classes("NSMutableString", "NSString"),                                   # 12
    "unused",                                                                 # 13
    {"NS.data": b"\x00\x01\x02\xff", "$class": UID(15)},                      # 14
    classes("NSMutableData", "NSData"),                                       # 15
    {"NS.time": 700000000.5, "$class": UID(17)},                              # 16
    classes("NSDate"),                                                        # 17
    42,                                                                       # 18
    0.25,                                                                     # 19
    True,                                                                     # 20
    {"NS.objects": [UID(22), UID(2)], "$class": UID(23)},                     # 21 shared twice
    "a",                                                                      # 22
    classes("NSArray"),                                                       # 23
    b"inline bytes",                                                          # 24
    classes("NSMutableDictionary", "NSDictionary"),                           # 25
])
write("apple-archive.prefs", binary(apple))
write("apple-archive-xml.prefs", plistlib.dumps(xml_spelling(apple), fmt=plistlib.FMT_XML, sort_keys=False))

# Plain property lists whose root is a dictionary: a store written by hand.
plain = {
    "Descriptions": ["Coffee", "Rent"],
    "ControlSettings": {"fromDate": __import__("datetime").datetime(2023, 12, 31, 23, 0, 0), "useNumbers": False},
    "amountsPrecision": 2,
    "ratio": -1.5,
    "blob": b"\x10\x20",
    "convertedFromPlist": True,
}
write("plain-store.plist", binary(plain))
write("plain-store.xml", plistlib.dumps(plain, fmt=plistlib.FMT_XML))

ARRAY = classes("NSArray")
DICT = classes("NSDictionary")


def nested_arrays(depth):
    """depth arrays, each holding the next; the innermost holds one string."""
    objects = ["$null"]
    class_uid = depth + 2
    for i in range(depth):
        objects.append({"NS.objects": [UID(len(objects) + 1)], "$class": UID(class_uid)})
    objects.append("bottom")
    objects.append(ARRAY)
    return archive(objects)


write("nested-200.archive", binary(nested_arrays(200)))

refused = {
    # An array that holds itself, and two that hold each other.
    "self-reference": archive(["$null", {"NS.objects": [UID(1)], "$class": UID(2)}, ARRAY]),
    "cycle": archive(["$null", {"NS.objects": [UID(2)], "$class": UID(3)},
                      {"NS.objects": [UID(1)], "$class": UID(3)}, ARRAY]),
    "deep-300": nested_arrays(300),
    "uid-out-of-range": archive(["$null", {"NS.objects": [UID(99)], "$class": UID(2)}, ARRAY]),
    "root-out-of-range": archive(["$null", "x"], root=7),
    "null-member": archive(["$null", {"NS.objects": [UID(0)], "$class": UID(2)}, ARRAY]),
    "null-root": archive(["$null"], root=0),
    "unknown-class": archive(["$null", {"NS.objects": [], "$class": UID(2)}, classes("NSSet")]),
    "class-not-a-description": archive(["$null", {"NS.objects": [], "$class": UID(2)}, "NSArray"]),
    "object-without-class": archive(["$null", {"NS.objects": []}]),
    "key-not-a-string": archive(["$null", {"NS.keys": [UID(3)], "NS.objects": [UID(3)], "$class": UID(2)},
                                 DICT, 12]),
    "keys-and-objects-differ": archive(["$null", {"NS.keys": [UID(3), UID(3)], "NS.objects": [UID(3)],
                                                  "$class": UID(2)}, DICT, "k"]),
    "members-not-a-list": archive(["$null", {"NS.objects": "x", "$class": UID(2)}, ARRAY]),
    "member-not-a-reference": archive(["$null", {"NS.objects": ["inline"], "$class": UID(2)}, ARRAY]),
    "string-without-text": archive(["$null", {"NS.string": 5, "$class": UID(2)}, classes("NSString")]),
    "date-without-time": archive(["$null", {"NS.time": "soon", "$class": UID(2)}, classes("NSDate")]),
    "date-out-of-range": archive(["$null", {"NS.time": 1e300, "$class": UID(2)}, classes("NSDate")]),
    "bare-list-object": archive(["$null", [UID(0)]]),
    "wrong-archiver": archive(["$null", "x"], archiver="NSArchiver"),
    "no-root": archive(["$null", "x"], top_key="top"),
    "version-not-a-number": dict(archive(["$null", "x"]), **{"$version": "100000"}),
    "objects-not-a-list": {"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": UID(1)},
                           "$objects": {"a": 1}},
}
# Sixty arrays, each holding the next one twice: 2^60 values once every reference is followed.
blowup = ["$null"]
for i in range(60):
    blowup.append({"NS.objects": [UID(i + 2), UID(i + 2)], "$class": UID(62)})
blowup.append("leaf")
blowup.append(ARRAY)
refused["shared-blowup"] = archive(blowup)
os.makedirs(os.path.join(HERE, "refused"), exist_ok=True)
for name, value in refused.items():
    write(os.path.join("refused", name + ".archive"), binary(value))


def bplist(objects, top=0, ref_size=1, offset_size=2, count=None, table=None):
    """A binary property list from object bytes whose references are one byte wide."""
    out = bytearray(b"bplist00")
    offsets = []
    for o in objects:
        offsets.append(len(out))
        out += o
    table_at = len(out) if table is None else table
    for o in offsets:
        out += o.to_bytes(offset_size, "big")
    out += bytes(6) + bytes([offset_size, ref_size])
    out += struct.pack(">QQQ", len(objects) if count is None else count, top, table_at)
    return bytes(out)


# Forty arrays, each holding the next twice, inside the list itself.
write("refused/list-shared-blowup.bplist", bplist([bytes([0xA2, i + 1, i + 1]) for i in range(40)] + [b"\x51x"]))
write("refused/list-cycle.bplist", bplist([bytes([0xA1, 1]), bytes([0xA1, 0])]))
write("refused/list-null.bplist", bplist([bytes([0xA1, 1]), b"\x00"]))
write("refused/list-set.bplist", bplist([bytes([0xC1, 1]), b"\x51x"]))
write("refused/list-ref-out-of-range.bplist", bplist([bytes([0xA1, 9]), b"\x51x"]))
write("refused/list-string-past-end.bplist", bplist([b"\x5fx\x10\xff" + b"abc"]))
write("refused/list-count-too-large.bplist", bplist([bytes([0xA1, 0])], count=1 << 40))
write("refused/list-table-outside.bplist", bplist([b"\x51x"], table=4000))
write("refused/list-key-not-a-string.bplist", bplist([bytes([0xD1, 1, 1]), b"\x10\x05"]))
write("refused/list-integer-beyond-64-bits.bplist",
      bplist([b"\x14" + (1).to_bytes(8, "big") + (0).to_bytes(8, "big")]))
write("refused/truncated.bplist", binary({"a": 1})[:-5])
write("refused/xml-unclosed.xml", b'<?xml version="1.0"?><plist version="1.0"><dict><key>a</key><string>b')
write("refused/xml-deep.xml",
      b'<?xml version="1.0"?><plist version="1.0">' + b"<array>" * 2000 + b"</array>" * 2000 + b"</plist>")
write("refused/xml-bad-integer.xml", b'<plist version="1.0"><dict><key>a</key><integer>12x</integer></dict></plist>')
write("refused/xml-two-roots.xml", b'<plist version="1.0"><string>a</string><string>b</string></plist>')
write("refused/xml-key-outside-dict.xml", b'<plist version="1.0"><array><key>a</key></array></plist>')
write("refused/xml-bad-base64.xml", b'<plist version="1.0"><data>@@@@</data></plist>')
write("refused/plain-root-not-a-dictionary.plist", binary(["a", "b"]))
