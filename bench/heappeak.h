// SPDX-License-Identifier: MIT
#pragma once
// The heap's high-water mark, counted by the benchmark itself: with glibc
// (and no sanitizer, which has an allocator of its own) malloc, free,
// realloc, calloc and the aligned allocations are replaced by wrappers that
// keep the sum of the sizes of all live blocks (usable size and glibc's
// size word). Qt's containers and
// operator new allocate through them, so every byte of the program's heap
// is seen. A realloc that moves its block counts the old and the new block
// at once, as they both exist for the copy. Elsewhere nothing is counted and
// heappeak::counting() is false.
// Include in one source file of a benchmark program only: it defines malloc.
//
// Besides, on Linux, the resident set's high-water mark (VmHWM), which the
// kernel resets on request: the pages the process touched, a second method
// that misses memory reused from earlier frees.

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAPPEAK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HEAPPEAK_SANITIZED 1
#endif

#if defined(__GLIBC__) && !defined(HEAPPEAK_SANITIZED)
#define HEAPPEAK_COUNTS 1
#include <cerrno>
#include <malloc.h>
#include <unistd.h>
#endif

namespace heappeak {

inline std::atomic<long long> liveBytes{0};
inline std::atomic<long long> peakBytes{0};

inline void raise(long long n) {
    const long long now = liveBytes.fetch_add(n, std::memory_order_relaxed) + n;
    long long peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
inline void lower(long long n) {
    liveBytes.fetch_sub(n, std::memory_order_relaxed);
}

inline bool counting() {
#ifdef HEAPPEAK_COUNTS
    return true;
#else
    return false;
#endif
}

// Bytes in live heap blocks now.
inline long long live() {
    return liveBytes.load();
}
// Starts a new high-water mark at what is live now.
inline void resetPeak() {
    peakBytes.store(liveBytes.load());
}
// The highest live() since resetPeak().
inline long long peak() {
    return peakBytes.load();
}

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 where there is none.
inline long long statusBytes(const char* field) {
#ifdef Q_OS_LINUX
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::atoll(line + n + 1);
            break;
        }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
#else
    Q_UNUSED(field);
    return -1;
#endif
}
// Resets VmHWM to the present resident set; false where the kernel cannot.
inline bool resetResidentPeak() {
#ifdef Q_OS_LINUX
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
#else
    return false;
#endif
}

} // namespace heappeak

#ifdef HEAPPEAK_COUNTS
// glibc's own allocator under its second name.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_realloc(void*, size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace heappeak {
// What a block takes: its usable size and glibc's size word before it.
inline long long footprint(void* p) {
    return (long long)(malloc_usable_size(p) + sizeof(size_t));
}
inline void* counted(void* p) {
    if (p) raise(footprint(p));
    return p;
}
} // namespace heappeak

extern "C" {

void* malloc(size_t n) __THROW {
    return heappeak::counted(__libc_malloc(n));
}
void free(void* p) __THROW {
    if (p) heappeak::lower(heappeak::footprint(p));
    __libc_free(p);
}
void* calloc(size_t count, size_t n) __THROW {
    return heappeak::counted(__libc_calloc(count, n));
}
void* realloc(void* p, size_t n) __THROW {
    if (!p) return malloc(n);
    const long long old = heappeak::footprint(p);
    void* q = __libc_realloc(p, n);
    if (!q) {
        if (n == 0) heappeak::lower(old); // freed
        return q;                         // else p is untouched
    }
    const long long now = heappeak::footprint(q);
    if (q == p) {
        if (now > old)
            heappeak::raise(now - old);
        else
            heappeak::lower(old - now);
    } else {
        heappeak::raise(now); // both blocks exist while the bytes are copied
        heappeak::lower(old);
    }
    return q;
}
void* memalign(size_t alignment, size_t n) __THROW {
    return heappeak::counted(__libc_memalign(alignment, n));
}
void* aligned_alloc(size_t alignment, size_t n) __THROW {
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) __THROW {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, n);
    if (!p && n != 0) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) __THROW {
    return memalign(size_t(sysconf(_SC_PAGESIZE)), n);
}
void* pvalloc(size_t n) __THROW {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return memalign(page, (n + page - 1) / page * page);
}
} // extern "C"
#endif
