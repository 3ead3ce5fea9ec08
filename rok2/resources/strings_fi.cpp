// Finnish: the library's texts by number. Text 2711 is carried empty.

#include "rok2/resources/stringtable.h"

namespace rok2::resources {

namespace {
// Supplies the Finnish wording of the library's captions and messages under the numbers the other
// three languages use. The pairs are private to this file, and finnishStrings joins them to the
// language id for use elsewhere. The array name is the same in all four language files without a
// clash, because each one is visible in its own file only. A number means the same message in each
// language, so a text has to be changed here by its number and not by its position or by a
// likeness of words.
const StringEntry entries[] = {
    {2102, u"Voit asettaa DataSource-ominaisuuden muodostaaksesi yhteyden "
           u"DataEnvironment-objektiin."},
    {2103, u"Voit asettaa DataMember-ominaisuuden valitaksesi DataSourcen jäsenen, tai voit "
           u"asettaa RecordSource- tai SqlFrom-ominaisuuden käyttääksesi DataSourcen ensimmäistä "
           u"yhteyttä omalla komennollasi tai taulullasi."},
    {2104, u"Voit lisätä dvw:hen sarakkeita ominaisuussivujen avulla."},
    {2105, u"Voit lisätä dvw:hen ohjausobjekteja RokMaster-lisäosan avulla."},
    {2106, u"Yhdistetyt ohjausobjektit on merkitty"},
    {2107, u"Näyttää tietueen tilan, tallenna painamalla"},
    {2201, u"Lomakenäkymä"},
    {2202, u"Taulukkonäkymä"},
    {2203, u""},
    {2204, u"Uusi tietue (Ctrl+[+])"},
    {2205, u"Poista tietue (Ctrl+[-])"},
    {2206, u"Kumoa (Ctrl+Z)"},
    {2207, u""},
    {2208, u"Suodatin"},
    {2209, u"Etsii"},
    {2210, u"Päivitä (F5)"},
    {2302, u"Keskeyttää"},
    {2303, u"Sulje"},
    {2304, u"Keskeyttää"},
    {2305, u"Yrittää uudelleen"},
    {2306, u"Olla välittämättä"},
    {2307, u"Apu"},
    {2308, u"Lisä"},
    {2309, u"Kopioida"},
    {2503, u"Info"},
    {2601, u"Poista filtteri"},
    {2602, u"Poista lajiteltu"},
    {2603, u"Poista etsikriteeri"},
    {2604, u"Etsi ensimmäinen sopiva rekisteröinti"},
    {2605, u"Etsi edellinen sopiva rekisteröinti"},
    {2606, u"Etsi seuraava sopiva rekisteröinti"},
    {2607, u"Etsi viimeinen rekisteröinti"},
    {2701, u"Seuraavaa lähdettä ei voitu avata:"},
    {2702, u"dvw:llä ei ole ActiveConnection-yhteyttä"},
    {2703, u"Seuraavaa lähdettä ei voitu avata, koska se ei tue kirjanmerkkejä (Bookmarks):"},
    {2704, u"Yksittäisen kentän muutosta ei voi kumota. Kumotaanko koko tietueen muutokset?"},
    {2705, u"Kenttä ei salli tyhjää arvoa"},
    {2706, u"Virhe avattaessa DataSourcea"},
    {2707, u"cbo:lla ei ole ActiveConnection-yhteyttä"},
    {2708, u"Haluatko palauttaa syötteen arvoon \"[Val]\"?"},
    {2709, u"Virheellinen syöte"},
    {2710, u"Jätetäänkö LabelWidth ennalleen (kuten näytetään)?"},
    {2711, u""},
    {2712, u"Tietokanta on avattu vain luku -tilassa: tietueita ei voi muuttaa."},
    {2713, u"Järjestelmätiedot eivät ole tällä hetkellä käytettävissä."},
    {2714, u"{0}: {1} ei ole päivämäärä."},
    {2715, u"{0}: {1} ei ole luku."},
    {2716, u"{0}: {1} ei kelpaa tämän kentän arvoksi."},
    {2717, u"{0}: {1} on tämän kentän lukujen ulkopuolella, {2}–{3}."},
    {2718, u"{0}: teksti on pidempi kuin kentän {1} merkkiä."},
    {2719, u"Tämän taulun tietueita ei voi muuttaa; uusia tietueita voi lisätä sen loppuun."},
    {2720, u"Tallenna tietue"},
    {2721, u"Uusi tietue"},
    {2722, u"Poista tietue"},
    {2723, u"Päivitä tietue"},
    {2724, u"Syötä arvo"},
    {2725, u"Taulu {0}: {1} viittaa taulun {2} tietueeseen, jota ei ole."},
    {2726, u"Taulu {0}: {1} viittaa tietueeseen, jota ei ole."},
    {2727, u"Taulu {0}: arvo viittaa tietueeseen, jota ei ole."},
    {2728, u"Taulu {0}: taulun {1} tietueet viittaavat yhä tietueeseen."},
    {2729, u"Taulu {0}: muut tietueet viittaavat yhä tietueeseen."},
    {2730, u"Taulu {0}: {1} tarvitsee arvon."},
    {2731, u"Taulu {0}: kenttä, joka tarvitsee arvon, on tyhjä."},
    {2732, u"Taulu {0}: toisella tietueella on jo sama {1}."},
    {2733, u"Taulu {0}: toisella tietueella on jo sama arvo."},
    {2734,
     u"Taulu {0}: toinen käyttäjä tai ohjelma on lukinnut tietokannan; yritä myöhemmin uudelleen."},
    {2735, u"Taulu {0} ei hyväksynyt muutosta: {1}"},
    {2736, u"{0}: {1} ei ole luettelossa."},
    {2737, u"Virhe"},
    {2738, u"Päivitä"},
    {2739, u"Toinen käyttäjä on muuttanut tätä tietuetta sen lukemisen jälkeen.\n\nKyllä: tallenna "
           u"omat arvosi hänen arvojensa päälle.\nEi: näytä tallennettu tietue; muutoksesi "
           u"hylätään.\nPeruuta: säilytä muutoksesi toistaiseksi."},
    {2740, u"Toinen käyttäjä on poistanut tämän tietueen sen lukemisen jälkeen. Muutoksesi pysyvät "
           u"tässä, kunnes kumoat ne."},
    {2741, u"Yhteys tietokantapalvelimeen katkesi; tietuetta ei ole tallennettu.\n\nKyllä: yhdistä "
           u"uudelleen ja tallenna tietue.\nEi: pidä muutoksesi toistaiseksi tässä."},
    {2742, u"Tietokantatiedosto %1 on siirretty tai korvattu sen avaamisen jälkeen; tietuetta ei "
           u"ole tallennettu.\n\nKyllä: avaa tiedosto, joka on nyt siinä paikassa, ja tallenna "
           u"tietue siihen.\nEi: pidä muutoksesi toistaiseksi tässä."},
    {2743, u"Yhteys tietokantapalvelimeen katkesi.\n\nKyllä: yhdistä uudelleen ja lue tietueet "
           u"uudelleen.\nEi: jätä ikkuna ennalleen."},
    {2744,
     u"Tietokantatiedosto %1 on siirretty tai korvattu sen avaamisen jälkeen: ikkuna lukee "
     u"tiedostoa sellaisena kuin se oli, eikä siihen voi tallentaa mitään.\n\nKyllä: avaa "
     u"tiedosto, joka on nyt siinä paikassa, ja lue sen tietueet.\nEi: jätä ikkuna ennalleen."},
    {2745, u"Lue tietueet"},
    {2746,
     u"Yhteys on varattu lauseelle, joka on yhä käynnissä. Yritä uudelleen, kun se on päättynyt, "
     u"tai keskeytä se Esc-näppäimellä sen ikkunassa."},
    {2747, u"Peruttu: taulu näyttää tietueensa kuten ennen."},
    {2748, u"Tietuetta tallennetaan… Esc lopettaa odotuksen ja säilyttää muutoksesi."},
    {2749, u"Tietuetta poistetaan… Esc lopettaa odotuksen ja säilyttää tietueen."},
    {2750, u"Tallennus keskeytettiin, mutta palvelin on ehkä saanut sen ja voi vielä tehdä sen, "
           u"kun se vastaa.\n\nKyllä: yhdistä uudelleen; tietue luetaan ja tallennetaan, ellei "
           u"siinä jo ole muutoksiasi.\nEi: säilytä muutokset toistaiseksi tässä."},
    {2751, u"Aiemmin keskeytetty tallennus ehti palvelimelle: tietue on tallennettu muutoksinesi."},
    {2752, u"Yhteys on taas auki, mutta muokattu tietue ei ole nyt luettujen joukossa (toinen "
           u"käyttäjä on ehkä poistanut sen tai muuttanut sen avainta). Kirjoittamaasi ei "
           u"tallennettu:\n\n%1"},
    {2753, u"Tallennetaanko nykyisen tietueen muutokset ennen kuin tietueet luetaan uudelleen?"},
    {2756, u"Yhdistetään uudelleen… Esc lopettaa odotuksen."},
    {2757, u"Tietueita luetaan… Esc lopettaa odotuksen."},
    {2790, u"Tietokantatiedosto %1 on poistettu sen avaamisen jälkeen; tietuetta ei ole "
           u"tallennettu. Muutoksesi pysyvät tässä, kunnes peruutat ne."},
    {2791, u"Tietokantatiedosto %1 on poistettu sen avaamisen jälkeen: ikkuna näyttää "
           u"tiedoston sellaisena kuin se luettiin, eikä siihen voi tallentaa mitään."},
    {2792, u"Tässä näytettyjä tietueita ei voi muuttaa: tietokanta ei voi kirjoittaa niitä "
           u"takaisin (näkymä tai kysely ilman taulun avainta)."},
};
} // namespace

// 0x040B is the Windows language id of Finnish, 1035 in decimal: 0x0400 for sublanguage 1 plus
// 0x0B for the language. The id is the one thing in this definition that tells the table from its
// three neighbours, since the array has the same name in each file. When a file is copied to start
// a new language, the id and the object's name both have to change: two tables with one id could
// not be told apart by it, and two external definitions of one name would fail to link.
const StringTable finnishStrings{0x040B, entries};

} // namespace rok2::resources
