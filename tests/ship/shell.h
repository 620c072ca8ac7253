// Shell commands for the ship checks, which drive the same tools a user or a
// packager would: groff, man, cmake, cpack, dpkg-deb, git.
#pragma once

#include <string>

#include "tests/support/run_program.h"

// `text` in single quotes, safe as one word of a shell command.
std::string shellQuote(const std::string& text);

// Runs `script` with /bin/sh (or `shell`); standard input is empty.
ProgramRun runShell(const std::string& script, const std::string& shell = "/bin/sh");

// Empty when `tool` is on PATH, else a message naming the install-deps group
// that brings it, for a failure that says how to mend it.
std::string missingTool(const std::string& tool, const std::string& group);

// A fresh directory below the test binary's scratch directory.
std::string freshDir(const std::string& name);
