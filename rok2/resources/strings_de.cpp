// German: the library's texts by number.

#include "rok2/resources/stringtable.h"

namespace rok2::resources {

namespace {
// Supplies the German wording of the library's captions and messages, each text filed under a
// number that stands for it. The array holds the pairs and stays private to this file;
// germanStrings at the end joins it to a language id and is the object meant for use elsewhere.
// Nothing is computed here: the data is const and set up once, so a change of wording changes only
// what is shown. The English, Finnish and Italian tables carry the same 90 numbers, so a number
// added or dropped here needs the same change in those three to keep the sets equal.
const StringEntry entries[] = {
    {2102, u"Sie können die Eigenschaft DataSource setzen, um eine Verbindung zu einem "
           u"DataEnvironment herzustellen."},
    {2103, u"Sie können die Eigenschaft DataMember setzen, um ein Element der DataSource "
           u"auszuwählen, oder die Eigenschaft RecordSource oder SqlFrom setzen, um die erste "
           u"Verbindung der DataSource mit einem eigenen Befehl oder einer eigenen Tabelle zu "
           u"verwenden."},
    {2104, u"Sie können die Eigenschaftsseiten auswählen, um dem dvw Spalten hinzuzufügen."},
    {2105, u"Sie können das Add-In RokMaster verwenden, um dem dvw Steuerelemente hinzuzufügen."},
    {2106, u"Verbundene Steuerelemente sind markiert"},
    {2107, u"Zeigt den Status des Datensatzes, zum Speichern drücken"},
    {2201, u"Formularansicht"},
    {2202, u"Tabellenansicht"},
    {2203, u""},
    {2204, u"Neuer Datensatz (Strg+[+])"},
    {2205, u"Datensatz löschen (Strg+[-])"},
    {2206, u"Rückgängig (Strg+Z)"},
    {2207, u""},
    {2208, u"Filter"},
    {2209, u"Suchen"},
    {2210, u"Aktualisieren (F5)"},
    {2302, u"Abbrechen"},
    {2303, u"Schließen"},
    {2304, u"Abbrechen"},
    {2305, u"Wiederholen"},
    {2306, u"Ignorieren"},
    {2307, u"Hilfe"},
    {2308, u"Details"},
    {2309, u"Kopieren"},
    {2503, u"Info zu "},
    {2601, u"Filter löschen"},
    {2602, u"\"Order By\" löschen"},
    {2603, u"Suchkriterium löschen"},
    {2604, u"Den ersten passenden Datensatz suchen"},
    {2605, u"Den vorigen passenden Datensatz suchen"},
    {2606, u"Den nächsten passenden Datensatz suchen"},
    {2607, u"Den letzten passenden Datensatz suchen"},
    {2701, u"Die folgende Quelle konnte nicht geöffnet werden:"},
    {2702, u"Keine ActiveConnection für dvw"},
    {2703, u"Die folgende Quelle konnte nicht geöffnet werden, weil sie keine Lesezeichen "
           u"(Bookmarks) unterstützt:"},
    {2704, u"Ein einzelnes Feld kann nicht rückgängig gemacht werden. Den ganzen Datensatz "
           u"rückgängig machen?"},
    {2705, u"Das Feld lässt keine Nullwerte zu"},
    {2706, u"Fehler beim Öffnen der DataSource"},
    {2707, u"Keine ActiveConnection für cbo"},
    {2708, u"Wollen Sie die Eingabe auf \"[Val]\" zurücksetzen?"},
    {2709, u"Ungültige Eingabe"},
    {2710, u"LabelWidth unverändert lassen (wie angezeigt)?"},
    {2711, u"Das Objekt für das Formular \"{0}\" kann nicht ermittelt werden."},
    {2712,
     u"Die Datenbank ist schreibgeschützt geöffnet: Datensätze können nicht geändert werden."},
    {2713, u"Systeminformationen sind momentan nicht verfügbar."},
    {2714, u"{0}: {1} ist kein Datum."},
    {2715, u"{0}: {1} ist keine Zahl."},
    {2716, u"{0}: {1} ist kein Wert für dieses Feld."},
    {2717, u"{0}: {1} liegt außerhalb der Zahlen, die dieses Feld aufnimmt, {2} bis {3}."},
    {2718, u"{0}: Der Text ist länger als die {1} Zeichen, die das Feld aufnimmt."},
    {2719, u"Die Datensätze dieser Tabelle können nicht geändert werden; neue Datensätze können am "
           u"Ende angefügt werden."},
    {2720, u"Datensatz speichern"},
    {2721, u"Neuer Datensatz"},
    {2722, u"Datensatz löschen"},
    {2723, u"Datensatz aktualisieren"},
    {2724, u"Wert eingeben"},
    {2725, u"Tabelle {0}: {1} verweist auf einen Datensatz von {2}, den es nicht gibt."},
    {2726, u"Tabelle {0}: {1} verweist auf einen Datensatz, den es nicht gibt."},
    {2727, u"Tabelle {0}: ein Wert verweist auf einen Datensatz, den es nicht gibt."},
    {2728, u"Tabelle {0}: auf den Datensatz verweisen noch Datensätze von {1}."},
    {2729, u"Tabelle {0}: auf den Datensatz verweisen noch andere Datensätze."},
    {2730, u"Tabelle {0}: {1} braucht einen Wert."},
    {2731, u"Tabelle {0}: ein Feld, das einen Wert braucht, ist leer."},
    {2732, u"Tabelle {0}: ein anderer Datensatz hat dieses {1} schon."},
    {2733, u"Tabelle {0}: ein anderer Datensatz hat diesen Wert schon."},
    {2734, u"Tabelle {0}: die Datenbank ist von einem anderen Benutzer oder Programm gesperrt; "
           u"versuchen Sie es später noch einmal."},
    {2735, u"Tabelle {0} hat die Änderung nicht angenommen: {1}"},
    {2736, u"{0}: {1} steht nicht in der Liste."},
    {2737, u"Fehler"},
    {2738, u"Aktualisieren"},
    {2739, u"Ein anderer Benutzer hat diesen Datensatz geändert, seit er gelesen wurde.\n\nJa: "
           u"Ihre Werte über seine speichern.\nNein: den gespeicherten Datensatz zeigen; Ihre "
           u"Änderungen werden verworfen.\nAbbrechen: Ihre Änderungen vorerst behalten."},
    {2740, u"Ein anderer Benutzer hat diesen Datensatz gelöscht, seit er gelesen wurde. Ihre "
           u"Änderungen bleiben hier, bis Sie sie rückgängig machen."},
    {2741, u"Die Verbindung zum Datenbankserver ist verloren gegangen; der Datensatz ist nicht "
           u"gespeichert.\n\nJa: erneut verbinden und den Datensatz speichern.\nNein: Ihre "
           u"Änderungen vorerst hier behalten."},
    {2742, u"Die Datenbankdatei %1 wurde verschoben oder ersetzt, seit sie geöffnet wurde; der "
           u"Datensatz ist nicht gespeichert.\n\nJa: die Datei öffnen, die jetzt dort liegt, und "
           u"den Datensatz darin speichern.\nNein: Ihre Änderungen vorerst hier behalten."},
    {2743, u"Die Verbindung zum Datenbankserver ist verloren gegangen.\n\nJa: erneut verbinden "
           u"und die Datensätze neu lesen.\nNein: das Fenster lassen, wie es ist."},
    {2744,
     u"Die Datenbankdatei %1 wurde verschoben oder ersetzt, seit sie geöffnet wurde: das "
     u"Fenster liest die Datei, wie sie war, und nichts kann darin gespeichert werden.\n\nJa: "
     u"die Datei öffnen, die jetzt dort liegt, und ihre Datensätze lesen.\nNein: das Fenster "
     u"lassen, wie es ist."},
    {2745, u"Datensätze lesen"},
    {2746, u"Die Verbindung ist mit einer Anweisung beschäftigt, die noch läuft. Versuchen Sie es "
           u"erneut, wenn sie beendet ist, oder brechen Sie sie mit Esc in ihrem Fenster ab."},
    {2747, u"Abgebrochen: Die Tabelle zeigt ihre Datensätze wie zuvor."},
    {2748, u"Datensatz wird gespeichert… Esc beendet das Warten und behält Ihre Änderungen."},
    {2749, u"Datensatz wird gelöscht… Esc beendet das Warten und behält den Datensatz."},
    {2750, u"Das Speichern wurde aufgegeben, aber der Server hat es vielleicht erhalten und führt "
           u"es möglicherweise noch aus, sobald er antwortet.\n\nJa: erneut verbinden; der "
           u"Datensatz wird gelesen und gespeichert, sofern er Ihre Änderungen nicht schon "
           u"enthält.\nNein: Ihre Änderungen vorerst hier behalten."},
    {2751, u"Das zuvor aufgegebene Speichern hat den Server doch erreicht: der Datensatz ist mit "
           u"Ihren Änderungen gespeichert."},
    {2752, u"Die Verbindung steht wieder, aber der bearbeitete Datensatz ist nicht unter den jetzt "
           u"gelesenen (ein anderer Benutzer hat ihn vielleicht gelöscht oder seinen Schlüssel "
           u"geändert). Ihre Eingaben wurden nicht gespeichert:\n\n%1"},
    {2753, u"Die Änderungen des aktuellen Datensatzes speichern, bevor die Datensätze neu gelesen "
           u"werden?"},
    {2756, u"Verbindung wird neu hergestellt… Esc beendet das Warten."},
    {2757, u"Datensätze werden gelesen… Esc beendet das Warten."},
    {2790, u"Die Datenbankdatei %1 wurde gelöscht, seit sie geöffnet wurde; der Datensatz ist "
           u"nicht gespeichert. Ihre Änderungen bleiben hier, bis Sie sie rückgängig machen."},
    {2791, u"Die Datenbankdatei %1 wurde gelöscht, seit sie geöffnet wurde: das Fenster zeigt "
           u"die Datei, wie sie gelesen wurde, und nichts kann darin gespeichert werden."},
    {2792,
     u"Die hier gezeigten Datensätze können nicht geändert werden: die Datenbank kann sie nicht "
     u"zurückschreiben (eine Sicht oder eine Abfrage ohne den Schlüssel einer Tabelle)."},
};
} // namespace

// 0x0407 is the Windows language id of German (Germany): primary language 0x07 plus sublanguage 1
// shifted left by ten bits, 0x0400. The definition must stay below the array, since objects in one
// file are initialized in the order they are written. Between files no such order holds for
// objects that need code to set them up, so a global elsewhere should not count on this table
// during its own start-up. A const object at namespace scope is local to its file unless an
// earlier declaration says extern, so other files reach this name only through such a declaration
// in the included header.
const StringTable germanStrings{0x0407, entries};

} // namespace rok2::resources
