// A reader and writer of IGES points that is none of ours: OpenCASCADE's IGES translator.
//   IgesPeer read FILE                  prints the number of points, then "x y z" in mm
//   IgesPeer write FILE UNIT x y z ...  writes the points (given in mm) with UNIT (MM, IN, M)
//   IgesPeer check FILE FILE ...        prints each file's load messages, "FAILS n" last
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_Static.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <XSControl_WorkSession.hxx>
#include <gp_Pnt.hxx>

#include "PeerVertices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "check") == 0) {
        // What the translator found wrong in each file as it loaded it: fails and warnings.
        int fails = 0;
        for (int f = 2; f < argc; ++f) {
            IGESControl_Reader reader;
            if (reader.ReadFile(argv[f]) != IFSelect_RetDone) {
                std::printf("%s: cannot read\n", argv[f]);
                ++fails;
                continue;
            }
            const Interface_CheckIterator checks = reader.WS()->ModelCheckList();
            for (checks.Start(); checks.More(); checks.Next()) {
                const Handle(Interface_Check)& check = checks.Value();
                for (int i = 1; i <= check->NbFails(); ++i, ++fails) {
                    std::printf("%s: fail: %s\n", argv[f], check->CFail(i));
                }
                for (int i = 1; i <= check->NbWarnings(); ++i, ++fails) {
                    std::printf("%s: warning: %s\n", argv[f], check->CWarning(i));
                }
            }
        }
        std::printf("FAILS %d\n", fails);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "read") == 0) {
        IGESControl_Reader reader;
        return PrintVertices(reader, argv[2]);
    }
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0 && (argc - 4) % 3 == 0) {
        IGESControl_Controller::Init();
        IGESControl_Writer writer(argv[3], 0);
        for (int i = 4; i + 2 < argc; i += 3) {
            const gp_Pnt p(std::atof(argv[i]), std::atof(argv[i + 1]), std::atof(argv[i + 2]));
            writer.AddShape(BRepBuilderAPI_MakeVertex(p).Vertex());
        }
        writer.ComputeModel();
        return writer.Write(argv[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: IgesPeer read FILE | write FILE UNIT x y z ...\n");
    return 2;
}
