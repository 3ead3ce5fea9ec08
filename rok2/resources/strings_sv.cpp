// Swedish: the library's texts by number. Text 2711 is carried empty.

#include "rok2/resources/stringtable.h"

namespace rok2::resources {

namespace {
// Holds the Swedish wording as number and text pairs, which the table object below hands to the
// shared loader. Each text ends at its terminating zero, since the loader passes no length, so a
// zero character inside a literal would cut the text short. Number 2711 is listed with an empty
// text and becomes entry 7 of block 170; its neighbours 2710 and 2712 keep entries 6 and 8.
// Dropping the line would still leave an empty string there, because other texts keep block 170 in
// being, but the table would no longer carry the same numbers as the two Portuguese ones.
const StringEntry entries[] = {
    {2102, u"Du kan ange egenskapen DataSource för att ansluta till en DataEnvironment."},
    {2103, u"Du kan ange egenskapen DataMember för att välja en medlem i DataSource, eller ange "
           u"egenskapen RecordSource eller SqlFrom för att använda den första anslutningen i "
           u"DataSource med ditt eget kommando eller din egen tabell."},
    {2104, u"Du kan välja egenskapssidorna för att lägga till kolumner i dvw."},
    {2105, u"Du kan använda tillägget RokMaster för att lägga till kontroller i dvw."},
    {2106, u"Anslutna kontroller är markerade"},
    {2107, u"Visar postens status, tryck för att spara"},
    {2201, u"Formulärvy"},
    {2202, u"Rutnätsvy"},
    {2203, u""},
    {2204, u"Ny post (Ctrl+[+])"},
    {2205, u"Ta bort post (Ctrl+[-])"},
    {2206, u"Ångra (Ctrl+Z)"},
    {2207, u""},
    {2208, u"Filter"},
    {2209, u"Sök"},
    {2210, u"Uppdatera (F5)"},
    {2302, u"Avbryt"},
    {2303, u"Stäng"},
    {2304, u"Avbryt"},
    {2305, u"Försök igen"},
    {2306, u"Ignorera"},
    {2307, u"Hjälp"},
    {2308, u"Fler"},
    {2309, u"Kopiera"},
    {2503, u"Om"},
    {2601, u"Ta bort filtret"},
    {2602, u"Ta bort sortering"},
    {2603, u"Ta bort sökkriteria"},
    {2604, u"Sök första matchande registreringen"},
    {2605, u"Sök föregående matchande registrering"},
    {2606, u"Sök nästa matchande registrering"},
    {2607, u"Sök sista matchande registrering"},
    {2701, u"Det gick inte att öppna följande källa:"},
    {2702, u"Ingen ActiveConnection för dvw"},
    {2703, u"Det gick inte att öppna följande källa eftersom den inte stöder bokmärken "
           u"(Bookmarks):"},
    {2704, u"Det går inte att ångra ett enskilt fält. Ångra hela posten?"},
    {2705, u"Fältet tillåter inte null-värden"},
    {2706, u"Fel när DataSource skulle öppnas"},
    {2707, u"Ingen ActiveConnection för cbo"},
    {2708, u"Vill du återställa inmatningen till \"[Val]\"?"},
    {2709, u"Ogiltig inmatning"},
    {2710, u"Lämna LabelWidth oförändrad (som visas)?"},
    {2711, u""},
    {2712, u"Databasen är öppnad skrivskyddad: poster kan inte ändras."},
    {2713, u"Systeminformation är inte tillgänglig för tillfället."},
    {2714, u"{0}: {1} är inget datum."},
    {2715, u"{0}: {1} är inget tal."},
    {2716, u"{0}: {1} är inget värde för det här fältet."},
    {2717, u"{0}: {1} ligger utanför talen som fältet rymmer, {2} till {3}."},
    {2718, u"{0}: texten är längre än de {1} tecken som fältet tar."},
    {2719, u"Posterna i den här tabellen kan inte ändras; nya poster kan läggas till i slutet."},
    {2720, u"Spara post"},
    {2721, u"Ny post"},
    {2722, u"Ta bort post"},
    {2723, u"Uppdatera post"},
    {2724, u"Ange värde"},
    {2725, u"Tabell {0}: {1} hänvisar till en post i {2} som inte finns."},
    {2726, u"Tabell {0}: {1} hänvisar till en post som inte finns."},
    {2727, u"Tabell {0}: ett värde hänvisar till en post som inte finns."},
    {2728, u"Tabell {0}: poster i {1} hänvisar fortfarande till posten."},
    {2729, u"Tabell {0}: andra poster hänvisar fortfarande till posten."},
    {2730, u"Tabell {0}: {1} behöver ett värde."},
    {2731, u"Tabell {0}: ett fält som behöver ett värde är tomt."},
    {2732, u"Tabell {0}: en annan post har redan detta {1}."},
    {2733, u"Tabell {0}: en annan post har redan detta värde."},
    {2734, u"Tabell {0}: databasen är låst av en annan användare eller ett annat program; försök "
           u"igen senare."},
    {2735, u"Tabell {0} tog inte emot ändringen: {1}"},
    {2736, u"{0}: {1} finns inte i listan."},
    {2737, u"Fel"},
    {2738, u"Uppdatera"},
    {2739, u"En annan användare har ändrat den här posten sedan den lästes.\n\nJa: spara dina "
           u"värden över deras.\nNej: visa den sparade posten; dina ändringar tas bort.\nAvbryt: "
           u"behåll dina ändringar tills vidare."},
    {2740, u"En annan användare har tagit bort den här posten sedan den lästes. Dina ändringar "
           u"finns kvar här tills du ångrar dem."},
    {2741, u"Anslutningen till databasservern förlorades; posten är inte sparad.\n\nJa: anslut "
           u"igen och spara posten.\nNej: behåll dina ändringar här så länge."},
    {2742, u"Databasfilen %1 har flyttats eller ersatts sedan den öppnades; posten är inte "
           u"sparad.\n\nJa: öppna filen som finns där nu och spara posten i den.\nNej: behåll "
           u"dina ändringar här så länge."},
    {2743, u"Anslutningen till databasservern förlorades.\n\nJa: anslut igen och läs posterna på "
           u"nytt.\nNej: låt fönstret vara som det är."},
    {2744, u"Databasfilen %1 har flyttats eller ersatts sedan den öppnades: fönstret läser filen "
           u"som den var, och ingenting kan sparas i den.\n\nJa: öppna filen som finns där nu och "
           u"läs dess poster.\nNej: låt fönstret vara som det är."},
    {2745, u"Läs poster"},
    {2746,
     u"Anslutningen är upptagen med en sats som fortfarande körs. Försök igen när den är klar, "
     u"eller avbryt den med Esc i dess fönster."},
    {2747, u"Avbrutet: tabellen visar sina poster som förut."},
    {2748, u"Posten sparas… Esc avbryter väntan och behåller dina ändringar."},
    {2749, u"Posten tas bort… Esc avbryter väntan och behåller posten."},
    {2750, u"Sparandet gavs upp, men servern kan ha tagit emot det och kan ännu utföra det när den "
           u"svarar.\n\nJa: anslut igen; posten läses och sparas om den inte redan har dina "
           u"ändringar.\nNej: behåll dina ändringar här tills vidare."},
    {2751, u"Sparandet som gavs upp nådde servern ändå: posten är sparad med dina ändringar."},
    {2752,
     u"Anslutningen är åter öppen, men posten du ändrade finns inte bland de poster som lästs nu "
     u"(en annan användare kan ha tagit bort den eller ändrat dess nyckel). Det du skrev "
     u"sparades inte:\n\n%1"},
    {2753, u"Spara ändringarna i den aktuella posten innan posterna läses om?"},
    {2756, u"Ansluter igen… Esc avbryter väntan."},
    {2757, u"Läser posterna… Esc avbryter väntan."},
    {2790, u"Databasfilen %1 har tagits bort sedan den öppnades; posten är inte sparad. Dina "
           u"ändringar finns kvar här tills du ångrar dem."},
    {2791, u"Databasfilen %1 har tagits bort sedan den öppnades: fönstret visar filen som den "
           u"lästes, och ingenting kan sparas i den."},
    {2792, u"Posterna som visas här kan inte ändras: databasen kan inte skriva tillbaka dem (en vy "
           u"eller en fråga utan en tabells nyckel)."},
};
} // namespace

// The id comes first and the texts second, as StringTable declares its members; the braces fill
// them by position. The table holds only a view of the array, which is sound because both live for
// the whole run of the program. Defining the object isn't enough to make Swedish available: the
// loader walks the list in stringTables(), so a table not named there is never read, and
// findStringBlock answers nullptr for its language. This one is named sixth, ahead of European
// Portuguese, though the position has no effect on lookups, which go by id.
const StringTable swedishStrings{0x041D, entries};

} // namespace rok2::resources
