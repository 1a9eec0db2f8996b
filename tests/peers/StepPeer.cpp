// A reader and writer of STEP points that is none of ours: OpenCASCADE's STEP translator.
//   StepPeer read FILE                  prints "POINTS n", then "x y z" in mm, one vertex a line
//   StepPeer write FILE UNIT x y z ...  writes the points (given in mm) as vertices, the file's
//                                       unit UNIT (MM, INCH, M)
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pnt.hxx>

#include "PeerVertices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        STEPControl_Reader reader;
        return PrintVertices(reader, argv[2]);
    }
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0 && (argc - 4) % 3 == 0) {
        STEPControl_Controller::Init();
        Interface_Static::SetCVal("write.step.unit", argv[3]);
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        for (int i = 4; i + 2 < argc; i += 3) {
            const gp_Pnt p(std::atof(argv[i]), std::atof(argv[i + 1]), std::atof(argv[i + 2]));
            builder.Add(compound, BRepBuilderAPI_MakeVertex(p).Vertex());
        }
        STEPControl_Writer writer;
        writer.Transfer(compound, STEPControl_AsIs);
        return writer.Write(argv[2]) == IFSelect_RetDone ? 0 : 1;
    }
    std::fprintf(stderr, "usage: StepPeer read FILE | write FILE UNIT x y z ...\n");
    return 2;
}
