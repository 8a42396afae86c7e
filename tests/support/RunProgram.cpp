/*
 * Offers two ways to run the procedure. RunProgram spawns a child with its output sent to files in
 * a temporary folder, waits for it and reads them back; RunInProcess calls RunProcedure directly.
 * PrintedBox builds the text to compare with the output.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <stdexcept>

#include "platform/unix/Internal.h"
#include "procedure/Procedure.h"
#include "support/TempDir.h"

extern char** environ;

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TempDir dir;
  std::string errPath = dir / "stderr", outPath = dir / "stdout";
  // The pointers borrow from program and args, which outlive the spawn; the list must end with a
  // null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files rather than pipes let the child write any amount without blocking on a reader.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number, and after a failure pid holds no child to wait for.
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after waitpid, when the child has finished writing, and before dir removes the
  // files.
  result.output = ReadWholeFile(errPath);
  result.printed = ReadWholeFile(outPath);
  return result;
}

int RunInProcess(const std::vector<std::string>& args) {
  // No allocation of its own: a fault armed for the N-th allocation lands
  // in the procedure. The procedure only reads its arguments.
  static char name[] = "fonsub";
  constexpr size_t kMostArguments = 15;
  if (args.size() > kMostArguments) throw std::invalid_argument("too many arguments for RunInProcess");
  // Room for the name, 15 arguments and the closing null; slots left unfilled are null already.
  char* argv[kMostArguments + 2] = {name};
  for (size_t i = 0; i < args.size(); ++i) argv[i + 1] = const_cast<char*>(args[i].c_str());
  return RunProcedure(static_cast<int>(args.size() + 1), argv);
}

std::string PrintedBox(const std::string& caption, const std::string& text) {
  return platform_unix::TerminalText(caption.c_str()) + "\n" + platform_unix::TerminalText(text.c_str()) +
         "\n";
}
