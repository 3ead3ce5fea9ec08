#pragma once

// A file-system shim of the SQLite engine for tests: while a FaultyVfs
// lives, every database the program opens goes through it (it is the
// engine's default), and once it is told to, its writes fail as a full disk
// or a failing disk makes them fail, after a number of bytes more. The
// files themselves are written by the system's own layer underneath, so
// that what reached them can be read back with the engine's own tools.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace testsupport {

class FaultyVfs {
public:
    FaultyVfs() {
        State &s = state();
        s.base = sqlite3_vfs_find(nullptr);
        heal();
        static sqlite3_vfs vfs;
        vfs = *s.base;
        vfs.zName = "corvane-faulty";
        vfs.szOsFile = int(sizeof(File)) + s.base->szOsFile;
        vfs.pNext = nullptr;
        vfs.xOpen = &FaultyVfs::open;
        sqlite3_vfs_register(&vfs, 1);
        m_vfs = &vfs;
    }
    ~FaultyVfs() {
        heal();
        sqlite3_vfs_register(state().base, 1);
        // Connections opened through the shim keep it: it stays registered,
        // no longer the default, and writes through again.
    }
    FaultyVfs(const FaultyVfs &) = delete;
    FaultyVfs &operator=(const FaultyVfs &) = delete;

    // From now on, the write that would take the bytes written past `bytes`
    // more fails with `code` (SQLITE_FULL, SQLITE_IOERR_WRITE), and so does
    // every write after it until heal.
    void failAfter(std::int64_t bytes, int code = SQLITE_FULL) {
        State &s = state();
        s.code = code;
        s.left = bytes;
        s.armed = true;
    }
    void heal() {
        State &s = state();
        s.armed = false;
        s.failed = 0;
        release();
    }
    // From now on, a write to a file whose name contains `name` stands
    // still until release (or heal): the work that makes it stays in the
    // middle of its writing for as long as the test needs.
    void holdWrites(const std::string &name) {
        State &s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.holdName = name;
        s.holding = true;
    }
    void release() {
        State &s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.holding = false;
        s.changed.notify_all();
    }
    // Waits (at most `limit`) until a write stands still; true when one does.
    bool waitUntilHeld(std::chrono::milliseconds limit = std::chrono::minutes(2)) {
        State &s = state();
        std::unique_lock<std::mutex> lock(s.mutex);
        return s.changed.wait_for(lock, limit, [&] { return s.held > 0; });
    }
    // The writes that failed since the last heal.
    int failures() const { return state().failed; }
    // The bytes written through the shim so far (all files).
    static std::int64_t written() { return state().written; }

private:
    struct State {
        sqlite3_vfs *base = nullptr;
        std::atomic<bool> armed{false};
        std::atomic<std::int64_t> left{0};
        std::atomic<std::int64_t> written{0};
        std::atomic<int> code{SQLITE_FULL};
        std::atomic<int> failed{0};
        std::mutex mutex;
        std::condition_variable changed;
        std::string holdName;
        bool holding = false;
        int held = 0; // writes standing still now
    };
    static State &state() {
        static State s;
        return s;
    }
    // The engine's file with the system's own after it, in one allocation.
    struct File {
        sqlite3_file file;
        sqlite3_file *real;
        const char *name; // valid until the file is closed
    };
    static void holdIfAsked(sqlite3_file *f) {
        const char *name = reinterpret_cast<File *>(f)->name;
        State &s = state();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.holding || !name || !std::strstr(name, s.holdName.c_str()))
            return;
        ++s.held;
        s.changed.notify_all();
        s.changed.wait(lock, [&] { return !s.holding; });
        --s.held;
    }
    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags) {
        auto *file = reinterpret_cast<File *>(f);
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        file->name = name;
        std::memset(file->real, 0, std::size_t(state().base->szOsFile));
        const int rc = state().base->xOpen(state().base, name, file->real, flags, outFlags);
        file->file.pMethods =
            rc == SQLITE_OK && file->real->pMethods ? methods(file->real) : nullptr;
        return rc;
    }
    static const sqlite3_io_methods *methods(sqlite3_file *realFile) {
        static const sqlite3_io_methods made = wrapping(*realFile->pMethods);
        return &made;
    }
    static sqlite3_io_methods wrapping(const sqlite3_io_methods &system) {
        sqlite3_io_methods m = system;
        {
            m.xClose = [](sqlite3_file *f) {
                sqlite3_file *r = real(f);
                const int rc = r->pMethods->xClose(r);
                f->pMethods = nullptr;
                return rc;
            };
            m.xRead = [](sqlite3_file *f, void *data, int amount, sqlite3_int64 offset) {
                return real(f)->pMethods->xRead(real(f), data, amount, offset);
            };
            m.xWrite = [](sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset) {
                holdIfAsked(f);
                State &s = state();
                if (s.armed && s.left.fetch_sub(amount) < amount) {
                    s.left = 0;
                    ++s.failed;
                    return s.code.load();
                }
                s.written += amount;
                return real(f)->pMethods->xWrite(real(f), data, amount, offset);
            };
            m.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
                return real(f)->pMethods->xTruncate(real(f), size);
            };
            m.xSync = [](sqlite3_file *f, int flags) {
                return real(f)->pMethods->xSync(real(f), flags);
            };
            m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
                return real(f)->pMethods->xFileSize(real(f), size);
            };
            m.xLock = [](sqlite3_file *f, int lock) {
                return real(f)->pMethods->xLock(real(f), lock);
            };
            m.xUnlock = [](sqlite3_file *f, int lock) {
                return real(f)->pMethods->xUnlock(real(f), lock);
            };
            m.xCheckReservedLock = [](sqlite3_file *f, int *out) {
                return real(f)->pMethods->xCheckReservedLock(real(f), out);
            };
            m.xFileControl = [](sqlite3_file *f, int op, void *arg) {
                return real(f)->pMethods->xFileControl(real(f), op, arg);
            };
            m.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file *f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            if (m.iVersion >= 2) {
                m.xShmMap = [](sqlite3_file *f, int page, int size, int extend,
                               void volatile **out) {
                    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
                };
                m.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
                    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
                };
                m.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
                m.xShmUnmap = [](sqlite3_file *f, int deleteFlag) {
                    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
                };
            }
            if (m.iVersion >= 3) {
                m.xFetch = [](sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
                    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
                };
                m.xUnfetch = [](sqlite3_file *f, sqlite3_int64 offset, void *page) {
                    return real(f)->pMethods->xUnfetch(real(f), offset, page);
                };
            }
        }
        return m;
    }

    sqlite3_vfs *m_vfs = nullptr;
};

} // namespace testsupport
