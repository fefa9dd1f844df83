#!/usr/bin/env python3
"""Writes the seed corpora of container_header_fuzz and vfsd_fuzz beside this script.

The seeds are the container tests' own vectors: every header kind, QuicVarints of each
width, the faults that must be caught as a field is read, VFSD frame lists and containers,
and FAT manifests, each stored plainly and zstd-compressed. Run it again after changing it;
the files it writes are committed.
"""

from pathlib import Path

HERE = Path(__file__).resolve().parent
ZERO_ID = "00" * 32
FRAME = "95 07 A1 61 C4 20 " + ZERO_ID + " 05 C0"
FRAME_WIDE = "95 CD 01 2C A9 6E 6F 74 65 73 2E 74 78 74 C4 20 " + "AB" * 32 + " CE 65 53 F1 00 C4 03 61 62 63"
# FRAME as compress_body would store it (zstd, content size recorded).
FRAME_ZSTD = "28 B5 2F FD 20 28 7D 00 00 48 95 07 A1 61 C4 20 00 05 C0 01 00 0D 30 02"
IDS = "11" * 32 + "22" * 32
IDS_ZSTD = "28 B5 2F FD 20 40 5D 00 00 18 11 11 22 02 00 A0 11 22 C0 02"
CHECKSUM = "10 " + "0102030405060708090A0B0C0D0E0F10"

HEADERS = {
    "stp_minimal": "00 02 00 00",
    "stp_wide_version": "00 02 40 05 00",
    "stp_eight_byte_version": "00 02 FF FF FF FF FF FF FF FF 82 C0",
    "stp_flag_ff": "00 02 00 FF",
    "itp_custom": "00 01 00 01 03 62 69 6E 00 00",
    "itp_empty_custom": "00 01 00 01 00 00 00",
    "itp_standard": "00 01 00 2C 01 00",
    "itp_code_zero": "00 01 00 00",
    "itp_bad_utf8": "00 01 00 01 02 C3 28 00 00",
    "vfsd": "00 03 01 00 04 2F 73 72 76 00 0A 14 03",
    "fat_checksum": "00 04 03 00 50 00 44 00 02 " + CHECKSUM + " 40 63",
    "fat_small_part": "00 04 00 00 00 43 E8",
    "dmp": "00 05 03 04 75 73 65 72 02 01 C0",
    "dmp_empty_name": "00 05 00 00 00 00",
    "unknown_type": "00 06 00 00",
}

VFSD = {
    "frame": FRAME,
    "frames_two": FRAME + " " + FRAME_WIDE,
    "frame_array16": "DC 00 05 07 A1 61 C4 20 " + ZERO_ID + " 05 C0",
    "frame_ext_id": "95 07 A1 61 C7 20 14 " + ZERO_ID + " 05 C0",
    "frame_cut": FRAME[:40],
    "vfsd_empty": "00 03 01 00 04 2F 73 72 76 00 0A 14 03",
    "vfsd_one": "00 03 00 00 01 61 01 00 00 00 " + FRAME,
    "vfsd_zstd": "00 03 00 82 01 61 01 00 00 00 " + FRAME_ZSTD,
    "vfsd_count_mismatch": "00 03 00 00 00 02 00 00 00 " + FRAME,
    "fat": "00 04 00 00 50 00 44 00 02 00 40 63 " + IDS,
    "fat_checksum": "00 04 00 00 50 00 44 00 02 " + CHECKSUM + " 00 " + IDS,
    "fat_zstd": "00 04 00 82 50 00 44 00 02 00 00 " + IDS_ZSTD,
    "fat_empty": "00 04 00 00 00 44 00 00 00 00",
    "fat_short_checksum": "00 04 00 00 20 44 00 01 08 " + "01" * 8 + " 00 " + "11" * 32,
}


def write(target: str, seeds: dict) -> None:
    folder = HERE / target
    folder.mkdir(exist_ok=True)
    for name, text in seeds.items():
        (folder / name).write_bytes(bytes.fromhex(text))


if __name__ == "__main__":
    write("container_header_fuzz", HEADERS)
    write("vfsd_fuzz", VFSD)
