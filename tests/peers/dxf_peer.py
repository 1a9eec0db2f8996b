#!/usr/bin/env python3
"""DXF files through ezdxf, a library none of us wrote.

  dxf_peer.py read FILE              prints "POINTS n" and the model-space points, one a line
  dxf_peer.py write FILE VERSION X Y Z ...
      writes the points in model space (VERSION R12 or R2000), with layers, LINE and CIRCLE
      entities between them, and decoys that are not the drawing's points: a POINT in a block
      definition (inserted once) and one in paper space.
"""
import sys

import ezdxf


def read(path):
    doc = ezdxf.readfile(path)
    points = [e.dxf.location for e in doc.modelspace().query("POINT")]
    print("POINTS", len(points))
    for p in points:
        print(repr(p.x), repr(p.y), repr(p.z))


def write(path, version, values):
    doc = ezdxf.new(version)
    doc.layers.add("SCAN", color=3)
    doc.layers.add("POINT", color=1)  # a layer named like the entity
    msp = doc.modelspace()
    block = doc.blocks.new("MARK")
    block.add_point((100, 100, 100))
    msp.add_blockref("MARK", (5, 5))
    doc.layout("Layout1").add_point((200, 200, 200))
    for i in range(0, len(values), 3):
        x, y, z = values[i:i + 3]
        msp.add_line((x, y, z), (x + 1, y + 1, z), dxfattribs={"layer": "POINT"})
        msp.add_point((x, y, z), dxfattribs={"layer": "SCAN"})
        msp.add_circle((x, y, z), 2.5, dxfattribs={"layer": "SCAN"})
    doc.saveas(path)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        write(sys.argv[2], sys.argv[3], [float(v) for v in sys.argv[4:]])
