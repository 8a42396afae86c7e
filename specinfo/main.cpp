// specinfo FILE...         what each spectrum file holds
// specinfo --csv FILE...   one line per channel: energies and content
#include <cstdio>
#include <cstring>
#include <string>

#include "specinfo/SpecInfo.h"

int main(int argc, char** argv) {
  bool csv = argc > 1 && strcmp(argv[1], "--csv") == 0;
  int first = csv ? 2 : 1;
  if (argc <= first) {
    fprintf(stderr, "usage: specinfo [--csv] FILE...\n");
    return 2;
  }
  int failed = 0;
  for (int i = first; i < argc; ++i) {
    TSpectrum spectrum(argv[i]);
    std::string text =
        csv && spectrum.IsValid() ? ChannelTable(spectrum) : DescribeSpectrum(spectrum, argv[i]);
    fputs(text.c_str(), stdout);
    failed += !spectrum.IsValid();
  }
  return failed ? 1 : 0;
}
