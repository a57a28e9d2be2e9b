#pragma once

namespace testing {
class TestEventListener;
}

namespace kestrune::test {

// Puts the process-wide state of the core and platform layers back to how
// a fresh process finds it: every native interface answers through its
// default implementation again, the platform classes forget their caches,
// the flight log follows the current home. A whole test program runs in one
// process, so a stand-in or a cached answer one case leaves behind must not
// reach the next case.
void resetProcessState();

// A listener for the shared test mains: a fresh home and resetProcessState()
// before every test case, resetProcessState() again after it. The caller
// hands it to gtest's listener list, which owns it.
testing::TestEventListener *newIsolationListener();

} // namespace kestrune::test
