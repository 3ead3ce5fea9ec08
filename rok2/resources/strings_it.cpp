// Italian: the library's texts by number.

#include "rok2/resources/stringtable.h"

namespace rok2::resources {

namespace {
// Supplies the Italian wording of the library's captions and messages, the counterpart by number
// of the German, English and Finnish tables. The rows live in an array private to this file, and
// italianStrings passes them on with the language id. Many rows are short captions, while the
// longer ones from 2739 on explain what happened to a record, a file or a connection and, where
// there is a choice, what each answer will do. Those explanations describe behaviour that is
// carried out elsewhere, so they have to be reworded when that behaviour changes, in all four
// languages.
const StringEntry entries[] = {
    {2102, u"È possibile impostare la proprietà DataSource per connettersi a un DataEnvironment."},
    {2103, u"È possibile impostare la proprietà DataMember per selezionare un membro del "
           u"DataSource, oppure impostare la proprietà RecordSource o SqlFrom per usare la prima "
           u"connessione del DataSource con un comando o una tabella propri."},
    {2104, u"È possibile selezionare le pagine delle proprietà per aggiungere colonne al dvw."},
    {2105, u"È possibile usare il componente aggiuntivo RokMaster per aggiungere controlli al "
           u"dvw."},
    {2106, u"I controlli connessi sono contrassegnati"},
    {2107, u"Mostra lo stato del record, premere per salvare"},
    {2201, u"Visualizzazione maschera"},
    {2202, u"Visualizzazione griglia"},
    {2203, u""},
    {2204, u"Nuovo record (Ctrl+[+])"},
    {2205, u"Elimina record (Ctrl+[-])"},
    {2206, u"Annulla (Ctrl+Z)"},
    {2207, u""},
    {2208, u"Filtro"},
    {2209, u"Cerca"},
    {2210, u"Aggiorna (F5)"},
    {2302, u"Annulla"},
    {2303, u"Chiudi"},
    {2304, u"Abbandona"},
    {2305, u"Riprova"},
    {2306, u"Ignora"},
    {2307, u"Guida"},
    {2308, u"Ancora"},
    {2309, u"Copia"},
    {2503, u"Info "},
    {2601, u"Filtro per Eliminazione"},
    {2602, u"Ordine di Eliminazione"},
    {2603, u"Elimina la ricerca"},
    {2604, u"Trova il primo Record corrispondente"},
    {2605, u"Trova il record corrispondente precedente"},
    {2606, u"Trova il prossimo record corrispondente"},
    {2607, u"Trova l'ultimo record corrispondente"},
    {2701, u"Impossibile aprire la seguente origine:"},
    {2702, u"Nessuna ActiveConnection per dvw"},
    {2703, u"Impossibile aprire la seguente origine perché non supporta i segnalibri "
           u"(Bookmarks):"},
    {2704, u"Impossibile annullare un singolo campo. Annullare l'intero record?"},
    {2705, u"Il campo non ammette valori Null"},
    {2706, u"Errore durante l'apertura del DataSource"},
    {2707, u"Nessuna ActiveConnection per cbo"},
    {2708, u"Riportare l'input a \"[Val]\"?"},
    {2709, u"Input non valido"},
    {2710, u"Lasciare LabelWidth invariato (come mostrato)?"},
    {2711, u"Impossibile ottenere l'oggetto per la maschera \"{0}\"."},
    {2712, u"Il database è aperto in sola lettura: i record non possono essere modificati."},
    {2713, u"Le informazioni di sistema non sono al momento disponibili."},
    {2714, u"{0}: {1} non è una data."},
    {2715, u"{0}: {1} non è un numero."},
    {2716, u"{0}: {1} non è un valore valido per questo campo."},
    {2717, u"{0}: {1} è fuori dai numeri che questo campo contiene, da {2} a {3}."},
    {2718, u"{0}: il testo è più lungo dei {1} caratteri che il campo accetta."},
    {2719, u"I record di questa tabella non possono essere modificati; nuovi record possono essere "
           u"aggiunti in fondo."},
    {2720, u"Salva record"},
    {2721, u"Nuovo record"},
    {2722, u"Elimina record"},
    {2723, u"Aggiorna record"},
    {2724, u"Immetti valore"},
    {2725, u"Tabella {0}: {1} fa riferimento a un record di {2} che non esiste."},
    {2726, u"Tabella {0}: {1} fa riferimento a un record che non esiste."},
    {2727, u"Tabella {0}: un valore fa riferimento a un record che non esiste."},
    {2728, u"Tabella {0}: al record fanno ancora riferimento record di {1}."},
    {2729, u"Tabella {0}: al record fanno ancora riferimento altri record."},
    {2730, u"Tabella {0}: {1} richiede un valore."},
    {2731, u"Tabella {0}: un campo che richiede un valore è vuoto."},
    {2732, u"Tabella {0}: un altro record ha già questo {1}."},
    {2733, u"Tabella {0}: un altro record ha già questo valore."},
    {2734,
     u"Tabella {0}: il database è bloccato da un altro utente o programma; riprovare più tardi."},
    {2735, u"La tabella {0} non ha accettato la modifica: {1}"},
    {2736, u"{0}: {1} non è nell'elenco."},
    {2737, u"Errore"},
    {2738, u"Aggiorna"},
    {2739, u"Un altro utente ha modificato questo record dopo che è stato letto.\n\nSì: salva i "
           u"tuoi valori sopra i suoi.\nNo: mostra il record salvato; le tue modifiche vengono "
           u"scartate.\nAnnulla: conserva per ora le tue modifiche."},
    {2740, u"Un altro utente ha eliminato questo record dopo che è stato letto. Le tue modifiche "
           u"restano qui finché non le annulli."},
    {2741,
     u"La connessione al server del database è stata persa; il record non è stato salvato.\n\nSì: "
     u"riconnetti e salva il record.\nNo: mantieni le modifiche qui per ora."},
    {2742, u"Il file del database %1 è stato spostato o sostituito dopo l'apertura; il record non "
           u"è stato salvato.\n\nSì: apri il file che ora si trova lì e salva il record in esso.\n"
           u"No: mantieni le modifiche qui per ora."},
    {2743, u"La connessione al server del database è stata persa.\n\nSì: riconnetti e rileggi i "
           u"record.\nNo: lascia la finestra com'è."},
    {2744, u"Il file del database %1 è stato spostato o sostituito dopo l'apertura: la finestra "
           u"legge il file com'era, e non vi si può salvare nulla.\n\nSì: apri il file che ora si "
           u"trova lì e leggine i record.\nNo: lascia la finestra com'è."},
    {2745, u"Leggi record"},
    {2746, u"La connessione è occupata da un'istruzione ancora in esecuzione. Riprovare quando è "
           u"terminata, oppure interromperla con Esc nella sua finestra."},
    {2747, u"Annullato: la tabella mostra i record come prima."},
    {2748, u"Salvataggio del record… Esc interrompe l'attesa e conserva le modifiche."},
    {2749, u"Eliminazione del record… Esc interrompe l'attesa e conserva il record."},
    {2750,
     u"Il salvataggio è stato abbandonato, ma il server potrebbe averlo ricevuto e potrebbe ancora "
     u"eseguirlo quando risponde.\n\nSì: riconnetti; il record viene letto e salvato, a meno che "
     u"non contenga già le tue modifiche.\nNo: mantieni per ora le modifiche qui."},
    {2751, u"Il salvataggio abbandonato prima ha raggiunto il server: il record è salvato con le "
           u"tue modifiche."},
    {2752, u"Connessione ristabilita, ma il record modificato non è tra quelli letti ora (un altro "
           u"utente potrebbe averlo eliminato o averne cambiato la chiave). Quanto digitato non è "
           u"stato salvato:\n\n%1"},
    {2753, u"Salvare le modifiche del record corrente prima di rileggere i record?"},
    {2756, u"Nuova connessione in corso… Esc interrompe l'attesa."},
    {2757, u"Lettura dei record… Esc interrompe l'attesa."},
    {2790, u"Il file del database %1 è stato eliminato dopo l'apertura; il record non è "
           u"salvato. Le modifiche restano qui finché non le annulli."},
    {2791, u"Il file del database %1 è stato eliminato dopo l'apertura: la finestra mostra il "
           u"file come è stato letto, e non vi si può salvare nulla."},
    {2792, u"I record mostrati qui non possono essere modificati: il database non può riscriverli "
           u"(una vista o una query senza la chiave di una tabella)."},
};
} // namespace

// 0x0410 is the Windows language id of Italian (Italy), 1040 in decimal; the value is hexadecimal,
// and 410 or 0410 without the x would be a different number. The definition stands after the
// unnamed namespace has closed but still inside rok2::resources: moved up beside the array it
// would become a separate object private to this file, and code that refers to
// rok2::resources::italianStrings from elsewhere would not find it when linking.
const StringTable italianStrings{0x0410, entries};

} // namespace rok2::resources
