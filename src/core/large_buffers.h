#pragma once

namespace kestrune::core {

// Pictures (screen-sized wallpapers, decoded files, their scaled copies)
// and the item lists of a large workspace are large buffers that come and
// go. glibc raises its mapping threshold after the first such buffer is
// freed and then serves the next ones from the heap, where a freed buffer
// stays resident and, once small allocations settle in its place, the next
// one of the same size grows the heap again. A fixed threshold keeps each
// large buffer in a mapping of its own, handed back to the system when it
// goes. Called once, first thing in the process; elsewhere than on glibc
// it does nothing.
void return_large_buffers_to_the_system();

// Gives back to the system the pages of freed memory the allocator still
// holds, in every thread's arena. A burst of work over many items (a
// start, a switch to a large workspace) frees most of what it allocated,
// but freed pages between live ones stay resident until trimmed. Takes a
// millisecond or so; elsewhere than on glibc it does nothing.
void return_freed_memory_to_the_system();

} // namespace kestrune::core
