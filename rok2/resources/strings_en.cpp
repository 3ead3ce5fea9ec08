// English (United States): the library's texts by number.

#include "rok2/resources/stringtable.h"

namespace rok2::resources {

namespace {
// Supplies the English wording of the library's captions and messages, filed under the same
// numbers as the German, Finnish and Italian tables. The pairs sit in a private array, and
// englishStrings hands them on together with the id of the language. Some texts are complete as
// they stand, while others hold markers that have to be replaced before the text is shown. Those
// markers are a contract with the code that fills them: each has to appear with the same spelling
// and meaning in the other languages, though a translation may move it within the sentence.
const StringEntry entries[] = {
    {2102, u"You may set the DataSource property to connect to a DataEnvironment."},
    {2103, u"You may set the DataMember property to select a member of the DataSource or you may "
           u"set the RecordSource or SqlFrom property to use the first connection of the "
           u"DataSource with your own command or table."},
    {2104, u"You may select the Properties pages to add columns to the dvw."},
    {2105, u"You may use the RokMaster Add-In to add controls onto the dvw."},
    {2106, u"Connected controls are marked"},
    {2107, u"Shows Record's Status, push to save"},
    {2201, u"Form view"},
    {2202, u"Grid view"},
    {2203, u""},
    {2204, u"New Record (Ctrl+[+])"},
    {2205, u"Delete Record (Ctrl+[-])"},
    {2206, u"Undo (Ctrl+Z)"},
    {2207, u""},
    {2208, u"Filter"},
    {2209, u"Find"},
    {2210, u"Refresh (F5)"},
    {2302, u"Cancel"},
    {2303, u"Close"},
    {2304, u"Abort"},
    {2305, u"Retry"},
    {2306, u"Ignore"},
    {2307, u"Help"},
    {2308, u"More"},
    {2309, u"Copy"},
    {2503, u"About "},
    {2601, u"Delete filter"},
    {2602, u"Delete order"},
    {2603, u"Delete find"},
    {2604, u"Find the first matching record"},
    {2605, u"Find the previous matching record"},
    {2606, u"Find the next matching record"},
    {2607, u"Find the last matching record"},
    {2701, u"Could not open the following source:"},
    {2702, u"No ActiveConnection for dvw"},
    {2703, u"Could not open the following source, because it doesn't support Bookmarks:"},
    {2704, u"Cannot Undo single field. Undo whole record?"},
    {2705, u"Field is not nullable"},
    {2706, u"Error opening DataSource"},
    {2707, u"No ActiveConnection for cbo"},
    {2708, u"Do you want to set the input back to \"[Val]\"?"},
    {2709, u"Illegal Input"},
    {2710, u"Leave LabelWidth unchanged (as shown)?"},
    {2711, u"Can't get object for form \"{0}\"."},
    {2712, u"The database is opened read-only: records cannot be changed."},
    {2713, u"System information is not available at the moment."},
    {2714, u"{0}: {1} is not a date."},
    {2715, u"{0}: {1} is not a number."},
    {2716, u"{0}: {1} is not a value this field takes."},
    {2717, u"{0}: {1} is outside the numbers this field holds, {2} to {3}."},
    {2718, u"{0}: the text is longer than the {1} characters the field takes."},
    {2719, u"The records of this table cannot be changed; new records can be added at its end."},
    {2720, u"Save record"},
    {2721, u"New record"},
    {2722, u"Delete record"},
    {2723, u"Refresh record"},
    {2724, u"Enter value"},
    {2725, u"Table {0}: {1} refers to a record of {2} that does not exist."},
    {2726, u"Table {0}: {1} refers to a record that does not exist."},
    {2727, u"Table {0}: a value refers to a record that does not exist."},
    {2728, u"Table {0}: the record is still referred to by records of {1}."},
    {2729, u"Table {0}: the record is still referred to by other records."},
    {2730, u"Table {0}: {1} needs a value."},
    {2731, u"Table {0}: a field that needs a value is empty."},
    {2732, u"Table {0}: another record already has this {1}."},
    {2733, u"Table {0}: another record already has this value."},
    {2734, u"Table {0}: the database is locked by another user or program; try again later."},
    {2735, u"Table {0} did not take the change: {1}"},
    {2736, u"{0}: {1} is not in the list."},
    {2737, u"Error"},
    {2738, u"Refresh"},
    {2739, u"Another user changed this record since it was read.\n\nYes: save your values over "
           u"theirs.\nNo: show the stored record; your changes are dropped.\nCancel: keep your "
           u"changes here for now."},
    {2740, u"Another user deleted this record since it was read. Your changes stay here until you "
           u"undo them."},
    {2741, u"The connection to the database server was lost; the record is not saved.\n\nYes: "
           u"connect again and save the record.\nNo: keep your changes here for now."},
    {2742, u"The database file %1 was moved or replaced since it was opened; the record is not "
           u"saved.\n\nYes: open the file that is there now and save the record in it.\nNo: keep "
           u"your changes here for now."},
    {2743, u"The connection to the database server was lost.\n\nYes: connect again and read the "
           u"records anew.\nNo: leave the window as it is."},
    {2744, u"The database file %1 was moved or replaced since it was opened: the window reads the "
           u"file as it was, and nothing can be saved to it.\n\nYes: open the file that is there "
           u"now and read its records.\nNo: leave the window as it is."},
    {2745, u"Read records"},
    {2746, u"The connection is busy with a statement that is still running. Try again once it has "
           u"ended, or stop it with Escape in its window."},
    {2747, u"Cancelled: the table shows its records as it did before."},
    {2748, u"Saving the record… Esc stops the wait and keeps your changes."},
    {2749, u"Deleting the record… Esc stops the wait and keeps the record."},
    {2750, u"The save was given up, but the server may have received it and may still carry it out "
           u"once it answers.\n\nYes: connect again; the record is read, and saved unless it holds "
           u"your changes already.\nNo: keep your changes here for now."},
    {2751,
     u"The save given up before did reach the server: the record is saved with your changes."},
    {2752, u"Connected again, but the record you edited is not among the records read now (another "
           u"user may have deleted it or changed its key). What you typed was not saved:\n\n%1"},
    {2753, u"Save the changes of the current record before the records are read again?"},
    {2756, u"Connecting again… Esc stops the wait."},
    {2757, u"Reading the records… Esc stops the wait."},
    {2790, u"The database file %1 was deleted since it was opened; the record is not saved. "
           u"Your changes stay here until you undo them."},
    {2791, u"The database file %1 was deleted since it was opened: the window shows the file "
           u"as it was read, and nothing can be saved to it."},
    {2792, u"The records shown here cannot be changed: the database cannot write them back (a "
           u"view, or a query without the key of a table)."},
};
} // namespace

// 0x0409 is the Windows language id of English (United States); another English, such as British
// with 0x0809, shares the low ten bits, 0x09, and differs in the bits above. The array is passed
// by name without a count, and no closing row marks its end. Its length is known from its type
// alone, so new rows need no number adjusted here, but replacing the array with a plain pointer
// would lose the length.
const StringTable englishStrings{0x0409, entries};

} // namespace rok2::resources
