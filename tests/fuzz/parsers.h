#pragma once

// One input to each parser of outside text, as the fuzz targets and the
// regression cases feed it. A parser may refuse the input with a run-time
// error; it must not crash, hang or break its own round trip (which aborts).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fuzz {

using Parser = void (*)(const QByteArray &input);

void format(const QByteArray &input);
void formattedInput(const QByteArray &input);
void dateText(const QByteArray &input);
void profileFile(const QByteArray &input);
void formPropertyFile(const QByteArray &input);
void connectionString(const QByteArray &input);
void criteria(const QByteArray &input);
void optionsList(const QByteArray &input);
void recordSource(const QByteArray &input);
void literal(const QByteArray &input);
void clipboardHtml(const QByteArray &input);
void clipboardRichText(const QByteArray &input);
void clipboardText(const QByteArray &input);
void scriptFile(const QByteArray &input);
void sqlParameters(const QByteArray &input);
void refusal(const QByteArray &input);
void textRecords(const QByteArray &input);

// The parser of a target by its name ("format", "criteria", ...), or null.
Parser parserNamed(const QString &name);
QStringList parserNames();

} // namespace fuzz
