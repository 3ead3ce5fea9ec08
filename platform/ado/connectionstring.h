#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace ado {

// A connection string: "key=value" pairs separated by ";". Values may be
// enclosed in double or single quotes (a doubled quote stands for itself),
// keys are compared without regard to case, and the order is kept. A key
// given without "=" has an empty value and is written back without one.
class ConnectionString {
public:
    ConnectionString() = default;
    explicit ConnectionString(const QString &text);

    QString value(const QString &key, const QString &fallback = {}) const;
    bool contains(const QString &key) const;
    void set(const QString &key, const QString &value);
    void remove(const QString &key);
    const QList<QPair<QString, QString>> &pairs() const { return m_pairs; }
    QString toString() const;

    // Whether a key holds a secret: a password under any of its spellings
    // ("Password", "PWD", "Jet OLEDB:Database Password").
    static bool isSecretKey(const QString &key);
    // The text as it came, or, when it holds secrets, written again without
    // them; for everything that is stored, logged or shown.
    static QString withoutSecrets(const QString &text);

private:
    QList<QPair<QString, QString>> m_pairs;
    QSet<QString> m_bareKeys; // lower case
};

} // namespace ado
