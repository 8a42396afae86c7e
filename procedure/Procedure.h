// The background procedure: the program's whole run from its command line.
#pragma once

// Checks the command line and the three spectra, then computes the
// background and rewrites the third file. Every problem is shown in a
// message box; the result is always 0, the process's exit code.
int RunProcedure(int argc, char** argv);
