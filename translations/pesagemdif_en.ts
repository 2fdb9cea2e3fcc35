<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="pt_BR">
<context>
    <name>station::FluxoPesagemDIF</name>
    <message>
        <source>Sem espaço em disco para o banco de dados: nada foi gravado. Libere espaço no disco e repita a operação.</source>
        <translation>No disk space left for the database: nothing was saved. Free disk space and repeat the operation.</translation>
    </message>
    <message>
        <source>O banco de dados não aceita gravação (pasta ou arquivo sem permissão de escrita): nada foi gravado. Corrija a permissão e repita a operação.</source>
        <translation>The database does not accept writes (folder or file without write permission): nothing was saved. Fix the permission and repeat the operation.</translation>
    </message>
    <message>
        <source>Falha de leitura ou gravação nos arquivos do banco de dados: nada foi gravado. Verifique o disco e repita a operação.</source>
        <translation>Reading or writing the database files failed: nothing was saved. Check the disk and repeat the operation.</translation>
    </message>
    <message>
        <source>Sem comunicação com o banco de dados: aguardando o servidor voltar..</source>
        <translation>No communication with the database: waiting for the server to come back..</translation>
    </message>
    <message>
        <source>Comunicação com o banco de dados restabelecida.</source>
        <translation>Communication with the database restored.</translation>
    </message>
    <message>
        <source>A pesagem da banda %1 não foi gravada: coloque a banda na balança novamente.</source>
        <translation>The weighing of half %1 was not saved: place the half on the scale again.</translation>
    </message>
    <message>
        <source>A pesagem da banda %1 foi gravada antes da falta de comunicação.</source>
        <translation>The weighing of half %1 was saved before communication was lost.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; não é um número inteiro válido</source>
        <translation>&apos;%1&apos; is not a valid whole number</translation>
    </message>
    <message>
        <source>&quot;) e na Data Abate (&quot;%1&quot;) . Por Favor verifique.</source>
        <translation>&quot;) on the Slaughter Date (&quot;%1&quot;) . Please check.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade (&quot;</source>
        <translation>WARNING! No slaughter record was found for the Traceability Label (&quot;</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (&quot;</source>
        <translation>WARNING! No slaughter record was found for the Badge (&quot;</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por favor verifique.</source>
        <translation>OPERATION NOT ALLOWED! Automatic classification of half A not given . Please check.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda B não informada . Por favor verifique.</source>
        <translation>OPERATION NOT ALLOWED! Automatic classification of half B not given . Please check.</translation>
    </message>
    <message>
        <source>Aguardando Pesagem .. (ocorrências de outra carcaça descartadas: %1)</source>
        <translation>Waiting for Weighing .. (occurrences typed for another carcass dropped: %1)</translation>
    </message>
    <message>
        <source>Aguardando Pesagem .. </source>
        <translation>Waiting for Weighing .. </translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.</source>
        <translation>OPERATION NOT ALLOWED! Label already Classified.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF.</source>
        <translation>OPERATION NOT ALLOWED! Label already Classified at the DIF.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.</source>
        <translation>OPERATION NOT ALLOWED! Label already Classified at the DIF for Half B.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada para Banda B.</source>
        <translation>OPERATION NOT ALLOWED! Label already Classified for Half B.</translation>
    </message>
    <message>
        <source>Informe a Etiqueta.</source>
        <translation>Enter the Label.</translation>
    </message>
    <message>
        <source>É Necessário informar o terminal do DIF nos parâmetros de produção.</source>
        <translation>The DIF terminal must be set in the production parameters.</translation>
    </message>
    <message>
        <source>Erro ao Registrar Pesagem</source>
        <translation>Error Recording Weighing</translation>
    </message>
    <message>
        <source>Classificação Pesagem não cadastrada para a empresa selecionada.</source>
        <translation>Weight Class not registered for the selected company.</translation>
    </message>
    <message>
        <source>Peso miníno inválido para está espécie!</source>
        <translation>Invalid minimum weight for this species!</translation>
    </message>
    <message>
        <source>Aguardando Leitura Crachá.. </source>
        <translation>Waiting for Badge Reading.. </translation>
    </message>
    <message>
        <source>Ocorrência já informada para essa banda!</source>
        <translation>Occurrence already entered for this half!</translation>
    </message>
    <message>
        <source>Deseja Excluir a Ocorrência?</source>
        <translation>Delete the Occurrence?</translation>
    </message>
    <message>
        <source>Deseja estornar a ultima pesagem?</source>
        <translation>Reverse the last weighing?</translation>
    </message>
    <message>
        <source>As pesagens desta estação mudaram durante o estorno. Tente novamente.</source>
        <translation>This station&apos;s weighings changed during the reversal. Try again.</translation>
    </message>
    <message>
        <source>Atenção! Não foi possível localizar pesagens realizadas por esta Estação de Trabalho ou não foi realizada nenhuma pesagem.</source>
        <translation>Warning! No weighings made by this Workstation could be found, or no weighing was made.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não foi encontrado nenhum Registro Abate D.I.F. para estorno. Por favor verifique.</source>
        <translation>WARNING! No D.I.F. Slaughter Record was found to reverse. Please check.</translation>
    </message>
    <message>
        <source>Pesagem Estornada ..</source>
        <translation>Weighing Reversed ..</translation>
    </message>
    <message>
        <source>Enviando Rastreabilidade..</source>
        <translation>Sending Traceability..</translation>
    </message>
</context>
<context>
    <name>station::ServicosEstacaoPadrao</name>
    <message>
        <source>Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de Matéria-Prima - Aba Abate - Rastreabilidade - Ponto de Controle</source>
        <translation>Warning! Automated Classification API 2.0 not set in the Raw Material Parameters - Slaughter tab - Traceability - Control Point</translation>
    </message>
    <message>
        <source>Atenção! Falha ao obter a Qualidade Automática! Verifique a integração </source>
        <translation>Warning! Failed to get the Automatic Quality! Check the integration </translation>
    </message>
    <message>
        <source>Erro: Retorno vazio.</source>
        <translation>Error: Empty reply.</translation>
    </message>
    <message>
        <source>Erro: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>Erro: Bloco Data não encontrado.</source>
        <translation>Error: Data block not found.</translation>
    </message>
    <message>
        <source>Atenção! Qualidade da carcaça não localizada! </source>
        <translation>Warning! Carcass quality not found! </translation>
    </message>
</context>
<context>
    <name>TF_DetailGrid5</name>
    <message>
        <source>Deseja excluir registro?</source>
        <translation>Do you delete record?</translation>
    </message>
    <message>
        <source>Dados alterados. Deseja gravar o registro?</source>
        <translation>Do you save record?</translation>
    </message>
    <message>
        <source>&amp;Novo</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>Gravar e inserir um registro</source>
        <translation>Save and insert a record</translation>
    </message>
    <message>
        <source>&amp;Grava</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Gravar e fechar a tela</source>
        <translation>Save and close the screen</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&amp;Adiciona</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>&amp;Modifica</source>
        <translation>&amp;Modify</translation>
    </message>
    <message>
        <source>&amp;Exclui</source>
        <translation>&amp;Delete</translation>
    </message>
</context>
<context>
    <name>station::TF_PesagemDIF</name>
    <message>
        <source>Reimprimir (F3)</source>
        <translation>Reprint (F3)</translation>
    </message>
    <message>
        <source>Imprime outra vez a última etiqueta deste terminal</source>
        <translation>Prints this terminal&apos;s last label again</translation>
    </message>
    <message>
        <source>Relatórios em espera: %1</source>
        <translation>Reports waiting: %1</translation>
    </message>
    <message>
        <source>Relatórios de rastreabilidade deste terminal que falharam hoje; clique para enviá-los de novo</source>
        <translation>This terminal&apos;s traceability reports that failed today; click to send them again</translation>
    </message>
    <message>
        <source>Nenhuma etiqueta deste terminal para reimprimir.</source>
        <translation>No label of this terminal to reprint.</translation>
    </message>
    <message>
        <source>Reimprimindo etiqueta: crachá %1, banda %2..</source>
        <translation>Reprinting label: badge %1, half %2..</translation>
    </message>
    <message>
        <source>Reenviando relatórios em espera..</source>
        <translation>Sending the waiting reports again..</translation>
    </message>
    <message>
        <source>O serviço de rastreabilidade não aceitou os relatórios: %1 enviados, %2 em espera.</source>
        <translation>The traceability service did not accept the reports: %1 sent, %2 waiting.</translation>
    </message>
    <message>
        <source>Relatórios em espera enviados: %1.</source>
        <translation>Waiting reports sent: %1.</translation>
    </message>
    <message>
        <source>Neste terminal no dia de abate: %1 metades, %2 kg</source>
        <translation>This terminal on the slaughter day: %1 halves, %2 kg</translation>
    </message>
    <message>
        <source>&amp;Parar Pesagem</source>
        <translation>&amp;Stop Weighing</translation>
    </message>
    <message>
        <source>Não Existem Endereços cadastrados para câmaras de sequestro. Por favor acessar o cadastro de câmaras, definir pelo menos uma câmara com o tipo &quot;Carcaça Sequestro&quot; e incluir os respectivos endereços</source>
        <translation>There are no addresses registered for holding chambers. Please open the chamber register, define at least one chamber of the type &quot;Carcaça Sequestro&quot; and add its addresses</translation>
    </message>
    <message>
        <source>Pesagem DIF</source>
        <translation>Pesagem DIF</translation>
    </message>
    <message>
        <source>&amp;Iniciar Pesagem</source>
        <translation>&amp;Start Weighing</translation>
    </message>
    <message>
        <source>&amp;Estornar</source>
        <translation>&amp;Reverse</translation>
    </message>
    <message>
        <source>&amp;Configurar Balança</source>
        <translation>&amp;Configure Scale</translation>
    </message>
    <message>
        <source>&amp;Configurar &amp;Leitor</source>
        <translation>&amp;Configure &amp;Reader</translation>
    </message>
    <message>
        <source>Etiqueta Crachá</source>
        <translation>Badge Label</translation>
    </message>
    <message>
        <source>F2 - Manual </source>
        <translation>F2 - Manual </translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Destino</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Tipificação</source>
        <translation>Typing</translation>
    </message>
    <message>
        <source>Qualidade</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Endereço</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Banda</source>
        <translation>Half</translation>
    </message>
    <message>
        <source>Ocorrência</source>
        <translation>Occurrence</translation>
    </message>
    <message>
        <source>Lote</source>
        <translation>Lot</translation>
    </message>
    <message>
        <source>Pecuarista</source>
        <translation>Rancher</translation>
    </message>
    <message>
        <source>Seq. Abate</source>
        <translation>Slaughter Seq.</translation>
    </message>
    <message>
        <source>Gênero</source>
        <translation>Gender</translation>
    </message>
    <message>
        <source>Bruto</source>
        <translation>Gross</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tare</translation>
    </message>
    <message>
        <source>Líquido</source>
        <translation>Net</translation>
    </message>
    <message>
        <source>CONFIRMAR</source>
        <translation>CONFIRM</translation>
    </message>
    <message>
        <source>Estabilizando Peso..</source>
        <translation>Stabilising Weight..</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Sequência</source>
        <translation>Sequence</translation>
    </message>
    <message>
        <source>Peso</source>
        <translation>Weight</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Estornar Pesagem</source>
        <translation>Reverse Weighing</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaBase</name>
    <message>
        <source>Pesquisa </source>
        <translation>Search </translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Tabela</source>
        <translation>&amp;Table</translation>
    </message>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>Pesquisar</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaColunas</name>
    <message>
        <source>Contendo</source>
        <translation>Containing</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Upper case</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>&amp;Lower case</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Exact</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaGlobal</name>
    <message>
        <source>Conteúdo</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Starting with</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Ending with</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>Filter error!</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaGlobal5Report</name>
    <message>
        <source>Selecionar Todos</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invert Selection</translation>
    </message>
    <message>
        <source>Ativos</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Inativos</source>
        <translation>Inactive</translation>
    </message>
    <message>
        <source>Informe uma das situações, &quot;Ativo&quot; ou &quot;Inativo&quot; !</source>
        <translation>Choose one of the states, &quot;Active&quot; or &quot;Inactive&quot; !</translation>
    </message>
    <message>
        <source>Informação</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>station::LacoPesagem</name>
    <message>
        <source>Estabilizando Peso..</source>
        <translation>Stabilising Weight..</translation>
    </message>
    <message>
        <source>Aguardando Pesagem..</source>
        <translation>Waiting for Weighing..</translation>
    </message>
    <message>
        <source>Confirmando Pesagem..</source>
        <translation>Confirming Weighing..</translation>
    </message>
    <message>
        <source>Erro na Rotina de Pesagem Genérica. Erro:</source>
        <translation>Error in the Generic Weighing Routine. Error:</translation>
    </message>
    <message>
        <source>Sem comunicação com a balança: %1</source>
        <translation>No communication with the scale: %1</translation>
    </message>
    <message>
        <source>Comunicação com a balança restabelecida</source>
        <translation>Communication with the scale restored</translation>
    </message>
</context>
<context>
    <name>station::TF_PesagemDIFConfiguracao</name>
    <message>
        <source>Configurações</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>&amp;Confirmar</source>
        <translation>&amp;Confirm</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tare</translation>
    </message>
    <message>
        <source>Pesagem Automática</source>
        <translation>Automatic Weighing</translation>
    </message>
    <message>
        <source>Sim</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Não</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Pesagem</source>
        <translation>Weighing</translation>
    </message>
    <message>
        <source>Entrada</source>
        <translation>Entry</translation>
    </message>
    <message>
        <source>Saída</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>station::DialogoPortaSerial</name>
    <message>
        <source>Configuração da porta %1</source>
        <translation>Setup of port %1</translation>
    </message>
    <message>
        <source>Nenhuma</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Par</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>Ímpar</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Marca</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>Espaço</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Nenhum</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>Porta</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Velocidade</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Bits de dados</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>Paridade</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Bits de parada</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>Controle de fluxo</source>
        <translation>Flow control</translation>
    </message>
</context>
<context>
    <name>station::PainelPeso</name>
    <message>
        <source>ESTÁVEL</source>
        <translation>STABLE</translation>
    </message>
    <message>
        <source>EM MOVIMENTO</source>
        <translation>IN MOTION</translation>
    </message>
    <message>
        <source>ABAIXO DO MÍNIMO</source>
        <translation>BELOW MINIMUM</translation>
    </message>
    <message>
        <source>SEM LEITURA</source>
        <translation>NO READING</translation>
    </message>
</context>
<context>
    <name>peripherals::VigiaBalanca</name>
    <message>
        <source>a ligação falhou</source>
        <translation>the connection failed</translation>
    </message>
    <message>
        <source>a balança não envia leituras há %1 s</source>
        <translation>the scale has sent no reading for %1 s</translation>
    </message>
    <message>
        <source>ligação encerrada</source>
        <translation>connection closed</translation>
    </message>
</context>
<context>
    <name>PortasDispositivo</name>
    <message>
        <source>A balança recusou a conexão. Confira o endereço e a porta parametrizados e se a balança está ligada.</source>
        <translation>The scale refused the connection. Check the configured address and port, and that the scale is switched on.</translation>
    </message>
    <message>
        <source>O endereço da balança não foi encontrado na rede. Confira o endereço parametrizado.</source>
        <translation>The scale&apos;s address was not found on the network. Check the configured address.</translation>
    </message>
    <message>
        <source>A balança não respondeu a tempo.</source>
        <translation>The scale did not answer in time.</translation>
    </message>
    <message>
        <source>Não foi possível comunicar com a balança pela rede. Confira a rede do terminal.</source>
        <translation>The scale could not be reached over the network. Check the terminal&apos;s network.</translation>
    </message>
</context>
</TS>
