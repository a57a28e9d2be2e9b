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

// Lets the threads share two allocator arenas. glibc gives each thread
// that allocates while another holds an arena one of its own, up to eight
// per core, and an arena keeps the pages of what was freed in it: the
// start's short-lived workers (the warm-ups, the thread pools' threads, the
// decoders) left some 1.3 MB resident in a dozen arenas for the life of the
// process. The program's threads allocate little at a time, so two arenas
// serve them without waiting. A limit the environment sets
// (MALLOC_ARENA_MAX, or arena_max in GLIBC_TUNABLES) is kept. Called once,
// first thing in the process, before any thread starts; elsewhere than on
// glibc it does nothing.
void share_few_allocator_arenas();

// Hands back to the system the pages of freed memory the allocator still
// holds, in every thread's arena: glibc keeps them otherwise, resident, for
// the life of the process. For a worker that has just let go of a large
// load (the rows and texts of 100 000 items), or once a burst of work over
// many items (a start, a switch to a large workspace) is over. Costs a
// walk over the heap: never on the GUI thread.
void return_freed_memory_to_the_system();

} // namespace kestrune::core
