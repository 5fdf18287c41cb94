// The table of temporary names: see temporary_files.hpp. A slot goes free ->
// filling -> live -> free; the handler reads live slots only, and a name is
// never rewritten while live. A slot filled while a handler looks is the
// business of the count of files being made.
#include "temporary_files.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

namespace kolvanelz_cli {

namespace {

enum SlotState : int { slot_free = 0, slot_filling = 1, slot_live = 2 };

struct Slot {
    std::atomic<int> state{slot_free};
    char name[4096];
};

// More than the files a run has open at once (one per thread); the buffers
// lie in zeroed memory that costs nothing until used.
std::array<Slot, 256> slots;

// Threads between begin_making_temporary() and end_making_temporary(), and
// whether a handler is ending the run. Each side writes its own then reads
// the other's (sequentially consistent): a maker that missed the end is
// waited for, a handler that missed the maker is seen by it.
std::atomic<int> making{0};
std::atomic<bool> ending{false};

}  // namespace

std::string temporary_letters() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random(
        std::random_device{}() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string text;
    for (int i = 0; i < temporary_random_letters; ++i) text += letters[random() % (sizeof letters - 1)];
    return text;
}

int remember_temporary(const std::string& name) {
    if (name.size() >= sizeof(Slot::name)) return -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        int expected = slot_free;
        if (!slots[i].state.compare_exchange_strong(expected, slot_filling)) continue;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(slot_live);
        return static_cast<int>(i);
    }
    return -1;
}

void forget_temporary(int slot) {
    if (slot >= 0) slots[static_cast<size_t>(slot)].state.store(slot_free);
}

void remove_remembered_temporaries(void (*remove)(const char* name)) {
    for (Slot& slot : slots) {
        if (slot.state.load() == slot_live) remove(slot.name);
    }
}

bool begin_making_temporary() {
    making.fetch_add(1);
    if (!ending.load()) return true;
    making.fetch_sub(1);
    return false;
}

void end_making_temporary() {
    making.fetch_sub(1);
}

void remove_temporaries_at_the_end(void (*remove)(const char* name)) {
    ending.store(true);
    while (making.load() != 0) {
        // A maker is inside an open(): its name is live once it returns.
    }
    remove_remembered_temporaries(remove);
}

bool run_is_ending() {
    return ending.load();
}

bool first_write_into(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    const std::lock_guard<std::mutex> lock(mutex);
    return seen.insert(folder).second;
}

}  // namespace kolvanelz_cli
