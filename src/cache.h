// Named-resource cache and data path resolution.
//
// Every loader of named resources (samples, sprite sheets, level maps,
// textures) keeps one Cache of its own, keyed by the file name exactly as the
// caller wrote it. Caches live until exit; nothing is removed on its own.
#pragma once

#include <cstdint>

constexpr int CACHE_BUCKETS = 16;  // fixed, never resized

struct CacheEntry {
    char* name;        // the entry's own heap copy of the key
    void* value;       // the resource; never looked into, never owned
    CacheEntry* next;  // next entry of the same bucket, or null
};

struct Cache {
    CacheEntry* buckets[CACHE_BUCKETS];  // chain heads, newest entry first
};

// Release routine for one entry, handed to cache_destroy: frees the value.
using CacheFreeFunc = void (*)(const char* name, void* value);

// A new, empty cache. Never null: a failed allocation is fatal (src/cache 51).
Cache* cache_create();

// The value stored under name (newest of equal names), or null if none.
void* cache_lookup(const Cache* cache, const char* name);

// Stores value under a copy of name, in front of any equal name. Failed
// allocations are fatal (src/cache 78, 81). The caller keeps its name.
void cache_insert(Cache* cache, const char* name, void* value);

// Frees entries bucket 0..15, each chain newest first, calling fn (if not
// null) for each before its name and entry are freed; then the table. The
// cache pointer is invalid afterwards.
void cache_destroy(Cache* cache, CacheFreeFunc fn);

// Bucket 0..15 of a name: the sdbm hash (h * 65599 + byte) modulo 16.
unsigned cache_bucket(const char* name);

// Heap copy of text (free with free()), or null when memory is short.
char* cache_strdup(const char* text);

// Resolves a relative file name against the game's folder, found once: the
// executable's directory, or on the desktop, when that holds no "data" folder,
// the installed data folder (GYROTUBE_INSTALLED_DATA, none on the handheld). An absolute name comes
// back as the same pointer. Otherwise the result is a shared buffer that the
// next call overwrites (use it at once, never free it); while the executable's
// directory cannot be found, name itself comes back.
const char* data_path(const char* name);
