/*
 * Maps ADO column types to run-time variant types, searches a recordset in a chosen direction and
 * tells whether a connection holds errors. FindRecord notes the pending error and the bookmark,
 * picks a starting point, searches, and then either stays on the match or returns to the bookmark.
 * Its internal failures do not reach the caller's pending error; a failed search is reported
 * through refused.
 */
#include "rok2/foundation/basadosupport.h"

#include "platform/ado/error.h"
#include "platform/ado/recordset.h"
#include "platform/vb/err.h"

namespace basAdoSupport {

std::int32_t AdoTypeToVarType(std::int32_t type) {
    using namespace ado;
    switch (type) {
    case adSmallInt:
    case adTinyInt:
        return vb::vbInteger;
    case adInteger:
    // An unsigned 16-bit value reaches 65535, beyond the signed 16-bit Integer, so it needs a
    // Long.
    case adUnsignedSmallInt:
        return vb::vbLong;
    case adSingle:
        return vb::vbSingle;
    case adDouble:
        return vb::vbDouble;
    case adCurrency:
        return vb::vbCurrency;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
    case adFileTime:
    case 137: // the file-time type of database providers
        return vb::vbDate;
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
        return vb::vbString;
    case adBoolean:
        return vb::vbBoolean;
    case adDecimal:
    // Unsigned 32-bit and 64-bit integers can exceed a Long, so they go to Decimal along with the
    // exact numerics.
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
    case adNumeric:
    case adVarNumeric:
        return vb::vbDecimal;
    case adUnsignedTinyInt:
        return vb::vbByte;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return vb::vbArray | vb::vbByte;
    default:
        return vb::vbVariant;
    }
}

bool FindRecord(const std::shared_ptr<ado::Recordset> &rs, const QString &criteria, int direction,
                vb::ErrInfo *refused) {
    using namespace ado;
    // No list to search (a lookup whose recordset is closed): nothing found.
    if (!rs)
        return false;
    const vb::ErrInfo before = vb::Err().info();
    auto finish = [&](bool result) {
        vb::Err().set(before);
        return result;
    };
    vb::Variant saved;
    // Without a bookmark there is no position to step from or return to; the choice of start below
    // depends on this flag.
    bool haveBookmark = vb::resumeNext([&] { saved = rs->Bookmark(); });
    vb::Err().Clear();
    // Whatever ends the search without a match puts the record back.
    auto notFound = [&] {
        if (haveBookmark) {
            const vb::ErrInfo pending = vb::Err().info();
            vb::resumeNext([&] { rs->setBookmark(saved); });
            vb::Err().set(pending);
        }
        return finish(false);
    };

    // Direction 3 searches backward from the last record, 2 forward from the next and 1 backward
    // from the previous; other values search forward from the first. Without a bookmark, 2 acts
    // like a search from the first record and 1 like one from the last.
    int start = adBookmarkFirst;
    int searchDirection = adSearchForward;
    if (direction == 3 || (direction == 1 && !haveBookmark)) {
        start = adBookmarkLast;
        searchDirection = adSearchBackward;
    } else if (direction == 2 && haveBookmark) {
        // Steps off the current record first, as the search would otherwise match it again.
        vb::resumeNext([&] { rs->MoveNext(); });
        // Preset to true so that a failed EOF read ends the search.
        bool atEnd = true;
        vb::resumeNext([&] { atEnd = rs->EOF_(); });
        if (atEnd)
            return notFound();
        start = adBookmarkCurrent;
    } else if (direction == 1 && haveBookmark) {
        vb::resumeNext([&] { rs->MovePrevious(); });
        bool atStart = true;
        vb::resumeNext([&] { atStart = rs->BOF(); });
        if (atStart)
            return notFound();
        start = adBookmarkCurrent;
        searchDirection = adSearchBackward;
    }
    // Drops errors left by the steps above, so that the test after Find does not mistake them for
    // a refused search.
    vb::Err().Clear();
    vb::resumeNext([&] { rs->Move(0, vb::Variant(std::int32_t(start))); });
    vb::resumeNext(
        [&] { rs->Find(criteria, 0, searchDirection, vb::Variant(std::int32_t(start))); });
    if (vb::Err().Number() != 0) {
        // Copied out before notFound(), which puts the caller's earlier error back over this one.
        // A search that merely finds nothing leaves refused unchanged.
        if (refused)
            *refused = vb::Err().info();
        return notFound();
    }
    bool found = false;
    // An ADO Find without a match leaves the recordset at EOF or BOF, so being on a record means
    // success.
    vb::resumeNext([&] { found = !rs->BOF() && !rs->EOF_(); });
    if (found)
        return finish(true);
    return notFound();
}

bool HasErrors(const ado::ConnectionPtr &conn) {
    return conn && conn->Errors()->Count() > 0;
}

} // namespace basAdoSupport
