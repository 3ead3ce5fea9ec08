#include "platform/ado/textreader.h"

#include "platform/ado/textfile.h"

#include <algorithm>

namespace ado::text {

TextReader::TextReader(const QString &path, const QString &characterSet, bool latin1,
                       std::int64_t pieceBytes)
    : m_file(path), m_characterSet(characterSet), m_latin1(latin1),
      m_pieceBytes(std::max<std::int64_t>(pieceBytes, 1)) {}

bool TextReader::open(std::int64_t from) {
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    if (from > 0) {
        if (!m_file.seek(from))
            return false;
        m_read = from;
        m_first = false;
    }
    if (from == 0 && codecOfCharacterSet(m_characterSet).isEmpty()) {
        // Files of two or four bytes a character say so by their mark;
        // read as UTF-8 they would be one line of broken characters.
        const QByteArray start = m_file.peek(4);
        const auto marked = [&](const char *mark, qsizetype size) {
            return start.startsWith(QByteArrayView(mark, size));
        };
        if (marked("\xFF\xFE\x00\x00", 4))
            m_characterSetFound = QStringLiteral("UTF-32LE");
        else if (marked("\x00\x00\xFE\xFF", 4))
            m_characterSetFound = QStringLiteral("UTF-32BE");
        else if (marked("\xFF\xFE", 2))
            m_characterSetFound = QStringLiteral("Unicode");
        else if (marked("\xFE\xFF", 2))
            m_characterSetFound = QStringLiteral("UTF-16BE");
        if (!m_characterSetFound.isEmpty())
            m_characterSet = m_characterSetFound;
    }
    const QString codec = codecOfCharacterSet(m_characterSet);
    if (codec.isEmpty()) {
        if (!m_latin1)
            m_decoder.emplace(QStringDecoder::Utf8);
    } else {
        m_decoder.emplace(codec.toLatin1().constData());
        // A character set the system does not know reads as Latin-1.
        if (!m_decoder->isValid())
            m_decoder.reset();
    }
    m_lf = m_decoder && !codec.isEmpty() ? encodeText(QStringLiteral("\n"), m_characterSet)
                                         : QByteArray("\n");
    if (m_lf.isEmpty())
        m_lf = "\n";
    return true;
}

QByteArray TextReader::readBytes() {
    if (!m_stopAtSize)
        return m_file.read(m_pieceBytes);
    if (m_read < m_size)
        return m_file.read(std::min(m_pieceBytes, m_size - m_read));
    if (m_atLineEnd)
        return {};
    // Past the size: on to the first line end (of whole characters, so
    // counted from the start of the file), and no further.
    QByteArray bytes = m_file.read(4096);
    const qsizetype unit = m_lf.size();
    for (qsizetype i = 0; i + unit <= bytes.size(); ++i) {
        if ((m_read + i) % unit != 0 || QByteArrayView(bytes).sliced(i, unit) != m_lf)
            continue;
        bytes.truncate(i + unit);
        m_file.seek(m_read + bytes.size());
        break;
    }
    return bytes;
}

bool TextReader::next(QString &piece) {
    piece.clear();
    const QByteArray bytes = readBytes();
    if (bytes.isEmpty()) {
        m_failed = m_file.error() != QFileDevice::NoError;
        if (m_decoder && !m_failed) {
            // What the decoder still holds of an unfinished character.
            piece = m_decoder->decode(QByteArrayView());
            if (m_decoder->hasError() && codecOfCharacterSet(m_characterSet).isEmpty())
                m_notUtf8 = true;
            return !piece.isEmpty();
        }
        return false;
    }
    m_read += bytes.size();
    m_atLineEnd = bytes.endsWith(m_lf) && (m_read - m_lf.size()) % m_lf.size() == 0;
    piece = m_decoder ? QString(m_decoder->decode(bytes)) : QString::fromLatin1(bytes);
    if (!m_lineEndKnown) {
        // Found in the text, whatever bytes its characters take.
        const qsizetype lf = piece.indexOf(u'\n');
        if (lf >= 0) {
            m_lineEndKnown = true;
            const bool cr = lf > 0 ? piece.at(lf - 1) == u'\r' : m_lastWasCr;
            m_lineEnd = cr ? QStringLiteral("\r\n") : QStringLiteral("\n");
        }
        m_lastWasCr = piece.endsWith(u'\r');
    }
    if (m_decoder && m_decoder->hasError() && codecOfCharacterSet(m_characterSet).isEmpty())
        m_notUtf8 = true;
    if (m_first) {
        m_first = false;
        if (piece.startsWith(QChar(0xFEFF)))
            piece.remove(0, 1);
    }
    return true;
}

} // namespace ado::text
