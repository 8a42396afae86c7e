// The name under which the previous content of a file is kept.
#include "spectrum/BackupName.h"

#include <gtest/gtest.h>

namespace {

TEST(BackupName, IsThePathWithItsExtensionReplaced) {
  struct Row {
    const char* path;
    const char* extension;
    const char* backupName;
  } rows[] = {
      {"C:\\DATA\\COMP\\BG1.SPE", nullptr, "C:\\DATA\\COMP\\BG1.BAK"},
      {"/data/BG1.SPE", ".BAK", "/data/BG1.BAK"},
      {"/data/bg1.spe", ".OLD", "/data/bg1.OLD"},
      {"/data/RESULT.DATA", nullptr, "/data/RESULT.DATA.BAK"},  // four characters after the dot
      {"/data/RESULT.", nullptr, "/data/RESULT.BAK"},
      {"/data/RESULT", nullptr, "/data/RESULT.BAK"},
      {"A.B", nullptr, "A.BAK"},  // a short text is searched to its start
      // A dot of a folder's name is not the file's extension.
      {"/x/a.b/c", nullptr, "/x/a.b/c.BAK"},
      {"C:\\x\\a.b\\c", nullptr, "C:\\x\\a.b\\c.BAK"},
      {"C:\\x\\a.b/c", nullptr, "C:\\x\\a.b/c.BAK"},
      {"", nullptr, ".BAK"},
      {nullptr, ".BAK", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MakeBackupName(row.path, row.extension), row.backupName) << (row.path ? row.path : "null");
}

TEST(BackupName, OfAPathLongerThanAnyFixedBufferIsWhole) {
  std::string stem = "/data/" + std::string(600, 'n');
  EXPECT_EQ(MakeBackupName((stem + ".SPE").c_str(), ".BAK"), stem + ".BAK");
  EXPECT_EQ(MakeBackupName(stem.c_str(), nullptr), stem + ".BAK");
}

TEST(StripExtension, CutsOnlyAGivenExtensionWithinTheLastFourCharactersOfTheFileName) {
  struct Row {
    const char* path;
    const char* extension;
    const char* stripped;
  } rows[] = {
      {"BG1.SPE", nullptr, "BG1"},
      {"BG1.SPE", ".spe", "BG1"},  // compared without regard to case
      {"BG1.SPE", ".DAT", "BG1.SPE"},
      {"RESULT.DATA", ".DATA", "RESULT.DATA"},  // its dot is further back than four
      {"RESULT.", ".", "RESULT"},
      {"/x/a.b/c", nullptr, "/x/a.b/c"},
      {"/x/a.b/c", ".b/c", "/x/a.b/c"},
      {"", nullptr, ""},
      {nullptr, nullptr, ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(StripExtension(row.path, row.extension), row.stripped) << (row.path ? row.path : "null");
}

}  // namespace
