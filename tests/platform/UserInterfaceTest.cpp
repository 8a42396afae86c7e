#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/unix/TestHooks.h"

namespace {

class UserInterface : public ::testing::Test {
 protected:
  void SetUp() override { platform_hooks::ResetHooks(); }
  void TearDown() override { platform_hooks::ResetHooks(); }
};

TEST_F(UserInterface, BoxIsWrittenToStandardErrorInUtf8AndAnswersItsDefault) {
  testing::internal::CaptureStderr();
  int ok = MessageBoxA(nullptr, "Процедура не выполнена.", "Ошибка вызова", MB_ICONERROR);
  // With no answer queued, a yes/no box answers IDNO, so an unattended run declines the question.
  int no = MessageBoxA(nullptr, "Удалить ?", "Удаление", MB_YESNO | MB_ICONQUESTION);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, IDOK);
  EXPECT_EQ(no, IDNO);
  // Spelled out as bytes, so the check does not depend on how the compiler encodes literals.
  EXPECT_EQ(
      printed,
      "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 \xD0\xB2\xD1\x8B\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\n"
      "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x86\xD0\xB5\xD0\xB4\xD1\x83\xD1\x80\xD0\xB0 \xD0\xBD\xD0\xB5 "
      "\xD0\xB2\xD1\x8B\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB0.\n"
      "\xD0\xA3\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\n"
      "\xD0\xA3\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C ?\n");
}

// The system's error texts end in CR LF, as on Windows; the terminal gets
// the line feed only.
TEST_F(UserInterface, SystemTextInABoxIsPrintedWithoutItsCarriageReturn) {
  testing::internal::CaptureStderr();
  MessageBoxA(nullptr, "Не могу открыть файл 'A.SPE'\n\n Ответ системы:\nОтказано в доступе.\r\n",
              "Файловая ошибка", MB_ICONWARNING);
  // Two line feeds end the output: one from the text's own CR LF, one that closes the box.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            u8"Файловая ошибка\nНе могу открыть файл 'A.SPE'\n\n Ответ системы:\nОтказано в доступе.\n\n");
}

TEST_F(UserInterface, RecordedBoxesKeepOwnerCaptionTextAndStyleAndTakeScriptedAnswers) {
  platform_hooks::RecordBoxes(true);
  // Only one answer is queued: the first box uses it up and the second falls back to IDOK.
  platform_hooks::QueueBoxAnswer(IDYES);
  HWND owner = reinterpret_cast<HWND>(0x1234);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(owner, "text", "caption", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "second", "c2", MB_ICONWARNING), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  auto boxes = platform_hooks::TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, "caption");
  EXPECT_EQ(boxes[0].text, "text");
  EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(boxes[1].style, static_cast<UINT>(MB_ICONWARNING));
  // Taking the boxes also empties the record.
  EXPECT_TRUE(platform_hooks::TakeBoxes().empty());
}

TEST_F(UserInterface, CursorIsTrackedSoThatATestCanSeeItSetBack) {
  HCURSOR arrow = platform_hooks::CurrentCursor();
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(wait, arrow);
  // SetCursor returns the cursor it replaces, which is what a caller needs to set it back.
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(platform_hooks::CurrentCursor(), wait);
  EXPECT_EQ(SetCursor(arrow), wait);
  EXPECT_EQ(platform_hooks::CurrentCursor(), arrow);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

}  // namespace
