#pragma once

#include <string>

namespace kestrune::test {

// Creates this process's private sandbox folder, points HOME, the XDG
// folders and the runtime folder into it, and keeps development-run copies
// of the flight log out of the source tree. Returns the sandbox path.
std::string enterSandbox();

// Removes the sandbox folder and everything in it.
void leaveSandbox(const std::string &root);

// Points HOME, the XDG folders and the runtime folder at fresh, empty
// folders below the sandbox. Every test case starts in its own, so a file
// one case leaves in the data folder cannot decide the next case's result
// when a whole test program runs in one process.
void enterFreshHome();

} // namespace kestrune::test
