// Portuguese (Brazil): the library's texts by number.

#include "rok2/resources/stringtable.h"

namespace rok2::resources {

namespace {
// Supplies the Brazilian Portuguese wording as constant data: pairs of a number and a UTF-16 text,
// with no code here that acts on them. The table object at the end ties the array to its language
// id, and stringTables() lists that object. The first findStringBlock call copies each text into a
// QString, and lookups from then on read the copies, not this array. The number alone decides
// where a text lands: 2102 goes to block 2102 / 16 + 1 = 132, entry 2102 % 16 = 6. Array order
// matters only if a number is repeated, when the later text overwrites the earlier one.
const StringEntry entries[] = {
    {2102, u"Você pode definir a propriedade DataSource para se conectar a um DataEnvironment."},
    {2103, u"Você pode definir a propriedade DataMember para selecionar um membro do DataSource "
           u"ou pode definir a propriedade RecordSource ou SqlFrom para usar a primeira conexão "
           u"do DataSource com seu próprio comando ou tabela."},
    {2104, u"Você pode selecionar as páginas de propriedades para adicionar colunas ao dvw."},
    {2105, u"Você pode usar o suplemento RokMaster para adicionar controles ao dvw."},
    {2106, u"Os controles conectados estão marcados"},
    {2107, u"Exibe o status do registro, pressione para salvar"},
    {2201, u"Exibição de formulário"},
    {2202, u"Exibição de grade"},
    {2203, u""},
    {2204, u"Novo registro (Ctrl+[+])"},
    {2205, u"Excluir registro (Ctrl+[-])"},
    {2206, u"Desfazer (Ctrl+Z)"},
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
    {2703, u"Não foi possível abrir a seguinte origem, pois ela não oferece suporte a "
           u"indicadores (Bookmarks):"},
    {2704, u"Não é possível desfazer um único campo. Desfazer o registro inteiro?"},
    {2705, u"O campo não aceita valores nulos"},
    {2706, u"Erro ao abrir o DataSource"},
    {2707, u"Nenhuma ActiveConnection para cbo"},
    {2708, u"Deseja restaurar a entrada para \"[Val]\"?"},
    {2709, u"Entrada inválida"},
    {2710, u"Deixar LabelWidth inalterado (como mostrado)?"},
    {2711, u"Não é possível obter o objeto do formulário \"{0}\"."},
    {2712,
     u"O banco de dados está aberto somente para leitura: os registros não podem ser alterados."},
    {2713, u"As informações do sistema não estão disponíveis no momento."},
    {2714, u"{0}: {1} não é uma data."},
    {2715, u"{0}: {1} não é um número."},
    {2716, u"{0}: {1} não é um valor válido para este campo."},
    {2717, u"{0}: {1} está fora dos números que este campo aceita, de {2} a {3}."},
    {2718, u"{0}: o texto é mais longo que os {1} caracteres que o campo aceita."},
    {2719, u"Os registros desta tabela não podem ser alterados; novos registros podem ser "
           u"adicionados no final."},
    {2720, u"Salvar registro"},
    {2721, u"Novo registro"},
    {2722, u"Excluir registro"},
    {2723, u"Atualizar registro"},
    {2724, u"Inserir valor"},
    {2725, u"Tabela {0}: {1} se refere a um registro de {2} que não existe."},
    {2726, u"Tabela {0}: {1} se refere a um registro que não existe."},
    {2727, u"Tabela {0}: um valor se refere a um registro que não existe."},
    {2728, u"Tabela {0}: registros de {1} ainda se referem ao registro."},
    {2729, u"Tabela {0}: outros registros ainda se referem ao registro."},
    {2730, u"Tabela {0}: {1} precisa de um valor."},
    {2731, u"Tabela {0}: um campo que precisa de um valor está vazio."},
    {2732, u"Tabela {0}: outro registro já tem este {1}."},
    {2733, u"Tabela {0}: outro registro já tem este valor."},
    {2734, u"Tabela {0}: o banco de dados está bloqueado por outro usuário ou programa; tente "
           u"novamente mais tarde."},
    {2735, u"A tabela {0} não aceitou a alteração: {1}"},
    {2736, u"{0}: {1} não está na lista."},
    {2737, u"Erro"},
    {2738, u"Atualizar"},
    {2739, u"Outro usuário alterou este registro depois que ele foi lido.\n\nSim: salvar seus "
           u"valores sobre os dele.\nNão: mostrar o registro salvo; suas alterações são "
           u"descartadas.\nCancelar: manter suas alterações por enquanto."},
    {2740, u"Outro usuário excluiu este registro depois que ele foi lido. Suas alterações ficam "
           u"aqui até que você as desfaça."},
    {2741,
     u"A conexão com o servidor de banco de dados foi perdida; o registro não foi salvo.\n\nSim: "
     u"conectar novamente e salvar o registro.\nNão: manter suas alterações aqui por enquanto."},
    {2742, u"O arquivo de banco de dados %1 foi movido ou substituído depois de aberto; o registro "
           u"não foi salvo.\n\nSim: abrir o arquivo que está lá agora e salvar o registro nele.\n"
           u"Não: manter suas alterações aqui por enquanto."},
    {2743, u"A conexão com o servidor de banco de dados foi perdida.\n\nSim: conectar novamente e "
           u"ler os registros de novo.\nNão: deixar a janela como está."},
    {2744,
     u"O arquivo de banco de dados %1 foi movido ou substituído depois de aberto: a janela lê "
     u"o arquivo como ele era, e nada pode ser salvo nele.\n\nSim: abrir o arquivo que está "
     u"lá agora e ler os seus registros.\nNão: deixar a janela como está."},
    {2745, u"Ler registros"},
    {2746, u"A conexão está ocupada com uma instrução que ainda está em execução. Tente novamente "
           u"quando ela terminar, ou interrompa-a com Esc na janela dela."},
    {2747, u"Cancelado: a tabela mostra seus registros como antes."},
    {2748, u"Salvando o registro… Esc interrompe a espera e mantém suas alterações."},
    {2749, u"Excluindo o registro… Esc interrompe a espera e mantém o registro."},
    {2750,
     u"O salvamento foi abandonado, mas o servidor pode tê-lo recebido e ainda pode executá-lo "
     u"quando responder.\n\nSim: conectar de novo; o registro é lido e salvo, a menos que já "
     u"contenha suas alterações.\nNão: manter suas alterações aqui por enquanto."},
    {2751, u"O salvamento abandonado antes chegou ao servidor: o registro está salvo com suas "
           u"alterações."},
    {2752,
     u"Conectado de novo, mas o registro editado não está entre os lidos agora (outro usuário "
     u"pode tê-lo excluído ou mudado sua chave). O que você digitou não foi salvo:\n\n%1"},
    {2753, u"Salvar as alterações do registro atual antes de ler os registros novamente?"},
    {2756, u"Conectando novamente… Esc interrompe a espera."},
    {2757, u"Lendo os registros… Esc interrompe a espera."},
    {2790, u"O arquivo de banco de dados %1 foi excluído depois de aberto; o registro não foi "
           u"salvo. Suas alterações ficam aqui até que você as desfaça."},
    {2791, u"O arquivo de banco de dados %1 foi excluído depois de aberto: a janela mostra o "
           u"arquivo como foi lido, e nada pode ser salvo nele."},
    {2792, u"Os registros mostrados aqui não podem ser alterados: o banco de dados não pode "
           u"gravá-los de volta (uma visão ou uma consulta sem a chave de uma tabela)."},
};
} // namespace

// The span takes its address and length from the array, so a new entry needs no count to be
// updated, and the texts are not copied at this point. A const object at namespace scope would by
// itself be private to this source file; the extern declaration in stringtable.h gives it external
// linkage, so the include must stay or stringtable.cpp could not link to it. The array needs no
// such declaration: it sits in an unnamed namespace, which is why the other language files can
// also call theirs `entries` without a clash.
const StringTable portugueseBrazilStrings{0x0416, entries};

} // namespace rok2::resources
