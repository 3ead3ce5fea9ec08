#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

namespace ado {

// A connection string: "key=value" pairs separated by ";". Values may be
// enclosed in double or single quotes (a doubled quote stands for itself),
// or in braces as ODBC writes them ("{a;b}}c}" is the value "a;b}c"): a
// braced value is kept with its braces, as the driver is to get it, and
// written back as it came. Keys are compared without regard to case, and the
// order is kept. A key given without "=" has an empty value and is written
// back without one.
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
    // ("Password", "PWD", "Jet OLEDB:Database Password", a driver's
    // "SSLPASSWORD"), or a secret, a token or a credential of a driver.
    static bool isSecretKey(const QString &key);
    // The text as it came, or, when it holds secrets at any depth (in a
    // quoted or braced value that is itself a connection string, such as
    // Extended Properties), written again without them; for everything that
    // is stored, logged or shown.
    static QString withoutSecrets(const QString &text);
    // The same with each secret's value replaced by `mask` instead, so that
    // a reader sees that there is one.
    static QString withSecretsMasked(const QString &text, const QString &mask);

    // A value in ODBC's braces, and its text again: "{a}}b}" is "a}b". A
    // value that is no whole braced one comes back as it is.
    static bool isBraced(const QString &value);
    static QString unbraced(const QString &value);

private:
    static QString scrubbed(const QString &text, const std::optional<QString> &mask, int depth);

    QList<QPair<QString, QString>> m_pairs;
    QSet<QString> m_bareKeys; // lower case
};

} // namespace ado
