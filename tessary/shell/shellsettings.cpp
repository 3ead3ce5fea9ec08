/*
 * Reads and writes settings through the platform layer, with one process-wide list of pending
 * values in front of it while a Batch is open. write appends to that list, read searches it before
 * the store, and the end of the outermost Batch or a remove hands it over in one call. Errors from
 * the store are passed over, and the caller's vb::Err state is put back afterwards.
 */
#include "tessary/shell/shellsettings.h"

#include "platform/sys/settings.h"
#include "platform/vb/err.h"

#include <cmath>
#include <utility>

namespace tessary::ShellSettings {

namespace {

struct Pending {
    int depth = 0;
    QList<QPair<QString, QString>> values;
};

Pending &pending() {
    static Pending p;
    return p;
}

void storePending() {
    // Empties the list before the store is called, so values that fail to store are dropped, not
    // tried again later.
    const QList<QPair<QString, QString>> values = std::exchange(pending().values, {});
    if (values.isEmpty())
        return;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { sys::SaveSettings(AppName, Section, values); });
    vb::Err().set(before);
}

} // namespace

Batch::Batch() {
    ++pending().depth;
}

Batch::~Batch() {
    if (--pending().depth == 0)
        storePending();
}

QString read(const QString &key, const QString &fallback) {
    const QList<QPair<QString, QString>> &kept = pending().values;
    // Searches from the newest back, because a key written twice in a batch is in the list twice.
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0)
            return it->second;
    QString value = fallback;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { value = sys::GetSetting(AppName, Section, key, fallback); });
    vb::Err().set(before);
    return value;
}

double readNumber(const QString &key, double fallback) {
    bool ok = false;
    const double value = read(key).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

void write(const QString &key, const QString &value) {
    if (pending().depth > 0) {
        if (!key.isEmpty())
            pending().values.append({key, value});
        return;
    }
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { sys::SaveSetting(AppName, Section, key, value); });
    vb::Err().set(before);
}

void remove(const QString &key) {
    // A kept write of the same key, stored after the removal, would bring the key back.
    storePending();
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { sys::DeleteSetting(AppName, Section, key); });
    vb::Err().set(before);
}

void writeNumber(const QString &key, double value) {
    write(key, QString::number(std::lround(value)));
}

} // namespace tessary::ShellSettings
