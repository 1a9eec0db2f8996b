#!/usr/bin/env python3
"""DXF files through ezdxf, a library none of us wrote.

  dxf_peer.py read FILE              prints "POINTS n" and the points the drawing shows in model
                                     space, one a line: its POINTs and those its block
                                     references (INSERT, MINSERT, nested) place, in order
  dxf_peer.py write FILE VERSION X Y Z ...
      writes the points in model space (VERSION R12 or R2000), with layers, LINE and CIRCLE
      entities between them, a block of one POINT inserted once, and decoys that are not the
      drawing's points: a block never inserted and a POINT in paper space.
  dxf_peer.py units FILE CODE
      writes a drawing whose header states the unit CODE ($INSUNITS) and one POINT (1, 2, 3);
      prints "MILLIMETRES m", ezdxf's millimetres in that unit, or "MILLIMETRES none"
  dxf_peer.py blocks FILE VERSION
      writes a drawing whose points sit in blocks: inserted plainly, rotated, scaled, mirrored,
      nested, as a MINSERT grid, with an extrusion other than +Z; and a block in paper space.
"""
import sys

import ezdxf
import ezdxf.units


def placed_points(entities):
    """The POINTs of `entities`, block references exploded as the CAD program shows them."""
    for e in entities:
        kind = e.dxftype()
        if kind == "POINT":
            yield e.dxf.location
        elif kind == "INSERT":
            for insert in (e.multi_insert() if e.mcount > 1 else [e]):
                yield from placed_points(insert.virtual_entities())


def read(path):
    doc = ezdxf.readfile(path)
    points = list(placed_points(doc.modelspace()))
    print("POINTS", len(points))
    for p in points:
        print(repr(p.x), repr(p.y), repr(p.z))


def blocks(path, version):
    doc = ezdxf.new(version, units=ezdxf.units.MM)
    msp = doc.modelspace()
    inner = doc.blocks.new("INNER", base_point=(1, 2, 0))
    inner.add_point((3, 4, 5))
    inner.add_point((-1, 0.5, 2))
    outer = doc.blocks.new("OUTER", base_point=(0.5, 0, 0))
    outer.add_point((1, 1, 1))
    outer.add_blockref("INNER", (10, 0, 0),
                       dxfattribs={"rotation": 30, "xscale": 2, "yscale": 0.5, "zscale": 3})
    doc.blocks.new("UNUSED").add_point((999, 999, 999))
    msp.add_point((7, 8, 9))
    msp.add_blockref("INNER", (0, 0, 0))
    msp.add_blockref("INNER", (5, -3, 1), dxfattribs={"rotation": 37.5})
    msp.add_blockref("INNER", (1, 1, 1), dxfattribs={"xscale": 2.5, "yscale": 0.25, "zscale": 4})
    msp.add_blockref("INNER", (2, 2, 2), dxfattribs={"xscale": -1})
    msp.add_blockref("OUTER", (-4, 6, 0), dxfattribs={"rotation": 90})
    msp.add_blockref("INNER", (20, 0, 0), dxfattribs={"rotation": 15}).grid(
        size=(2, 3), spacing=(6, 4))
    msp.add_blockref("INNER", (3, 4, 5), dxfattribs={"extrusion": (1, 1, 1), "rotation": 20})
    msp.add_blockref("OUTER", (1, -2, 3), dxfattribs={"extrusion": (0, 0, -1)})
    # Uniform here: an INSERT cannot hold the shear that a non-uniform scale gives a rotated
    # block inside, so the peer's exploded nested INSERT is no reference for that case.
    msp.add_blockref("OUTER", (0, 0, 1), dxfattribs={
        "extrusion": (0.01, 0, 1), "xscale": 1.5, "yscale": 1.5, "zscale": 1.5})
    doc.layout("Layout1").add_blockref("INNER", (50, 50))
    doc.saveas(path)


def units(path, code):
    doc = ezdxf.new("R2000", units=code)
    doc.modelspace().add_point((1, 2, 3))
    doc.saveas(path)
    try:
        print("MILLIMETRES", repr(ezdxf.units.conversion_factor(code, ezdxf.units.MM)))
    except TypeError:  # a unit ezdxf does not convert
        print("MILLIMETRES none")


def write(path, version, values):
    # In millimetres, which the header states: the points read back as they are.
    doc = ezdxf.new(version, units=ezdxf.units.MM)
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
    elif sys.argv[1] == "units":
        units(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "blocks":
        blocks(sys.argv[2], sys.argv[3])
    else:
        write(sys.argv[2], sys.argv[3], [float(v) for v in sys.argv[4:]])
