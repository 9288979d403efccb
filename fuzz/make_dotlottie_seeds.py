#!/usr/bin/env python3
"""Writes the Lottie fuzzer's .lottie seed inputs into fuzz/corpus/lottie/: small
packages of the test data's Lottie files, version 1 and version 2, with entries
stored (so that mutations reach the JSON inside) and deflated, one with a picture
and a theme beside the animations. Run it again after changing the test data."""
import pathlib
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "tests" / "data" / "lottie"
OUT = ROOT / "fuzz" / "corpus" / "lottie"
# A fixed time, so that the seeds are the same bytes each time they are made.
WHEN = (2024, 1, 1, 0, 0, 0)


def package(name, entries):
    with zipfile.ZipFile(OUT / name, "w") as archive:
        for entry, text, method in entries:
            info = zipfile.ZipInfo(entry, WHEN)
            info.compress_type = method
            archive.writestr(info, text)


def lottie(name):
    return (DATA / name).read_bytes()


STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
package("v2-stored.lottie", [
    ("manifest.json", '{"version":"2","animations":[{"id":"road"}],"initial":{"animation":"road"}}', STORED),
    ("a/road.json", lottie("road-and-car.json"), STORED),
])
package("v1-deflated.lottie", [
    ("manifest.json", '{"version":"1.0","activeAnimationId":"masks","animations":[{"id":"masks"}]}', DEFLATED),
    ("animations/masks.json", lottie("masks.json"), DEFLATED),
])
package("v2-picture-theme.lottie", [
    ("manifest.json", '{"version":"2","animations":[{"id":"a"},{"id":"b"}],"themes":[{"id":"t"}]}', STORED),
    ("a/a.json", lottie("animated.json"), STORED),
    ("i/img_0.png", b"\x89PNG\r\n\x1a\n", STORED),
    ("a/b.json", lottie("fractional.json"), DEFLATED),
    ("t/t.json", '{"rules":[]}', STORED),
])
