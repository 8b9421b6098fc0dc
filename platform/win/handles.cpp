// Window handles. A handle is the address of its window's record. The records are carved, in
// increasing order, out of one stretch of address space reserved at the first window, so no address
// is handed out twice: a handle whose window is gone stays invalid for the rest of the run, whatever
// is created after it. Whether a handle is alive is one bit, found by the handle's place in the
// stretch. A gone record is destroyed once its widgets are, and the memory of a page of records is
// given back to the system when the last record on it is gone, so a long session's memory stays
// flat however many dialogs it opens.
#include <QApplication>
#include <QObject>
#include <QTimer>

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <new>
#include <unordered_set>

#include "platform/win/internal.h"

namespace {

// A record's slot: a power of two, so that no slot straddles a page.
constexpr size_t SLOT_SIZE = std::bit_ceil(sizeof(Window));
constexpr size_t RESERVED_BYTES = size_t{16} << 30;   // address space only, committed page by page
constexpr size_t SLOT_COUNT = RESERVED_BYTES / SLOT_SIZE;

// The windows alive now, in no order.
std::unordered_set<Window*>& live_set() {
    static auto* windows = new std::unordered_set<Window*>;   // outlives every static, as the arena
    return *windows;
}

struct Arena {
    char* base = nullptr;          // the reserved stretch; null when it could not be reserved
    size_t page_size = 0;
    size_t next_slot = 0;          // the next slot to hand out
    uint8_t* alive_bits = nullptr; // one bit per slot: the window is alive
    uint8_t* built_bits = nullptr; // one bit per slot: the record is not destroyed yet
    uint16_t* page_records = nullptr;   // records not yet destroyed on each page
    size_t live = 0;               // windows alive now

    // A reservation the system commits only where it is touched (zero-filled).
    static void* reserve(size_t bytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }

    Arena() {
        page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        if (SLOT_SIZE > page_size) return;
        base = static_cast<char*>(reserve(RESERVED_BYTES));
        alive_bits = static_cast<uint8_t*>(reserve(SLOT_COUNT / 8));
        built_bits = static_cast<uint8_t*>(reserve(SLOT_COUNT / 8));
        page_records = static_cast<uint16_t*>(reserve(RESERVED_BYTES / page_size * sizeof(uint16_t)));
        if (!base || !alive_bits || !built_bits || !page_records) base = nullptr;
    }

    // The records still standing (alive, or gone with widgets never deleted), destroyed as a heap
    // of them would be at the end of the process. Their handles are dead from then on.
    void destroy_all() {
        if (!base) return;
        for (size_t slot = 0; slot < next_slot; ++slot) {
            put(alive_bits, slot, false);
            if (!get(built_bits, slot)) continue;
            put(built_bits, slot, false);
            window_at(slot)->~Window();
        }
        live = 0;
        live_set().clear();
    }

    bool holds(const Window* w) const {
        const auto p = reinterpret_cast<uintptr_t>(w);
        const auto b = reinterpret_cast<uintptr_t>(base);
        return base && p >= b && p < b + next_slot * SLOT_SIZE && (p - b) % SLOT_SIZE == 0;
    }
    size_t slot_of(const Window* w) const {
        return (reinterpret_cast<uintptr_t>(w) - reinterpret_cast<uintptr_t>(base)) / SLOT_SIZE;
    }
    Window* window_at(size_t slot) const { return reinterpret_cast<Window*>(base + slot * SLOT_SIZE); }
    size_t page_of(size_t slot) const { return slot * SLOT_SIZE / page_size; }
    static bool get(const uint8_t* bits, size_t slot) { return bits[slot / 8] & (1u << (slot % 8)); }
    static void put(uint8_t* bits, size_t slot, bool on) {
        if (on) bits[slot / 8] |= static_cast<uint8_t>(1u << (slot % 8));
        else bits[slot / 8] &= static_cast<uint8_t>(~(1u << (slot % 8)));
    }
};

// The arena itself outlives every static (widgets deleted at the very end still find it); the
// records in it are destroyed with the statics made before the first window.
struct ArenaAtExit {
    Arena* arena = new Arena;
    ~ArenaAtExit() { arena->destroy_all(); }
};
Arena& arena() {
    static ArenaAtExit a;
    return *a.arena;
}

// Records made when the stretch could not be reserved, or was used up: kept for the whole run.
std::unordered_set<const Window*>& heap_records() {
    static auto* records = new std::unordered_set<const Window*>;   // outlives every static, as the arena
    return *records;
}

void destroy_record(Window* w) {
    Arena& a = arena();
    if (!a.holds(w)) return;   // a heap record stays, dead, as a handle must not be reused
    const size_t slot = a.slot_of(w);
    if (!Arena::get(a.built_bits, slot)) return;
    w->~Window();
    Arena::put(a.built_bits, slot, false);
    const size_t page = a.page_of(slot);
    // A page is given back once every slot on it has been handed out and destroyed.
    if (--a.page_records[page] == 0 && a.page_of(a.next_slot) > page) {
        madvise(a.base + page * a.page_size, a.page_size, MADV_DONTNEED);
    }
}

}  // namespace

Window* new_window(WindowKind kind) {
    Arena& a = arena();
    Window* w = nullptr;
    if (a.base && a.next_slot < SLOT_COUNT) {
        const size_t slot = a.next_slot++;
        w = new (a.window_at(slot)) Window();
        Arena::put(a.alive_bits, slot, true);
        Arena::put(a.built_bits, slot, true);
        ++a.page_records[a.page_of(slot)];
    } else {
        w = new Window();
        heap_records().insert(w);
    }
    w->kind = kind;
    ++a.live;
    live_set().insert(w);
    return w;
}

bool alive(const Window* window) {
    if (!window) return false;
    const Arena& a = arena();
    if (a.holds(window)) return Arena::get(a.alive_bits, a.slot_of(window));
    return heap_records().count(window) != 0 && window->alive;
}

bool is_window(const Window* window) { return alive(window); }

void window_gone(Window* w) {
    Arena& a = arena();
    w->alive = false;
    --a.live;
    live_set().erase(w);
    if (a.holds(w)) Arena::put(a.alive_bits, a.slot_of(w), false);
    // The record is destroyed with its widgets, which go at the next turn of the event loop and may
    // see events until then; without widgets, at that turn.
    if (w->widget) {
        QObject::connect(w->widget.data(), &QObject::destroyed, [w] { destroy_record(w); });
    } else if (qApp) {
        QTimer::singleShot(0, qApp, [w] { destroy_record(w); });
    }
}

size_t live_window_count() { return arena().live; }

const std::unordered_set<Window*>& live_windows() { return live_set(); }

size_t window_record_pages() {
    const Arena& a = arena();
    if (!a.base) return 0;
    size_t pages = 0;
    for (size_t page = 0; page <= a.page_of(a.next_slot); ++page) {
        if (a.page_records[page] != 0) ++pages;
    }
    return pages;
}
