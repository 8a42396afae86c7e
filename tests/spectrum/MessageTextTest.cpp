// Fitting names and the system's answer into the fixed fields of message
// boxes. The expected texts are worked out by hand from the lengths given
// in each case.
#include "spectrum/MessageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Part {
  const char* text;
  bool isName;
  bool isKept;
};

Part Name(const char* text) { return {text, true, false}; }
Part Kept(const char* text) { return {text, true, true}; }
Part Text(const char* text) { return {text, false, false}; }

// FormatMessageText into a buffer of `size` bytes with eight guard bytes
// after it, which must stay as they were.
std::string Format(size_t size, const char* format, const std::vector<Part>& p) {
  std::vector<char> buffer(size + 8, '#');
  auto at = [&](size_t i) { return TMessagePart{p[i].text, p[i].isName, p[i].isKept}; };
  switch (p.size()) {
    case 1: FormatMessageText(buffer.data(), size, format, {at(0)}); break;
    case 2: FormatMessageText(buffer.data(), size, format, {at(0), at(1)}); break;
    case 3: FormatMessageText(buffer.data(), size, format, {at(0), at(1), at(2)}); break;
    default: ADD_FAILURE() << "one to three parts";
  }
  EXPECT_EQ(std::string(buffer.data() + size, 8), "########") << "written past the buffer";
  const std::string text(buffer.data());
  EXPECT_LT(text.size(), size);
  return text;
}

struct FitCase {
  const char* name;
  const char* format;
  std::vector<Part> parts;
  size_t size;
  const char* expected;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FittingAMessage : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittingAMessage, TakesRoomInItsOrder) {
  const FitCase& c = GetParam();
  EXPECT_EQ(Format(c.size, c.format, c.parts), c.expected);
}

// The name "C:\DATA\COMP\BACKADS.SPE": 13 bytes of folders, 11 of its own
// name; the reason "Access is denied.\r\n": 19 bytes; the words "File ''\n":
// 8 bytes. The whole takes 51.
const char kFile[] = "File '%s'\n%s";
const char kPath[] = "C:\\DATA\\COMP\\BACKADS.SPE";
const char kDenied[] = "Access is denied.\r\n";

INSTANTIATE_TEST_SUITE_P(
    MessageText, FittingAMessage,
    ::testing::Values(
        FitCase{"AMessageThatFitsIsWhole",
                kFile,
                {Name(kPath), Text(kDenied)},
                64,
                "File 'C:\\DATA\\COMP\\BACKADS.SPE'\nAccess is denied.\r\n"},
        FitCase{"AMessageThatFitsExactlyIsWhole",
                kFile,
                {Name(kPath), Text(kDenied)},
                52,
                "File 'C:\\DATA\\COMP\\BACKADS.SPE'\nAccess is denied.\r\n"},
        // 50 bytes: the folders get 12, their first 5 bytes, "..." and
        // their last 4.
        FitCase{"OneByteTooLongCutsTheFoldersInTheirMiddle",
                kFile,
                {Name(kPath), Text(kDenied)},
                51,
                "File 'C:\\DA...OMP\\BACKADS.SPE'\nAccess is denied.\r\n"},
        // 40 bytes: the folders go down to "...\" (4), which leaves the
        // reason 17: 9 bytes of words, "..." and its line end.
        FitCase{"TheReasonIsCutAfterAWordToKeepTheOwnNameWhole",
                kFile,
                {Name(kPath), Text(kDenied)},
                41,
                "File '...\\BACKADS.SPE'\nAccess is...\r\n"},
        // An own name of 30 bytes cannot be kept whole in 40 even with the
        // reason at its least: it is cut to the 9 bytes the whole reason
        // leaves, its first 3, "..." and its last 3.
        FitCase{"AnOwnNameThatMustBeCutAnywayIsCutBeforeTheReason",
                kFile,
                {Name("C:\\DATA\\COMP\\BACKGROUND-OF-THE-CHARCOAL.SPE"), Text(kDenied)},
                41,
                "File '...\\BAC...SPE'\nAccess is denied.\r\n"},
        // Folders of 12 and 22 bytes (each with an own name of 1), 24 for
        // both in 27: above their least of 4 each, 16 to share, 8 each; the
        // shorter needs just that, the longer gets 12: 5, "..." and 4.
        FitCase{"TwoNamesShareTheRoomEvenly",
                "%s|%s",
                {Name("/aaaaaaaaaa/x"), Name("/bbbbbbbbbbbbbbbbbbbb/y")},
                28,
                "/aaaaaaaaaa/x|/bbbb...bbb/y"},
        // 20 bytes: the kept name takes its 13, the other name's folders
        // the 5 left: "/", "..." and "/".
        FitCase{"TheKeptNameStaysWholeWhileTheOtherGives",
                "%s>%s",
                {Name("/aaaaaaaaaa/x"), Kept("/bbbbbbbbbb/y")},
                21,
                "/.../x>/bbbbbbbbbb/y"},
        // 25 of 28 bytes: "AB" cannot be cut; the reason at its least
        // ("...\r\n") would leave room enough, so it gives 3 and more, down
        // to "two...\r\n", and the kept name stays whole.
        FitCase{"TheReasonGivesRatherThanTheKeptName",
                "%s %s %s",
                {Name("AB"), Text("two words\r\n"), Kept("/aaaaaaaaaa/x")},
                26,
                "AB two...\r\n /aaaaaaaaaa/x"},
        // 18 of 23 bytes: even the reason at its least (5 of 6) would not
        // make it fit, so the kept name is cut, and the reason stays whole:
        // the kept name's folders get the 7 left, 2, "..." and 2.
        FitCase{"AReasonThatCannotSaveTheKeptNameStaysWhole",
                "%s %s %s",
                {Name("AB"), Text("word\r\n"), Kept("/aaaaaaaaaa/x")},
                19,
                "AB word\r\n /a...a/x"},
        // 9 bytes for a kept name of 16: its folders at ".../", its own
        // name cut to 5.
        FitCase{
            "EvenTheKeptNameIsCutWhenNothingElseIsLeft", "%s", {Kept("/aaaa/RESULT.BAK")}, 10, ".../R...K"},
        FitCase{"ANullTextIsEmpty", "[%s][%s]", {Name(nullptr), Text(nullptr)}, 16, "[][]"}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Whatever the room: nothing is written past it; the whole message once it
// fits; and the kept name whole as soon as the words, the kept name and the
// least of the others fit (20 + 20 + 5 + 5 bytes).
TEST(MessageText, TheKeptNameIsWholeWheneverTheOthersCanGiveEnough) {
  const char format[] = "Save '%s': %sKept in '%s'.";
  const std::vector<Part> parts = {Name("/aaaaaaaaaa/x"), Text(kDenied), Kept("/lab/comp/RESULT.BAK")};
  const std::string whole = "Save '/aaaaaaaaaa/x': Access is denied.\r\nKept in '/lab/comp/RESULT.BAK'.";
  ASSERT_EQ(whole.size(), 72u);
  for (size_t size = 1; size <= 80; ++size) {
    const std::string text = Format(size, format, parts);
    if (size > whole.size()) {
      EXPECT_EQ(text, whole) << size;
    }
    if (size > 50) {
      EXPECT_NE(text.find("'/lab/comp/RESULT.BAK'."), std::string::npos) << size << ": " << text;
    }
  }
}

struct FitTextCase {
  const char* name;
  const char* text;
  size_t size;
  const char* expected;
};

void PrintTo(const FitTextCase& c, std::ostream* out) { *out << c.name; }

class FittingAText : public ::testing::TestWithParam<FitTextCase> {};

TEST_P(FittingAText, KeepsWhatFitsUpToAWholeWord) {
  const FitTextCase& c = GetParam();
  std::vector<char> field(c.size + 8, '#');
  FitText(field.data(), c.size, c.text);
  EXPECT_STREQ(field.data(), c.expected);
  EXPECT_EQ(std::string(field.data() + c.size, 8), "########") << "written past the field";
}

INSTANTIATE_TEST_SUITE_P(
    MessageText, FittingAText,
    ::testing::Values(FitTextCase{"AsLongAsTheFieldIsWhole", kDenied, 20, kDenied},
                      // 14 bytes: 9 of words, "..." and the line end.
                      FitTextCase{"OneByteShortIsCutAfterAWord", kDenied, 19, "Access is...\r\n"},
                      // 46 bytes would reach into "because": the cut comes
                      // after "file", without its comma.
                      FitTextCase{"NoMarkBeforeTheEllipsis",
                                  "The process cannot access the file, because it is in use.\r\n", 47,
                                  "The process cannot access the file...\r\n"},
                      FitTextCase{"NoWholeWordFits", "Unbelievable\r\n", 10, "...\r\n"},
                      FitTextCase{"WithoutALineEnd", "one two three", 10, "one..."},
                      FitTextCase{"AFieldTooSmallForTheLineEndKeepsWhatFits", "word word\r\n", 4, "..."},
                      FitTextCase{"AFieldOfOneByteHoldsTheNul", kDenied, 1, ""},
                      FitTextCase{"NullIsEmpty", nullptr, 8, ""}),
    [](const ::testing::TestParamInfo<FitTextCase>& info) { return std::string(info.param.name); });

}  // namespace
