#pragma once

#include <sqlite3.h>

#include <atomic>
#include <memory>

namespace ado::sqlite {

// The engine's connection handle shared by a session and the rowsets it
// handed out; closing the session makes the rowsets fail cleanly.
struct Database {
    sqlite3 *db = nullptr;
    int busyTimeout = 0; // milliseconds a statement waits for a locked file
    // Set while a cancellable call runs: once true, a wait for a locked file
    // ends at once (the statement fails as the cancel it was).
    const std::atomic<bool> *stopWaiting = nullptr;
    bool open() const { return db != nullptr; }
    // Waits up to the given time whenever another connection holds the
    // file locked, telling the lock-wait observer (lockwait.h) meanwhile.
    void setBusyTimeout(int milliseconds);
    void close();
    ~Database() { close(); }
};
using DatabasePtr = std::shared_ptr<Database>;

// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt *statement) : m_statement(statement) {}
    Statement(Statement &&other) noexcept : m_statement(other.m_statement) {
        other.m_statement = nullptr;
    }
    Statement &operator=(Statement &&other) noexcept {
        std::swap(m_statement, other.m_statement);
        return *this;
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }

    sqlite3_stmt *get() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }
    void reset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace ado::sqlite
