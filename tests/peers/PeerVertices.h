// What the OpenCASCADE peers print of a file their translator read: its vertices, in mm.
#pragma once

#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XSControl_Reader.hxx>
#include <gp_Pnt.hxx>

#include <cstdio>
#include <vector>

// Reads `path` with `reader` (IGES or STEP) and prints "POINTS n", then "x y z" a vertex, to
// the bit; 1 when the file cannot be read.
inline int PrintVertices(XSControl_Reader& reader, const char* path) {
    if (reader.ReadFile(path) != IFSelect_RetDone) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    reader.TransferRoots();
    std::vector<gp_Pnt> points;
    for (int i = 1; i <= reader.NbShapes(); ++i) {
        for (TopExp_Explorer e(reader.Shape(i), TopAbs_VERTEX); e.More(); e.Next()) {
            points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(e.Current())));
        }
    }
    std::printf("POINTS %zu\n", points.size());
    for (const gp_Pnt& p : points) {
        std::printf("%.17g %.17g %.17g\n", p.X(), p.Y(), p.Z());
    }
    return 0;
}
