// A table's keys past a damaged page: the scan of the table's keys stops
// where the engine meets a page it cannot read, but the keys after it can
// still be reached by key. The way past is found by asking for the first key
// from a key on: the engine goes down the table's tree to the page a key
// would stand on, which fails while that page is the damaged one and gives
// the next page's first key once the key asked for lies past it. The keys
// in between are those the damaged page held: they are given as the keys of
// records that cannot be read (each shows as such), and once every key is
// given the reading says how many there were.
#include "platform/ado/sqliterowset.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/ado/sqlitesession.h"

#include <QStringList>

#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace ado::sqlite {

namespace {

// At most this many keys of one damaged stretch are given one by one: a
// page holds fewer records, and a stretch wider than that is told as a
// range of keys.
constexpr std::int64_t MaxMarkedKeys = 4096;

} // namespace

bool SqliteRowset::reachable(std::int64_t from, std::optional<std::int64_t> &found) {
    sqlite3_stmt *s = m_keyProbe.get();
    sqlite3_reset(s);
    sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":keys_from"), from);
    const int rc = sqlite3_step(s);
    found.reset();
    if (rc == SQLITE_ROW)
        found = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool SqliteRowset::skipDamage(const KeyBatch &keys) {
    if (m_keyKind != KeyKind::Integer || m_keysFromText.isEmpty())
        return false;
    if (m_damage.isEmpty())
        m_damage = QString::fromUtf8(sqlite3_errmsg(db()));
    if (!m_keyProbe) {
        m_keyProbe = prepareKeys(m_keysFromText + QStringLiteral(" LIMIT 1"), m_keysFromParameters);
        if (!m_keyProbe)
            return false;
    }
    // Every key up to `done` is given already (or known lost).
    std::optional<std::int64_t> done;
    if (m_anyKeyGiven)
        done = m_lastKey;
    if (!keys.ids.empty() && (!done || keys.ids.back() > *done))
        done = keys.ids.back();
    constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t Highest = std::numeric_limits<std::int64_t>::max();
    if (done && *done == Highest)
        return false;
    // A key the engine reaches past the damage: steps that double, from the
    // key after the last one given.
    const std::int64_t start = done ? *done + 1 : Lowest;
    std::optional<std::int64_t> found;
    std::int64_t failed = start; // reaching this key failed
    std::int64_t reached = start;
    if (reachable(start, found)) {
        // Reached at once: the damage lies on no page of keys that reading
        // by key steps over.
        return false;
    }
    {
        std::int64_t step = 1;
        for (;;) {
            const std::int64_t next = step > Highest - start ? Highest : start + step;
            if (reachable(next, found)) {
                reached = next;
                break;
            }
            failed = next;
            if (next == Highest)
                return false; // nothing past the damage can be reached
            step = step > Highest / 2 ? Highest : step * 2;
        }
        // The first key that is reached: between the last that failed and
        // the one that was.
        while (reached - failed > 1) {
            const std::int64_t middle = failed + (reached - failed) / 2;
            std::optional<std::int64_t> there;
            if (reachable(middle, there)) {
                reached = middle;
                found = there;
            } else {
                failed = middle;
            }
        }
    }
    LostRange range;
    if (done)
        range.first = start;
    range.last = reached - 1;
    range.marked = done && range.last - start < MaxMarkedKeys;
    if (range.marked)
        for (std::int64_t k = start; k <= range.last; ++k)
            m_lostKeys.push_back(k);
    m_lostRanges.push_back(range);
    m_lastKey = reached - 1;
    m_anyKeyGiven = reached > Lowest;
    // The rest of the keys, from there on.
    Statement from = prepareKeys(m_keysFromText, m_keysFromParameters);
    if (!from)
        return false;
    sqlite3_bind_int64(from.get(), sqlite3_bind_parameter_index(from.get(), ":keys_from"), reached);
    m_keys = std::move(from);
    m_keysStarted = true;
    return true;
}

std::size_t SqliteRowset::giveLostKeys(std::size_t max, KeyBatch &keys) {
    std::size_t n = 0;
    while (n < max && !m_lostKeys.empty()) {
        keys.ids.push_back(m_lostKeys.front());
        m_lostKeys.pop_front();
        ++n;
    }
    return n;
}

void SqliteRowset::finishKeys() {
    m_done = true;
    std::int64_t marked = 0;
    QStringList ranges;
    for (const LostRange &r : m_lostRanges) {
        if (r.marked)
            marked += r.last - *r.first + 1;
        ranges << (r.first
                       ? (*r.first == r.last ? QString::number(r.last)
                                             : QStringLiteral("%1 to %2").arg(*r.first).arg(r.last))
                       : QStringLiteral("up to %1").arg(r.last));
    }
    const bool allMarked = std::all_of(m_lostRanges.begin(), m_lostRanges.end(),
                                       [](const LostRange &r) { return r.marked; });
    const QString what =
        allMarked ? (marked == 1 ? QStringLiteral("1 record could not be read")
                                 : QStringLiteral("%1 records could not be read").arg(marked))
                  : QStringLiteral("Records could not be read");
    // Every key is given: the reading ends as one that had errors on its
    // way (DB_E_ERRORSOCCURRED), not as one that stopped where it failed.
    raiseProviderError(hr::DB_E_ERRORSOCCURRED,
                       QStringLiteral("%1: %2 (keys %3); %4 shown as #Error. The records after "
                                      "them were read by key.")
                           .arg(m_damage, what, ranges.join(QStringLiteral(", ")),
                                allMarked ? QStringLiteral("they are")
                                          : QStringLiteral("those that stood on a page are")),
                       QStringLiteral("SQLite"), SQLITE_CORRUPT, QStringLiteral("HY000"));
}

} // namespace ado::sqlite
