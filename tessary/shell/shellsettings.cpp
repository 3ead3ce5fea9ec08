#include "tessary/shell/shellsettings.h"

#include "platform/sys/settings.h"
#include "platform/vb/err.h"

#include <cmath>

namespace tessary::ShellSettings {

QString read(const QString &key, const QString &fallback) {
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
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { sys::SaveSetting(AppName, Section, key, value); });
    vb::Err().set(before);
}

void remove(const QString &key) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { sys::DeleteSetting(AppName, Section, key); });
    vb::Err().set(before);
}

void writeNumber(const QString &key, double value) {
    write(key, QString::number(std::lround(value)));
}

} // namespace tessary::ShellSettings
