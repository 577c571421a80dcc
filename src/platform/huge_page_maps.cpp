#include "platform/huge_page_maps.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Read inside mmap, which any library may call at any time, the dynamic
// loader's own thread set-up included: initial-exec storage is read without
// a call and without allocating.
thread_local bool t_hugePages __attribute__((tls_model("initial-exec"))) = false;

constexpr std::size_t kLargeMap = std::size_t(32) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kSmallPage = 4096;
// Threads beside the caller that write the area's first bytes.
constexpr int kTouchThreads = 3;

struct Touch
{
    volatile char *area;
    std::size_t length;
    std::atomic<std::size_t> next{0};
};

// Writes every page of the huge-page-sized pieces that it takes in turn: the
// piece's first write brings the huge page (or, without one, the first small
// page), the others the rest of the small ones.
void touch_pieces(Touch &t)
{
    for (std::size_t piece; (piece = t.next.fetch_add(1)) * kHugePage < t.length;) {
        const std::size_t end = std::min(t.length, (piece + 1) * kHugePage);
        for (std::size_t at = piece * kHugePage; at < end; at += kSmallPage)
            t.area[at] = 0;
    }
}

void *touch_thread(void *t)
{
    touch_pieces(*static_cast<Touch *>(t));
    return nullptr;
}

// The population the caller asked for, made by several threads at once: on a
// virtual machine the first writing of memory the host has taken back costs
// more than the zeroing, and it goes as fast on four processors as on one.
// A thread that can't be started leaves its share to the others.
void populate(void *area, std::size_t length)
{
    Touch t{static_cast<volatile char *>(area), length};
    pthread_t helpers[kTouchThreads];
    int started = 0;
    for (int i = 0; i < kTouchThreads; ++i)
        if (pthread_create(&helpers[started], nullptr, touch_thread, &t) == 0)
            ++started;
    touch_pieces(t);
    for (int i = 0; i < started; ++i)
        pthread_join(helpers[i], nullptr);
}

} // namespace

namespace quorvic {

LargeMapsOnHugePages::LargeMapsOnHugePages()
    : m_previous(t_hugePages)
{
    t_hugePages = true;
}

LargeMapsOnHugePages::~LargeMapsOnHugePages()
{
    t_hugePages = m_previous;
}

} // namespace quorvic

#if defined(__linux__) && defined(SYS_mmap) && __SIZEOF_POINTER__ == 8

// The C library's mmap, taken over for the whole process: the hashing
// library maps its work area itself, with no allocator of ours to hand it.
// Every other call goes to the kernel unchanged, as the C library's own
// wrapper would send it (on 64-bit Linux the wrapper adds nothing but the
// system call). The C library's internal calls (malloc, thread stacks, the
// dynamic loader) never come here.
extern "C" void *mmap(void *addr, std::size_t length, int prot, int flags, int fd, off_t offset)
{
    const bool huge = t_hugePages && fd == -1 && (flags & MAP_ANONYMOUS) && !(flags & MAP_FIXED)
        && (prot & PROT_WRITE) && length >= kLargeMap;
    if (!huge)
        return reinterpret_cast<void *>(::syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
    // Populated at once, the area would be made of small pages: the advice
    // comes between the mapping and its population. Written rather than
    // populated by the kernel, it also leaves the process's other threads
    // free to map and unmap meanwhile.
    void *area = reinterpret_cast<void *>(::syscall(SYS_mmap, addr, length, prot, flags & ~MAP_POPULATE, fd, offset));
    if (area != MAP_FAILED) {
        ::madvise(area, length, MADV_HUGEPAGE);
        if (flags & MAP_POPULATE)
            populate(area, length);
    }
    return area;
}

#endif
