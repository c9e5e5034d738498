#include "cache.h"

#include "fatal.h"
#include "install_paths.h"

#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <error.h>
#include <libgen.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t PATH_CHARS = 4096;  // what readlink may fill, and the buffer's usual size

char* base;                 // executable's directory and "/", once found
char* result;               // shared result buffer
std::size_t result_size;    // bytes allocated for it

bool holds_game_data(const std::string& folder) {
    struct stat st;
    return stat((folder + "/data").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The canonical folder of the game's files followed by "/", or null: the
// executable's own folder; on the desktop, when that has no data folder (an
// installed game), the installed data folder instead.
char* find_base() {
    char link[PATH_CHARS + 1];
    const ssize_t n = readlink("/proc/self/exe", link, PATH_CHARS);
    const char* dir = ".";
    if (n > 0) {
        link[n] = '\0';
        dir = dirname(link);
    }
    char* canonical = realpath(dir, nullptr);
    if (!canonical) return nullptr;
    if (GYROTUBE_INSTALLED_DATA && !holds_game_data(canonical)) {
        char* installed = realpath((std::string(canonical) + "/" + GYROTUBE_INSTALLED_DATA).c_str(), nullptr);
        if (installed && holds_game_data(installed)) {
            std::free(canonical);
            canonical = installed;
        } else {
            std::free(installed);
        }
    }
    const std::size_t len = std::strlen(canonical);
    char* found = static_cast<char*>(std::malloc(len + 2));
    if (found) {
        std::memcpy(found, canonical, len);
        found[len] = '/';
        found[len + 1] = '\0';
    }
    std::free(canonical);
    return found;
}

}  // namespace

Cache* cache_create() {
    Cache* cache = static_cast<Cache*>(std::calloc(1, sizeof(Cache)));
    if (!cache) fatal_out_of_memory(FATAL_CACHE_TABLE);
    return cache;
}

unsigned cache_bucket(const char* name) {
    std::uint32_t h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        h = *c + (h << 6) + (h << 16) - h;
    }
    return h % CACHE_BUCKETS;
}

void* cache_lookup(const Cache* cache, const char* name) {
    for (const CacheEntry* e = cache->buckets[cache_bucket(name)]; e; e = e->next) {
        if (std::strcmp(e->name, name) == 0) return e->value;
    }
    return nullptr;
}

void cache_insert(Cache* cache, const char* name, void* value) {
    CacheEntry* entry = static_cast<CacheEntry*>(std::malloc(sizeof(CacheEntry)));
    if (!entry) fatal_out_of_memory(FATAL_CACHE_ENTRY);
    const std::size_t size = std::strlen(name) + 1;
    entry->name = static_cast<char*>(std::malloc(size));
    if (!entry->name) fatal_out_of_memory(FATAL_CACHE_NAME);
    std::memcpy(entry->name, name, size);
    entry->value = value;
    CacheEntry*& head = cache->buckets[cache_bucket(name)];
    entry->next = head;
    head = entry;
}

void cache_destroy(Cache* cache, CacheFreeFunc fn) {
    for (CacheEntry* head : cache->buckets) {
        for (CacheEntry* e = head; e;) {
            CacheEntry* next = e->next;
            if (fn) fn(e->name, e->value);
            std::free(e->name);
            std::free(e);
            e = next;
        }
    }
    std::free(cache);
}

char* cache_strdup(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

const char* data_path(const char* name) {
    if (name[0] == '/') return name;
    if (!base) base = find_base();
    // The buffer grows to fit a long name instead of overrunning: the open
    // that follows then fails with the system's own error for it.
    const std::size_t needed = (base ? std::strlen(base) : 0) + std::strlen(name) + 1;
    const std::size_t wanted = needed > PATH_CHARS + 1 ? needed : PATH_CHARS + 1;
    if (!result || result_size < wanted) {
        char* grown = static_cast<char*>(std::realloc(result, wanted));
        if (grown) {
            result = grown;
            result_size = wanted;
        }
    }
    if (!base || !result || result_size < needed) return name;
    std::strcpy(result, base);
    std::strcat(result, name);
    return result;
}
