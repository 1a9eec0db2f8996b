# Tervane demo: recorded Output To instructions, played back by the host.
# Paths are relative to the folder the host runs in (scripts/demo makes a fresh one).

# A millimetre scan of a bore, converted for a millimetre host.
AG Tervane.OutputTo scans/bore-scan.csv /M,out/bore-scan.csv

# A gauge block scanned in inches: the switch tells Output To the file's units, and the
# points arrive in the host's millimetres.
AG Tervane.OutputTo scans/gauge-block-inches.csv /I,out/gauge-block-mm.csv

# The host's units (millimetres) are taken for a file recorded without a switch.
AG Tervane.OutputTo out/gauge-block-mm.csv,out/gauge-block-copy.csv
