#pragma once

#include <string>

namespace kestrune::test {

// Creates this process's private sandbox folder, points HOME, the XDG
// folders and the runtime folder into it, and keeps development-run copies
// of the flight log out of the source tree. Returns the sandbox path.
std::string enterSandbox();

// Removes the sandbox folder and everything in it.
void leaveSandbox(const std::string &root);

} // namespace kestrune::test
