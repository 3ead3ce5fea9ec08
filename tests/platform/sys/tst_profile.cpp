/*
 * Checks reading and editing of ini-style files down to their bytes. Reading goes through a
 * ProfileFile loaded from a path or through GetPrivateProfileString, which answers with a default
 * for what is absent; writing names the path on each call. The rules tested are that names match
 * without regard to case, that the first match wins, that an edit leaves the other lines alone,
 * and that a refused write leaves the file as it was.
 */
#include "platform/sys/profile.h"
#include "platform/vb/err.h"
#include "tests/support/filebytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sys::ProfileFile;

namespace {

using testsupport::fileBytes;

// Replaces the whole content, which matters where a path is used again: the last test writes
// shorter texts over longer ones in same.ini. The file is closed on return, so it can be read at
// once.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(Profile, ReadingFindsSectionsAndKeysAsTheRunTimeDid) {
    // The section and its Provider key occur twice in different spellings so that the first match
    // can be told from later ones. The lone byte FC makes the file invalid as UTF-8, which forces
    // the Latin-1 reading.
    const QByteArray file = "; connection file\r\n"
                            "[Connection]\r\n"
                            "  Provider =  SQLite  \r\n"
                            "Title=\"  Sales  \"\r\n"
                            "Quote='it''s'\r\n"
                            "Single=\"\r\n"
                            "Empty=\r\n"
                            "provider=second\r\n"
                            "no equals sign here\r\n"
                            "[ connection ]\r\n"
                            "Provider=other section\r\n"
                            "[Umlaut]\r\n"
                            "Name=M\xfcller\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.conn"));
    writeAll(path, file);
    struct Case {
        const char *section;
        const char *key;
        const char *expected; // nullptr: absent
    };
    const Case cases[] = {
        {"Connection", "Provider", "SQLite"}, // blanks trimmed
        {"CONNECTION", "PROVIDER", "SQLite"}, // without regard to case, first match wins
        {"Connection", "Title", "  Sales  "}, // enclosing quotes stripped, blanks inside kept
        {"Connection", "Quote", "it''s"},     // single quotes too
        {"Connection", "Single", "\""},       // a lone quote stays
        {"Connection", "Empty", ""},          {"Connection", "no equals sign here", nullptr},
        {"Connection", "Missing", nullptr},   {"Missing", "Provider", nullptr},
        {"Umlaut", "Name", "M\u00fcller"}, // not UTF-8: read as Latin-1
    };
    const ProfileFile profile(path);
    for (const Case &c : cases) {
        // The result is optional so that "Empty=", a key with an empty value, differs from a line
        // without "=", which is no key at all.
        const auto value = profile.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
        if (c.expected)
            EXPECT_EQ(value, std::optional<QString>(QString::fromUtf8(c.expected)))
                << c.section << "/" << c.key;
        else
            EXPECT_FALSE(value) << c.section << "/" << c.key;
    }
    // The repeated header is listed on its own, trimmed but in its own spelling. The keys come
    // from the first matching section alone and include the repeated provider; the second
    // section's Provider is not merged in.
    EXPECT_EQ(profile.sections(), QStringList({"Connection", "connection", "Umlaut"}));
    EXPECT_EQ(profile.keys(QStringLiteral("connection")),
              QStringList({"Provider", "Title", "Quote", "Single", "Empty", "provider"}));
    EXPECT_EQ(sys::GetPrivateProfileString(QStringLiteral("x"), QStringLiteral("y"),
                                           QStringLiteral("dflt"), path),
              QStringLiteral("dflt"));
    // The size counts the terminating null, so 6 leaves room for 5 characters: two blanks and
    // "Sal" out of "  Sales  ".
    EXPECT_EQ(sys::GetPrivateProfileString(QStringLiteral("connection"), QStringLiteral("title"),
                                           QString(), path, 6),
              QStringLiteral("  Sal"))
        << "a buffer of 6 holds 5 characters";
    // A file that does not exist is no error; the default comes back.
    EXPECT_EQ(sys::GetPrivateProfileString(QStringLiteral("a"), QStringLiteral("b"),
                                           QStringLiteral("none"),
                                           dir.filePath(QStringLiteral("missing.ini"))),
              QStringLiteral("none"));
}

TEST(Profile, WritingChangesOnlyItsLineAndKeepsTheFilesLineEnds) {
    struct Case {
        const char *what;
        QByteArray before;
        const char *section;
        const char *key;   // nullptr deletes the section
        const char *value; // nullptr deletes the key
        QByteArray after;
    };
    // A replaced line keeps the file's spelling of the key but loses the blanks around "=": "Name
    // = old" becomes "Name=new". New lines follow the file's line ends, with LF for a new file. A
    // new key goes right after the last key, so "; about b" stays next to [b], while deleting a
    // section takes its comment lines along.
    const Case cases[] = {
        {"replace, CR LF kept, key spelling kept", "; top\r\n[Sec]\r\nName = old\r\nOther=1\r\n",
         "SEC", "name", "new", "; top\r\n[Sec]\r\nName=new\r\nOther=1\r\n"},
        {"first match replaced only", "[a]\nk=1\nK=2\n", "A", "k", "3", "[a]\nk=3\nK=2\n"},
        {"new key after the section's last key, before the blank line",
         "[a]\nx=1\n\n; about b\n[b]\ny=2\n", "a", "z", "9",
         "[a]\nx=1\nz=9\n\n; about b\n[b]\ny=2\n"},
        {"new key in an empty section", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n"},
        {"new section at the end", "[a]\nk=v\n", "New", "key", "value",
         "[a]\nk=v\n[New]\nkey=value\n"},
        {"new section in a CR LF file", "[a]\r\nk=v\r\n", "b", "c", "d",
         "[a]\r\nk=v\r\n[b]\r\nc=d\r\n"},
        {"no final line end stays so", "[a]\nk=v", "a", "k", "w", "[a]\nk=w"},
        {"new file gets LF", "", "s", "k", "v", "[s]\nk=v\n"},
        {"delete a key", "[a]\r\nk=1\r\nj=2\r\n", "a", "K", nullptr, "[a]\r\nj=2\r\n"},
        {"delete a section with its lines", "[a]\nk=1\n; c\n[b]\nj=2\n", "A", nullptr, nullptr,
         "[b]\nj=2\n"},
        {"deleting what is absent changes nothing", "[a]\nk=1\n", "z", "k", nullptr, "[a]\nk=1\n"},
        {"byte-order mark kept, Latin-1 written as UTF-8", "\xEF\xBB\xBF[a]\nk=1\n", "a", "n",
         "\u00e9", "\xEF\xBB\xBF[a]\nk=1\nn=\xC3\xA9\n"},
        {"a stray CR stays where it was", "[a]\nk=1\r\nj=2\n", "a", "j", "3", "[a]\nk=1\r\nj=3\n"},
        {"a bare LF in a CR LF file stays", "[a]\r\nk=1\nj=2\r\n", "a", "j", "3",
         "[a]\r\nk=1\nj=3\r\n"},
        {"a changed line keeps its own CR", "[a]\nk=1\r\n", "a", "k", "2", "[a]\nk=2\r\n"},
        {"Latin-1 stays Latin-1", "[a]\nName=M\xFCller\n", "a", "x", "1",
         "[a]\nName=M\xFCller\nx=1\n"},
        {"comments and odd lines keep their place", ";c1\n[a]\n  odd line\nk=1\n;c2\n", "a", "k",
         "2", ";c1\n[a]\n  odd line\nk=2\n;c2\n"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("case%1.ini").arg(++n));
        // With an empty text no file is created, so that the write itself has to make it.
        if (!c.before.isEmpty())
            writeAll(path, c.before);
        // A missing key or value is passed as nullopt, not as an empty string: nullopt asks for a
        // deletion, while an empty key is refused, as the next test shows.
        const std::optional<QString> key =
            c.key ? std::optional(QString::fromUtf8(c.key)) : std::nullopt;
        const std::optional<QString> value =
            c.value ? std::optional(QString::fromUtf8(c.value)) : std::nullopt;
        sys::WritePrivateProfileString(QString::fromUtf8(c.section), key, value, path);
        EXPECT_EQ(fileBytes(path), c.after) << c.what;
    }
}

TEST(Profile, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeAll(path, "[a]\nk=1\n");
    struct Case {
        const char *section;
        const char *key;
        const char *value;
    };
    // Each row would make the file read back differently. The first value would add a line that is
    // a header of its own, "a]" would end its header early, "k=x" would blur where the key ends,
    // and ";k" would turn the entry into a comment.
    const Case cases[] = {
        {"a", "k", "one\r\n[evil]"},
        {"a\n[b", "k", "v"},
        {"a]", "k", "v"},
        {"a", "k=x", "v"},
        {"a", "[k", "v"},
        {"a", ";k", "v"},
        {"a", "", "v"},
        {"", "k", "v"},
    };
    for (const Case &c : cases) {
        try {
            sys::WritePrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                           QString::fromUtf8(c.value), path);
            ADD_FAILURE() << c.section << "/" << c.key << ": no error";
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
    // Compared once after all the rows, since none of them may have changed a byte.
    EXPECT_EQ(fileBytes(path), QByteArray("[a]\nk=1\n"));
}

TEST(Profile, AnUnchangedFileIsWrittenBackByteForByte) {
    // Mixed line ends, a lone CR, a Latin-1 byte, a byte-order mark, a missing final line end and
    // blank lines are what a rewrite by lines could silently normalise.
    const QByteArray files[] = {
        "[a]\nk=1\r\nj=2\n",     "[a]\r\nk=1\nj=2\r\n",    "[a]\rk=1\n",
        "[a]\nName=M\xFCller\n", "\xEF\xBB\xBF[a]\r\nk=1", "\n\n[a]\r\n\r\n",
    };
    QTemporaryDir dir;
    for (const QByteArray &bytes : files) {
        // All the texts share one path, so the trace is what tells a failing one from the others.
        SCOPED_TRACE(bytes.toStdString());
        const QString path = dir.filePath(QStringLiteral("same.ini"));
        writeAll(path, bytes);
        sys::ProfileFile profile(path);
        profile.save();
        EXPECT_EQ(fileBytes(path), bytes);
    }
}
