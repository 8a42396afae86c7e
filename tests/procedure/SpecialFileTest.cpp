// The program run as a separate process with a path that names no regular
// file: a pipe, a folder, a device. A pipe that nobody writes would hold a
// read forever and a device may never end; each is refused as a spectrum
// that cannot be opened, at once, and nothing on disk changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SpectrumFile.h"
#include "support/TempDir.h"
#include "support/Texts.h"

namespace {

struct SpecialCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  int position;  // 0 Back0, 1 BackAdsElem, 2 BackAdsComp
};

void PrintTo(const SpecialCase& c, std::ostream* out) { *out << c.name; }

class NotARegularFile : public ::testing::TestWithParam<SpecialCase> {
 protected:
  TempDir dir;
};

TEST_P(NotARegularFile, IsRefusedAtOnceAndNothingChanges) {
  const SpecialCase& c = GetParam();
  TSpectrumHeader h = GoodHeader();
  h.param1 = 2.0f;
  std::vector<std::string> args = {dir / "BACK0.SPE", dir / "BACKADS.SPE", dir / "RESULT.SPE"};
  for (int i = 0; i < 3; ++i) {
    if (i == c.position)
      c.make(args[i]);
    else
      WriteWholeFile(args[i], PlainFile(h, {1, 2, 3}));
  }
  const auto before = SnapshotFolder(dir.path());
  args.push_back("1");
  RunResult result = RunProgram(FONSUB_EXE, args);
  EXPECT_EQ(result.exitCode, 0);
  // BackAdsElem that cannot be read has no count to give either.
  const std::string report = c.position == 1 ? texts::Report({1, 4}) : texts::Report({c.position});
  EXPECT_EQ(result.output, PrintedBox(texts::kCallCaption, report));
  EXPECT_EQ(SnapshotFolder(dir.path()), before);
}

const auto kPipe = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
const auto kFolder = [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); };
const auto kEndlessDevice = [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); };
const auto kEmptyDevice = [](const std::string& path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); };

INSTANTIATE_TEST_SUITE_P(
    Cases, NotARegularFile,
    ::testing::Values(SpecialCase{"PipeAsBack0", kPipe, 0}, SpecialCase{"PipeAsBackAdsElem", kPipe, 1},
                      SpecialCase{"PipeAsTheResult", kPipe, 2}, SpecialCase{"FolderAsBack0", kFolder, 0},
                      SpecialCase{"FolderAsTheResult", kFolder, 2},
                      SpecialCase{"EndlessDeviceAsBack0", kEndlessDevice, 0},
                      SpecialCase{"EndlessDeviceAsTheResult", kEndlessDevice, 2},
                      SpecialCase{"EmptyDeviceAsBackAdsElem", kEmptyDevice, 1}),
    [](const ::testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

}  // namespace
