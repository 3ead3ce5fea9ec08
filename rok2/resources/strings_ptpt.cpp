// Portuguese (Portugal): the library's texts by number.

#include "rok2/resources/stringtable.h"

namespace rok2::resources {

namespace {
// Gives the library its European Portuguese wording, held apart from the Brazilian table because
// the two differ in everyday terms: "registo" against "registro", "guardar" against "salvar",
// "ficheiro" against "arquivo". Both tables carry the same numbers, so a caller picks a language
// and a number and needs no list of which texts exist where. The data is passive: the table object
// below publishes it, and the loader in stringtable.cpp sorts it into blocks. Neighbours in the
// list can part there: 2207 is entry 15 of block 138, while 2208 is entry 0 of block 139.
const StringEntry entries[] = {
    {2102, u"Pode definir a propriedade DataSource para estabelecer ligação a um "
           u"DataEnvironment."},
    {2103, u"Pode definir a propriedade DataMember para selecionar um membro da DataSource ou "
           u"definir a propriedade RecordSource ou SqlFrom para utilizar a primeira ligação da "
           u"DataSource com o seu próprio comando ou tabela."},
    {2104, u"Pode selecionar as páginas de propriedades para adicionar colunas ao dvw."},
    {2105, u"Pode utilizar o suplemento RokMaster para adicionar controlos ao dvw."},
    {2106, u"Os controlos ligados estão assinalados"},
    {2107, u"Mostra o estado do registo, prima para guardar"},
    {2201, u"Vista de formulário"},
    {2202, u"Vista de grelha"},
    {2203, u""},
    {2204, u"Novo registo (Ctrl+[+])"},
    {2205, u"Eliminar registo (Ctrl+[-])"},
    {2206, u"Anular (Ctrl+Z)"},
    {2207, u""},
    {2208, u"Filtro"},
    {2209, u"Procurar"},
    {2210, u"Atualizar (F5)"},
    {2302, u"Cancelar"},
    {2303, u"Fechar"},
    {2304, u"Cancelar"},
    {2305, u"Tentar Novamente"},
    {2306, u"Ignorar"},
    {2307, u"Ajuda"},
    {2308, u"Mais"},
    {2309, u"Copiar"},
    {2503, u"Sobre "},
    {2601, u"Excluir filtro"},
    {2602, u"Excluir ordem"},
    {2603, u"Exluir pesquisa"},
    {2604, u"Pesquisar o primeiro registro"},
    {2605, u"Pesquisar o registro anterior"},
    {2606, u"Pesquisar o próximo registro"},
    {2607, u"Pesquisar o último registro"},
    {2701, u"Não foi possível abrir a seguinte origem:"},
    {2702, u"Nenhuma ActiveConnection para dvw"},
    {2703, u"Não foi possível abrir a seguinte origem, porque não suporta marcadores "
           u"(Bookmarks):"},
    {2704, u"Não é possível anular um único campo. Anular o registo inteiro?"},
    {2705, u"O campo não admite valores nulos"},
    {2706, u"Erro ao abrir a DataSource"},
    {2707, u"Nenhuma ActiveConnection para cbo"},
    {2708, u"Pretende repor a entrada para \"[Val]\"?"},
    {2709, u"Entrada inválida"},
    {2710, u"Deixar LabelWidth inalterado (como apresentado)?"},
    {2711, u"Não é possível obter o objeto do formulário \"{0}\"."},
    {2712,
     u"A base de dados está aberta apenas para leitura: os registos não podem ser alterados."},
    {2713, u"As informações do sistema não estão disponíveis de momento."},
    {2714, u"{0}: {1} não é uma data."},
    {2715, u"{0}: {1} não é um número."},
    {2716, u"{0}: {1} não é um valor válido para este campo."},
    {2717, u"{0}: {1} está fora dos números que este campo aceita, de {2} a {3}."},
    {2718, u"{0}: o texto é mais longo que os {1} caracteres que o campo aceita."},
    {2719, u"Os registos desta tabela não podem ser alterados; novos registos podem ser "
           u"acrescentados no fim."},
    {2720, u"Guardar registo"},
    {2721, u"Novo registo"},
    {2722, u"Eliminar registo"},
    {2723, u"Atualizar registo"},
    {2724, u"Introduzir valor"},
    {2725, u"Tabela {0}: {1} refere-se a um registo de {2} que não existe."},
    {2726, u"Tabela {0}: {1} refere-se a um registo que não existe."},
    {2727, u"Tabela {0}: um valor refere-se a um registo que não existe."},
    {2728, u"Tabela {0}: registos de {1} ainda se referem ao registo."},
    {2729, u"Tabela {0}: outros registos ainda se referem ao registo."},
    {2730, u"Tabela {0}: {1} precisa de um valor."},
    {2731, u"Tabela {0}: um campo que precisa de um valor está vazio."},
    {2732, u"Tabela {0}: outro registo já tem este {1}."},
    {2733, u"Tabela {0}: outro registo já tem este valor."},
    {2734, u"Tabela {0}: a base de dados está bloqueada por outro utilizador ou programa; tente "
           u"novamente mais tarde."},
    {2735, u"A tabela {0} não aceitou a alteração: {1}"},
    {2736, u"{0}: {1} não está na lista."},
    {2737, u"Erro"},
    {2738, u"Atualizar"},
    {2739, u"Outro utilizador alterou este registo depois de ter sido lido.\n\nSim: guardar os "
           u"seus valores sobre os dele.\nNão: mostrar o registo guardado; as suas alterações são "
           u"descartadas.\nCancelar: manter as suas alterações por agora."},
    {2740, u"Outro utilizador eliminou este registo depois de ter sido lido. As suas alterações "
           u"ficam aqui até as anular."},
    {2741, u"A ligação ao servidor da base de dados perdeu-se; o registo não foi guardado.\n\nSim: "
           u"ligar novamente e guardar o registo.\nNão: manter as suas alterações aqui por agora."},
    {2742, u"O ficheiro da base de dados %1 foi movido ou substituído depois de aberto; o registo "
           u"não foi guardado.\n\nSim: abrir o ficheiro que está lá agora e guardar o registo "
           u"nele.\nNão: manter as suas alterações aqui por agora."},
    {2743, u"A ligação ao servidor da base de dados perdeu-se.\n\nSim: ligar novamente e ler os "
           u"registos de novo.\nNão: deixar a janela como está."},
    {2744,
     u"O ficheiro da base de dados %1 foi movido ou substituído depois de aberto: a janela lê "
     u"o ficheiro como era, e nada pode ser guardado nele.\n\nSim: abrir o ficheiro que está "
     u"lá agora e ler os seus registos.\nNão: deixar a janela como está."},
    {2745, u"Ler registos"},
    {2746, u"A ligação está ocupada com uma instrução que ainda está em execução. Tente novamente "
           u"quando terminar, ou interrompa-a com Esc na respetiva janela."},
    {2747, u"Cancelado: a tabela mostra os registos como antes."},
    {2748, u"A guardar o registo… Esc interrompe a espera e mantém as suas alterações."},
    {2749, u"A eliminar o registo… Esc interrompe a espera e mantém o registo."},
    {2750, u"A gravação foi abandonada, mas o servidor pode tê-la recebido e pode ainda executá-la "
           u"quando responder.\n\nSim: ligar de novo; o registo é lido e gravado, a menos que já "
           u"contenha as suas alterações.\nNão: manter as alterações aqui por agora."},
    {2751, u"A gravação abandonada antes chegou ao servidor: o registo está gravado com as suas "
           u"alterações."},
    {2752, u"Ligado de novo, mas o registo editado não está entre os lidos agora (outro utilizador "
           u"pode tê-lo eliminado ou alterado a sua chave). O que escreveu não foi gravado:\n\n%1"},
    {2753, u"Guardar as alterações do registo atual antes de ler os registos novamente?"},
    {2756, u"A ligar novamente… Esc interrompe a espera."},
    {2757, u"A ler os registos… Esc interrompe a espera."},
    {2790, u"O ficheiro da base de dados %1 foi eliminado depois de aberto; o registo não foi "
           u"guardado. As suas alterações ficam aqui até as anular."},
    {2791, u"O ficheiro da base de dados %1 foi eliminado depois de aberto: a janela mostra o "
           u"ficheiro como foi lido, e nada pode ser guardado nele."},
    {2792, u"Os registos mostrados aqui não podem ser alterados: a base de dados não os pode "
           u"voltar a escrever (uma vista ou uma consulta sem a chave de uma tabela)."},
};
} // namespace

// The id is the whole key under which these texts are kept. 0x0816 and 0x0416 share the low part
// 0x16, which marks Portuguese, and differ in the part above it, which marks the country.
// findStringBlock compares the full value, so neither table stands in for the other: a text left
// out here is not looked up in the Brazilian one, but reads as empty, or its block is missing
// altogether. A caller that wants such a fallback has to ask a second time with the other id. The
// id must also stay unique among the listed tables, since a second table with the same id would
// replace the first.
const StringTable portuguesePortugalStrings{0x0816, entries};

} // namespace rok2::resources
