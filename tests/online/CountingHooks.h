#pragma once

#include <cstddef>
#include <cstdint>

// The test binary's own allocation hooks of the client library: they run over
// malloc, count the live blocks, and can be told to fail. After every test the
// count must be back where it started (a listener checks it).
namespace OnlineTest {

// Blocks handed out and not yet returned.
int64_t LiveBlocks();
// Every allocation after `count` more succeed answers null, until reset.
void FailAllocationsAfter(int64_t count);
void StopFailingAllocations();

}  // namespace OnlineTest
