#include <string>
#include <vector>

#include "platform/Console.h"
#include "procedure/Procedure.h"

// The arguments reach the procedure as Windows-1251 texts, on every platform.
int main(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);
  return RunProcedure(argc, pointers.data());
}
