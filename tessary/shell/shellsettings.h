#pragma once

#include <QString>

// The program's per-user settings: every key lives under the application
// "Corvane" and the section "Corvane Tessary"; values are texts.
namespace tessary::ShellSettings {

inline const QString AppName = QStringLiteral("Corvane");
inline const QString Section = QStringLiteral("Corvane Tessary");

inline const QString MainWidth = QStringLiteral("MainWidth");
inline const QString MainHeight = QStringLiteral("MainHeight");
inline const QString MainMaximized = QStringLiteral("MainMaximized");
inline const QString MainLeft = QStringLiteral("MainLeft");
inline const QString MainTop = QStringLiteral("MainTop");
inline const QString TreeMode = QStringLiteral("TreeMode");
inline const QString TreeLeft = QStringLiteral("TreeLeft");
inline const QString TreeTop = QStringLiteral("TreeTop");
inline const QString TreeHeight = QStringLiteral("TreeHeight");
inline const QString TreeWidth = QStringLiteral("TreeWidth");
inline const QString Tips = QStringLiteral("Tips");
inline const QString TipHeight = QStringLiteral("TipHeight");
inline const QString NextTip = QStringLiteral("NextTip");

// The stored text of a key, or fallback when it is missing.
QString read(const QString &key, const QString &fallback = {});
// A stored number, or fallback when it is missing or no number.
double readNumber(const QString &key, double fallback);
// Stores a value; a value that cannot be written is skipped.
void write(const QString &key, const QString &value);
void writeNumber(const QString &key, double value);
// Removes a key; one that is missing or cannot be removed is skipped.
void remove(const QString &key);

// While a Batch lives, writes are kept (and read back) and stored together
// when the outermost one ends: a window's whole layout is one write of the
// settings file, not a synced write per key. A remove stores what is kept
// first.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;
};

} // namespace tessary::ShellSettings
