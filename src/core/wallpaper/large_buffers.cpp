/*
 * Tunes glibc's allocator so that freed memory goes back to the system sooner; with other C
 * libraries the functions do nothing.
 */
#include "core/wallpaper/large_buffers.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <cstring>

namespace kestrune::core {

void return_large_buffers_to_the_system()
{
#if defined(__GLIBC__)
    constexpr int LARGE_BUFFER_BYTES = 256 * 1024;
    // Blocks from this size up are normally mapped separately and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, LARGE_BUFFER_BYTES);
#endif
}

void share_few_allocator_arenas()
{
#if defined(__GLIBC__)
    constexpr int SHARED_ARENAS = 2;
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    // A limit set through the environment takes precedence.
    if (std::getenv("MALLOC_ARENA_MAX") || (tunables && std::strstr(tunables, "arena_max")))
        return;
    mallopt(M_ARENA_MAX, SHARED_ARENAS);
#endif
}

void return_freed_memory_to_the_system()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kestrune::core
