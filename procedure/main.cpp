#include "procedure/Procedure.h"

int main(int argc, char** argv) { return RunProcedure(argc, argv); }
