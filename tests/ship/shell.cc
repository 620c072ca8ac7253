/*
 * Runs shell scripts through runProgram; the tool check and the directory maker quote their
 * argument and judge by exit status alone.
 */
#include "tests/ship/shell.h"

#include <stdexcept>

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing escapes a quote inside single quotes, so close, add an escaped one and reopen: it's
    // becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

ProgramRun runShell(const std::string& script, const std::string& shell) {
  ProgramInput input;  // no pieces: standard input is a pipe that ends at once
  return runProgram({shell, "-c", script}, input);
}

std::string missingTool(const std::string& tool, const std::string& group) {
  if (runShell("command -v " + shellQuote(tool) + " >/dev/null").exitCode == 0) return "";
  return tool + " is not installed; `sh scripts/install-deps " + group + "` installs it";
}

std::string freshDir(const std::string& name) {
  const std::string dir = scratchDir() + "/" + name;
  // Deletes whatever an earlier call with the same name left there, so names in use at once must
  // differ.
  if (runShell("rm -rf " + shellQuote(dir) + " && mkdir -p " + shellQuote(dir)).exitCode != 0)
    throw std::runtime_error("could not make " + dir);
  return dir;
}
