#!/usr/bin/env python3
"""PLY files through numpy, read and written by a header parser of its own.

  ply_peer.py read FILE      prints "POINTS n" and the vertices' x, y, z, one a line, to the
                             bit: the body is mapped with the dtype the header declares
  ply_peer.py write FILE ENCODING X Y Z ...
      writes the points (ENCODING ascii, binary_little_endian or binary_big_endian) as doubles
      among other vertex properties (a float normal, uchar colours, a float intensity), with a
      face element of vertex lists and an edge element after the vertices.
"""
import sys

import numpy as np

TYPES = {
    "char": "i1", "int8": "i1", "uchar": "u1", "uint8": "u1",
    "short": "i2", "int16": "i2", "ushort": "u2", "uint16": "u2",
    "int": "i4", "int32": "i4", "uint": "u4", "uint32": "u4",
    "float": "f4", "float32": "f4", "double": "f8", "float64": "f8",
}


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    lines = data[:end].decode("ascii").splitlines()
    encoding = next(l.split()[1] for l in lines if l.startswith("format "))
    count, properties = None, []
    for line in lines:
        words = line.split()
        if words[:2] == ["element", "vertex"]:
            count = int(words[2])
        elif words and words[0] == "element":
            if count is not None:
                break
        elif words and words[0] == "property" and count is not None:
            if words[1] == "list":
                raise SystemExit("a list in the vertex element")
            properties.append((words[2], TYPES[words[1]]))
    if encoding == "ascii":
        table = np.loadtxt(data[end:].decode("ascii").splitlines()[:count], ndmin=2,
                           dtype=np.float64)
        columns = [name for name, _ in properties]
        xyz = table[:, [columns.index(c) for c in "xyz"]]
    else:
        order = "<" if encoding == "binary_little_endian" else ">"
        dtype = np.dtype([(name, order + code) for name, code in properties])
        body = np.frombuffer(data, dtype=dtype, count=count, offset=end)
        xyz = np.stack([body[c].astype(np.float64) for c in "xyz"], axis=1)
    print("POINTS", len(xyz))
    for p in xyz:
        print(" ".join(repr(float(v)) for v in p))


def write(path, encoding, values):
    xyz = np.array(values, dtype=np.float64).reshape(-1, 3)
    n = len(xyz)
    vertex = np.zeros(n, dtype=[("nx", "f4"), ("ny", "f4"), ("nz", "f4"), ("red", "u1"),
                                ("x", "f8"), ("green", "u1"), ("y", "f8"), ("blue", "u1"),
                                ("z", "f8"), ("intensity", "f4")])
    vertex["x"], vertex["y"], vertex["z"] = xyz[:, 0], xyz[:, 1], xyz[:, 2]
    vertex["nz"] = 1
    vertex["red"] = 200
    vertex["intensity"] = 0.5
    faces = [[0, 1, 2], [2, 1, 0, 1]] if n >= 3 else []
    header = ["ply", f"format {encoding} 1.0", "comment written by numpy",
              f"element vertex {n}"]
    names = {"f4": "float", "f8": "double", "u1": "uchar"}
    header += [f"property {names[vertex.dtype[name].str[1:]]} {name}"
               for name in vertex.dtype.names]
    header += [f"element face {len(faces)}", "property list uchar int vertex_indices",
               "element edge 1", "property int vertex1", "property int vertex2", "end_header"]
    with open(path, "wb") as f:
        f.write(("\n".join(header) + "\n").encode("ascii"))
        if encoding == "ascii":
            for row in vertex:
                f.write((" ".join(repr(v.item()) for v in row) + "\n").encode("ascii"))
            for face in faces:
                f.write((" ".join(str(v) for v in [len(face)] + face) + "\n").encode("ascii"))
            f.write(b"0 1\n")
            return
        order = "<" if encoding == "binary_little_endian" else ">"
        f.write(vertex.astype(vertex.dtype.newbyteorder(order)).tobytes())
        for face in faces:
            f.write(np.array([len(face)], dtype="u1").tobytes())
            f.write(np.array(face, dtype=order + "i4").tobytes())
        f.write(np.array([0, 1], dtype=order + "i4").tobytes())


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    elif sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3], [float(v) for v in sys.argv[4:]])
    else:
        raise SystemExit(__doc__)
