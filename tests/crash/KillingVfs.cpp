/*
 * Puts a layer between SQLite and its default file system that kills the process at a chosen write
 * or sync. install registers the layer as the new default, shimOpen marks the files that count,
 * and shimWrite and shimSync wrap the real call in before and after, which number the operations
 * and raise the signal. The other calls are handed straight to the real layer. All of this shares
 * the one static shim, whose count runs on over all marked files together.
 */
#include "KillingVfs.h"

#include <sqlite3.h>

#include <csignal>
#include <cstring>

namespace pacelink::crash {

namespace {

// SQLite keeps a pointer to vfs once it is registered, so this must live as long as the process
// uses SQLite; the static instance below does.
struct Shim {
    sqlite3_vfs vfs;
    sqlite3_vfs* real = nullptr;
    std::uint64_t killAt = 0;
    KillWhen when = KillWhen::Before;
    std::uint64_t count = 0;
};

Shim shim;

// A file of the shim: SQLite's own file follows it in the same allocation.
struct ShimFile {
    // Must stay the first member: SQLite hands back a pointer to it, which the shim casts to the
    // whole ShimFile.
    sqlite3_file base;
    sqlite3_file* real;
    bool counted;
};

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

// Counts one write or sync of a store file, dying first when it is the chosen one.
void before(sqlite3_file* file) {
    if (!reinterpret_cast<ShimFile*>(file)->counted) return;
    ++shim.count;
    // SIGKILL cannot be caught, so no destructor or SQLite cleanup runs. What earlier writes gave
    // the system survives, since its cache outlives the process: this plays a killed process, not
    // a power cut.
    if (shim.count == shim.killAt && shim.when == KillWhen::Before) std::raise(SIGKILL);
}

// Compares the count that before has just raised, so the two must enclose the same operation. The
// real call's result is not looked at; a failed write kills as well.
void after(sqlite3_file* file) {
    if (!reinterpret_cast<ShimFile*>(file)->counted) return;
    if (shim.count == shim.killAt && shim.when == KillWhen::After) std::raise(SIGKILL);
}

// Closes the real file alone; the memory of both belongs to SQLite.
int shimClose(sqlite3_file* f) {
    return realOf(f)->pMethods->xClose(realOf(f));
}
int shimRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), data, amount, offset);
}
// With killAt 3 the third write or sync is the last one: Before dies with its data unwritten,
// After once the real call has returned but before SQLite learns the result.
int shimWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    before(f);
    const int result = realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
    after(f);
    return result;
}
// Truncations change the file but are not counted; the numbers cover writes and syncs alone.
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int shimSync(sqlite3_file* f, int flags) {
    before(f);
    const int result = realOf(f)->pMethods->xSync(realOf(f), flags);
    after(f);
    return result;
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int shimLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int shimUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int shimCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int shimDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int shimShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// Files whose own methods lack the shared-memory or fetch calls get a table without them.
const sqlite3_io_methods kMethods[] = {
    {1, shimClose, shimRead, shimWrite, shimTruncate, shimSync, shimFileSize, shimLock, shimUnlock,
     shimCheckReservedLock, shimFileControl, shimSectorSize, shimDeviceCharacteristics, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
    {2, shimClose, shimRead, shimWrite, shimTruncate, shimSync, shimFileSize, shimLock, shimUnlock,
     shimCheckReservedLock, shimFileControl, shimSectorSize, shimDeviceCharacteristics, shimShmMap, shimShmLock,
     shimShmBarrier, shimShmUnmap, nullptr, nullptr},
    {3, shimClose, shimRead, shimWrite, shimTruncate, shimSync, shimFileSize, shimLock, shimUnlock,
     shimCheckReservedLock, shimFileControl, shimSectorSize, shimDeviceCharacteristics, shimShmMap, shimShmLock,
     shimShmBarrier, shimShmUnmap, shimFetch, shimUnfetch},
};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* own = reinterpret_cast<ShimFile*>(file);
    // The room behind ShimFile exists because install adds the real layer's szOsFile to the size
    // it reports.
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    // The match is on part of the path, so data.db-wal and data.db-journal count along with
    // data.db. SQLite passes no name for some temporary files; those stay uncounted.
    own->counted = name != nullptr && std::strstr(name, "data.db") != nullptr;
    const int result = shim.real->xOpen(shim.real, name, own->real, flags, outFlags);
    if (result != SQLITE_OK || own->real->pMethods == nullptr) {
        // Without a method table SQLite will not call shimClose for this file.
        own->base.pMethods = nullptr;
        return result;
    }
    const int version = own->real->pMethods->iVersion;
    // Versions 1 to 3 pick entries 0 to 2, and a later version is treated as 3. Offering more than
    // the real file has would make the shim call through missing pointers.
    own->base.pMethods = &kMethods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
    return result;
}

// As in the calls below, the real layer gets its own pointer and not the shim's, since it may keep
// data of its own there.
int shimDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return shim.real->xDelete(shim.real, name, syncDir);
}
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return shim.real->xAccess(shim.real, name, flags, out);
}
int shimFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return shim.real->xFullPathname(shim.real, name, size, out);
}
void* shimDlOpen(sqlite3_vfs*, const char* name) {
    return shim.real->xDlOpen(shim.real, name);
}
void shimDlError(sqlite3_vfs*, int size, char* out) {
    shim.real->xDlError(shim.real, size, out);
}
// A function that returns a pointer to a function, which is the type SQLite declares for xDlSym.
void (*shimDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return shim.real->xDlSym(shim.real, handle, symbol);
}
void shimDlClose(sqlite3_vfs*, void* handle) {
    shim.real->xDlClose(shim.real, handle);
}
int shimRandomness(sqlite3_vfs*, int size, char* out) {
    return shim.real->xRandomness(shim.real, size, out);
}
int shimSleep(sqlite3_vfs*, int micros) {
    return shim.real->xSleep(shim.real, micros);
}
int shimCurrentTime(sqlite3_vfs*, double* out) {
    return shim.real->xCurrentTime(shim.real, out);
}
int shimGetLastError(sqlite3_vfs*, int size, char* out) {
    return shim.real->xGetLastError(shim.real, size, out);
}
int shimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return shim.real->xCurrentTimeInt64(shim.real, out);
}

}  // namespace

// Call it once, before opening the databases to be counted: a second call would find the shim as
// default and make it forward to itself. A killAt of 0 matches no operation, as before raises the
// count to at least 1 first, so such a run only counts.
void install(std::uint64_t killAt, KillWhen when) {
    shim.real = sqlite3_vfs_find(nullptr);
    shim.killAt = killAt;
    shim.when = when;
    // Version 2 covers the calls up to xCurrentTimeInt64, which is forwarded unchecked, so the
    // real layer must have it too. The three closing nulls belong to version 3.
    shim.vfs = sqlite3_vfs{2,
                           static_cast<int>(sizeof(ShimFile)) + shim.real->szOsFile,
                           shim.real->mxPathname,
                           nullptr,
                           "pacelink-killing",
                           nullptr,
                           shimOpen,
                           shimDelete,
                           shimAccess,
                           shimFullPathname,
                           shimDlOpen,
                           shimDlError,
                           shimDlSym,
                           shimDlClose,
                           shimRandomness,
                           shimSleep,
                           shimCurrentTime,
                           shimGetLastError,
                           shimCurrentTimeInt64,
                           nullptr,
                           nullptr,
                           nullptr};
    // The 1 makes it the default, so connections that name no layer go through it.
    sqlite3_vfs_register(&shim.vfs, 1);
}

// After a run that was not killed this is the number of possible kill points: with a result of 40,
// killAt 1 to 40 each hit an operation if the run repeats exactly.
std::uint64_t operations() {
    return shim.count;
}

}  // namespace pacelink::crash
