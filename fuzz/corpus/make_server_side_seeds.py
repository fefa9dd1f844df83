#!/usr/bin/env python3
"""Writes the seed corpus of server_side_fuzz beside this script.

Each seed is one selector byte (which identity, which write) and cookie bytes: the client
and object fields in the plain map form and in the fdmap form the writers produce, a
"client" entry that is no map, damaged bytes. Run it again after changing it; the files it
writes are committed.
"""

from pathlib import Path

HERE = Path(__file__).resolve().parent / "server_side_fuzz"


def s(text):
    data = text.encode()
    assert len(data) < 32
    return bytes([0xA0 | len(data)]) + data


def m(*pairs):
    assert len(pairs) < 16
    return bytes([0x80 | len(pairs)]) + b"".join(k + v for k, v in pairs)


def a(*items):
    return bytes([0x90 | len(items)]) + b"".join(items)


CLIENT = m(
    (s("client"), m((s("domain"), s("node.zvis")), (s("client-type"), b"\x04"),
                    (s("remote_addr"), a(s("127.0.0.1"), b"\x50")))),
    (s("qz"), m((s("zvis"), m((s("name"), s("shop")), (s("zvisid"), b"\xcf" + b"\xff" * 8),
                              (s("object_type"), b"\xcc\xff"), (s("of_conf"), b"\xc3"))),
                (s("net"), m((s("qz"), b"\x01"))))),
)

SEEDS = {
    "no_cookies_domain": b"\x00",
    "plain_client_addr": b"\x40" + CLIENT,
    "plain_client_assembly": b"\xc0" + CLIENT,
    "plain_client_identity_v6": b"\xdb" + CLIENT,
    "shield_domain": b"\xc0" + m((s("client"), m((s("domain"), s("a.origin-shield.qz")))),
                                 (s("qz"), m((s("net"), m((s("qz"), s("x"))))))),
    "client_text": b"\x80" + m((s("client"), s("shop")), (s("a"), b"\x01")),
    # fdmap form, as set_client_domain(..., "a") writes it.
    "fdmap_client": b"\x40" + bytes.fromhex("C7 13 1E 01 A6 63 6C 69 65 6E 74 00 81 A6 64 6F 6D 61 69 6E A1 61"),
    "damaged_map": b"\x00" + bytes.fromhex("81 A1 FF 01"),
    "damaged_embedded_client": b"\x00" + bytes.fromhex("81 A6 63 6C 69 65 6E 74 C7 02 1E 05 00"),
}

HERE.mkdir(exist_ok=True)
for old in HERE.iterdir():
    old.unlink()
for name, data in SEEDS.items():
    (HERE / name).write_bytes(data)
