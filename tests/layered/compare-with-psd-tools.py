#!/usr/bin/env python3
"""Documents without a real composite, drawn by the converter from their
layers, against psd-tools' composite of the same layers over white.

usage: compare-with-psd-tools.py CONVERTER CORPUS_DIR LAYERED_DIR

The documents: every corpus file whose resource 1057 says it holds no real
composite, and each GIMP-made file of LAYERED_DIR rewritten without one
(resource 1057 added, the image data replaced by a white placeholder).
Exits 77 (skipped) when psd-tools is not installed, 1 when a document's mean
difference is above 4 levels.
"""
import logging
import os
import struct
import subprocess
import sys
import tempfile
import warnings

try:
    import numpy
    from PIL import Image
    from psd_tools import PSDImage
except ImportError:
    print("psd-tools is not installed: skipped")
    sys.exit(77)

LIMIT = 4.0

# Modes where psd-tools draws by formulas of its own (vivid light, and hue
# and saturation in another colour model): printed, not checked.
PEER_FORMULAS = ("_vividlight", "_hue", "_saturation")


def sections(data):
    """The offsets of the colour mode data, image resources, layer section
    and image data of a version 1 file."""
    at = 26
    starts = []
    for _ in range(3):
        starts.append(at)
        (length,) = struct.unpack(">I", data[at:at + 4])
        at += 4 + length
    starts.append(at)
    return starts


def without_composite(data):
    """The file with resource 1057 saying there is no real composite and a
    white placeholder where its composite was."""
    channels, height, width, depth = struct.unpack(">HIIH", data[12:24])
    _, resources, layers, image = sections(data)
    (length,) = struct.unpack(">I", data[resources:resources + 4])
    version = struct.pack(">IB", 1, 0) + struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", 1)
    block = b"8BIM" + struct.pack(">H", 1057) + b"\0\0" + struct.pack(">I", len(version)) + version
    if len(version) % 2:
        block += b"\0"
    head = data[:resources] + struct.pack(">I", length + len(block)) + data[resources + 4:layers] + block
    placeholder = b"\0\0" + b"\xff" * (channels * height * width * depth // 8)
    return head + data[layers:image] + placeholder


def has_no_composite(path):
    try:
        info = PSDImage.open(path).image_resources.get_data(1057)
    except Exception:  # the damaged files psd-tools cannot read either
        return False
    return info is not None and not info.has_composite


def over_white(picture):
    ground = Image.new("RGBA", picture.size, (255, 255, 255, 255))
    ground.alpha_composite(picture.convert("RGBA"))
    return numpy.asarray(ground.convert("RGB")).astype(int)


def main():
    converter, corpus, layered = sys.argv[1:4]
    warnings.simplefilter("ignore")
    logging.disable(logging.WARNING)
    documents = []
    for folder, _, names in sorted(os.walk(corpus)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if name.endswith(".psd") and has_no_composite(path):
                documents.append((os.path.relpath(path, corpus), path))
    work = tempfile.mkdtemp(prefix="quarnel-psd-tools-")
    gimp = os.path.join(layered, "gimp")
    for name in sorted(os.listdir(gimp)):
        if name.endswith(".psd"):
            with open(os.path.join(gimp, name), "rb") as source:
                rewritten = without_composite(source.read())
            path = os.path.join(work, name)
            with open(path, "wb") as target:
                target.write(rewritten)
            documents.append(("gimp/" + name + ", no composite", path))

    failed = False
    print("%-52s %10s" % ("document", "mean diff"))
    for label, path in documents:
        output = os.path.join(work, "out.png")
        run = subprocess.run([converter, path, output], capture_output=True, text=True)
        if run.returncode != 0 or "built from its layers" not in run.stdout:
            print("%-52s not drawn from its layers: %s" % (label, run.stdout.strip()))
            failed = True
            continue
        ours = numpy.asarray(Image.open(output).convert("RGB")).astype(int)
        theirs = over_white(PSDImage.open(path).composite(force=True))
        difference = float(numpy.abs(ours - theirs).mean()) if ours.shape == theirs.shape else 1e9
        checked = not any(mode in label for mode in PEER_FORMULAS)
        print("%-52s %10.2f%s" % (label, difference, "" if checked else "  (not checked)"))
        failed = failed or (checked and difference > LIMIT)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    os.rmdir(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
