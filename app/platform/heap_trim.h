#pragma once
// Hands the heap's free pages back to the system once the current event has been handled. A screen's load
// leaves its reply, the decoded JSON and the rows' first forms freed in the middle of the heap, where the C
// library keeps them resident; the screens ask for this when a load ends. Calls made before the hand-back runs
// share it. GUI thread only; nothing happens without an event loop or outside glibc.
namespace tavrin {

void handBackFreeHeapSoon();

}  // namespace tavrin
