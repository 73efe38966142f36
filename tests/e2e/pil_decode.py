"""Decodes a PCX file with Pillow and writes its pixels as RGB bytes to standard output."""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as image:
    if image.format != "PCX" or image.mode != "RGB" or image.size != (640, 480):
        sys.exit(f"unexpected picture: {image.format} {image.mode} {image.size}")
    sys.stdout.buffer.write(image.tobytes())
