# Tervane demo: recorded Output To instructions, played back by the host.
# Paths are relative to the folder the host runs in (scripts/demo makes a fresh one).

# A millimetre scan of a bore, converted for a millimetre host.
AG Tervane.OutputTo scans/bore-scan.csv /M,out/bore-scan.csv

# A gauge block scanned in inches: the switch tells Output To the file's units, and the
# points arrive in the host's millimetres.
AG Tervane.OutputTo scans/gauge-block-inches.csv /I,out/gauge-block-mm.csv

# The host's units (millimetres) are taken for a file recorded without a switch.
AG Tervane.OutputTo out/gauge-block-mm.csv,out/gauge-block-copy.csv

# A Target scan in inches, with the probe's direction at each point: kept in a Target copy,
# and its points as CSV.
AG Tervane.OutputTo scans/hole-vectors.trg,out/hole-vectors.trg
AG Tervane.OutputTo scans/hole-vectors.trg,out/hole-points.csv

# The bore for IQ-ASCII, which records the units and the probe radius the host reports.
AG Tervane.OutputTo scans/bore-scan.csv /M,out/bore-scan.dat

# IGES for CAD: the gauge block in millimetres, and read back as CSV.
AG Tervane.OutputTo out/gauge-block-mm.csv /M,out/gauge-block.igs
AG Tervane.OutputTo out/gauge-block.igs,out/gauge-block-from-iges.csv

# A fixture plate drawn in CAD: its hole centres and a sketch point, as the drawing's POINT
# entities (not the datum in a block definition, nor the title block's in paper space).
AG Tervane.OutputTo scans/fixture-plate.dxf /M,out/fixture-plate.csv

# The bore for other CAD and CAM systems: a DXF drawing, a CADL command file, NC moves.
AG Tervane.OutputTo scans/bore-scan.csv /M,out/bore-scan.dxf
AG Tervane.OutputTo scans/bore-scan.csv /M,out/bore-scan.cdl
AG Tervane.OutputTo scans/bore-scan.csv /M,out/bore-scan.ncc

# For point-cloud software and current CAD: the Target scan as PLY, its probe directions as the
# points' normals; the bore as STEP, and read back as CSV.
AG Tervane.OutputTo scans/hole-vectors.trg,out/hole-vectors.ply
AG Tervane.OutputTo scans/bore-scan.csv /M,out/bore-scan.stp
AG Tervane.OutputTo out/bore-scan.stp,out/bore-scan-from-step.csv

# A machine's probe path: a point for every line that moves an axis, comments not read.
AG Tervane.OutputTo scans/probe-path.nc /M,out/probe-path.csv

# Merge: the bore and the gauge block (read as inches) into one IGES file for CAD, the
# gauge block's points following the bore's.
AG Tervane.Merge scans/bore-scan.csv /M,scans/gauge-block-inches.csv /I,out/bore-and-block.igs

# Import: the fixture plate's hole centres into the host's internal summation array and the
# probe path into the user's, one host command a point ("BM INTERNAL,x,y,z" and "BM x,y,z").
AG Tervane.Import scans/fixture-plate.dxf /M,INTERNAL
AG Tervane.Import scans/probe-path.nc /M,USER
