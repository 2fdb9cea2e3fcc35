<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="pt_BR">
<context>
    <name>station::FluxoPesagemDIF</name>
    <message>
        <source>Sem espaço em disco para o banco de dados: nada foi gravado. Libere espaço no disco e repita a operação.</source>
        <translation>Sin espacio en disco para la base de datos: no se grabó nada. Libere espacio en el disco y repita la operación.</translation>
    </message>
    <message>
        <source>O banco de dados não aceita gravação (pasta ou arquivo sem permissão de escrita): nada foi gravado. Corrija a permissão e repita a operação.</source>
        <translation>La base de datos no acepta grabación (carpeta o archivo sin permiso de escritura): no se grabó nada. Corrija el permiso y repita la operación.</translation>
    </message>
    <message>
        <source>Falha de leitura ou gravação nos arquivos do banco de dados: nada foi gravado. Verifique o disco e repita a operação.</source>
        <translation>Falla de lectura o grabación en los archivos de la base de datos: no se grabó nada. Verifique el disco y repita la operación.</translation>
    </message>
    <message>
        <source>Sem comunicação com o banco de dados: aguardando o servidor voltar..</source>
        <translation>Sin comunicación con la base de datos: esperando que el servidor vuelva..</translation>
    </message>
    <message>
        <source>Comunicação com o banco de dados restabelecida.</source>
        <translation>Comunicación con la base de datos restablecida.</translation>
    </message>
    <message>
        <source>A pesagem da banda %1 não foi gravada: coloque a banda na balança novamente.</source>
        <translation>El pesaje de la media canal %1 no se grabó: coloque la media canal en la balanza nuevamente.</translation>
    </message>
    <message>
        <source>A pesagem da banda %1 foi gravada antes da falta de comunicação.</source>
        <translation>El pesaje de la media canal %1 se grabó antes de la falta de comunicación.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; não é um número inteiro válido</source>
        <translation>&apos;%1&apos; no es un número entero válido</translation>
    </message>
    <message>
        <source>&quot;) e na Data Abate (&quot;%1&quot;) . Por Favor verifique.</source>
        <translation>&quot;) y en la Fecha de Faena (&quot;%1&quot;) . Por favor verifique.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade (&quot;</source>
        <translation>¡ATENCIÓN! No se encontró el Registro de Faena para la Etiqueta de Trazabilidad (&quot;</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (&quot;</source>
        <translation>¡ATENCIÓN! No se encontró el Registro de Faena para el Gafete (&quot;</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por favor verifique.</source>
        <translation>¡OPERACIÓN NO PERMITIDA! Clasificación automática de la media canal A no informada . Por favor verifique.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda B não informada . Por favor verifique.</source>
        <translation>¡OPERACIÓN NO PERMITIDA! Clasificación automática de la media canal B no informada . Por favor verifique.</translation>
    </message>
    <message>
        <source>Aguardando Pesagem .. (ocorrências de outra carcaça descartadas: %1)</source>
        <translation>Esperando Pesaje .. (ocurrencias de otra canal descartadas: %1)</translation>
    </message>
    <message>
        <source>Aguardando Pesagem .. </source>
        <translation>Esperando Pesaje .. </translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.</source>
        <translation>¡OPERACIÓN NO PERMITIDA! Etiqueta ya Clasificada.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF.</source>
        <translation>¡OPERACIÓN NO PERMITIDA! Etiqueta ya Clasificada en el DIF.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.</source>
        <translation>¡OPERACIÓN NO PERMITIDA! Etiqueta ya Clasificada en el DIF para la Media Canal B.</translation>
    </message>
    <message>
        <source>OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada para Banda B.</source>
        <translation>¡OPERACIÓN NO PERMITIDA! Etiqueta ya Clasificada para la Media Canal B.</translation>
    </message>
    <message>
        <source>Informe a Etiqueta.</source>
        <translation>Informe la Etiqueta.</translation>
    </message>
    <message>
        <source>É Necessário informar o terminal do DIF nos parâmetros de produção.</source>
        <translation>Es necesario informar el terminal del DIF en los parámetros de producción.</translation>
    </message>
    <message>
        <source>Erro ao Registrar Pesagem</source>
        <translation>Error al Registrar Pesaje</translation>
    </message>
    <message>
        <source>Classificação Pesagem não cadastrada para a empresa selecionada.</source>
        <translation>Clasificación de Pesaje no registrada para la empresa seleccionada.</translation>
    </message>
    <message>
        <source>Peso miníno inválido para está espécie!</source>
        <translation>¡Peso mínimo inválido para esta especie!</translation>
    </message>
    <message>
        <source>Aguardando Leitura Crachá.. </source>
        <translation>Esperando Lectura de Gafete.. </translation>
    </message>
    <message>
        <source>Ocorrência já informada para essa banda!</source>
        <translation>¡Ocurrencia ya informada para esta media canal!</translation>
    </message>
    <message>
        <source>Deseja Excluir a Ocorrência?</source>
        <translation>¿Desea Eliminar la Ocurrencia?</translation>
    </message>
    <message>
        <source>Deseja estornar a ultima pesagem?</source>
        <translation>¿Desea revertir el último pesaje?</translation>
    </message>
    <message>
        <source>As pesagens desta estação mudaram durante o estorno. Tente novamente.</source>
        <translation>Los pesajes de esta estación cambiaron durante la reversión. Intente de nuevo.</translation>
    </message>
    <message>
        <source>Atenção! Não foi possível localizar pesagens realizadas por esta Estação de Trabalho ou não foi realizada nenhuma pesagem.</source>
        <translation>¡Atención! No fue posible localizar pesajes realizados por esta Estación de Trabajo o no se realizó ningún pesaje.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não foi encontrado nenhum Registro Abate D.I.F. para estorno. Por favor verifique.</source>
        <translation>¡ATENCIÓN! No se encontró ningún Registro de Faena D.I.F. para revertir. Por favor verifique.</translation>
    </message>
    <message>
        <source>Pesagem Estornada ..</source>
        <translation>Pesaje Revertido ..</translation>
    </message>
    <message>
        <source>Enviando Rastreabilidade..</source>
        <translation>Enviando Trazabilidad..</translation>
    </message>
</context>
<context>
    <name>station::ServicosEstacaoPadrao</name>
    <message>
        <source>Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de Matéria-Prima - Aba Abate - Rastreabilidade - Ponto de Controle</source>
        <translation>¡Atención! Api de Clasificación Automatizada 2.0 no informada en los Parámetros de Materia Prima - Pestaña Faena - Trazabilidad - Punto de Control</translation>
    </message>
    <message>
        <source>Atenção! Falha ao obter a Qualidade Automática! Verifique a integração </source>
        <translation>¡Atención! ¡Falla al obtener la Calidad Automática! Verifique la integración </translation>
    </message>
    <message>
        <source>Erro: Retorno vazio.</source>
        <translation>Error: Respuesta vacía.</translation>
    </message>
    <message>
        <source>Erro: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>Erro: Bloco Data não encontrado.</source>
        <translation>Error: Bloque Data no encontrado.</translation>
    </message>
    <message>
        <source>Atenção! Qualidade da carcaça não localizada! </source>
        <translation>¡Atención! ¡Calidad de la canal no encontrada! </translation>
    </message>
</context>
<context>
    <name>TF_DetailGrid5</name>
    <message>
        <source>Deseja excluir registro?</source>
        <translation>Desea borrar el registro?</translation>
    </message>
    <message>
        <source>Dados alterados. Deseja gravar o registro?</source>
        <translation>Desea gravar el registro?</translation>
    </message>
    <message>
        <source>&amp;Novo</source>
        <translation>&amp;Nuevo</translation>
    </message>
    <message>
        <source>Gravar e inserir um registro</source>
        <translation>Grabar e insertar un registro</translation>
    </message>
    <message>
        <source>&amp;Grava</source>
        <translation>&amp;Graba</translation>
    </message>
    <message>
        <source>Gravar e fechar a tela</source>
        <translation>Grabar y cerrar la pantalla</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>&amp;Adiciona</source>
        <translation>&amp;Agrega</translation>
    </message>
    <message>
        <source>&amp;Modifica</source>
        <translation>&amp;Modifica</translation>
    </message>
    <message>
        <source>&amp;Exclui</source>
        <translation>&amp;Borra</translation>
    </message>
</context>
<context>
    <name>station::TF_PesagemDIF</name>
    <message>
        <source>Reimprimir (F3)</source>
        <translation>Reimprimir (F3)</translation>
    </message>
    <message>
        <source>Imprime outra vez a última etiqueta deste terminal</source>
        <translation>Imprime otra vez la última etiqueta de este terminal</translation>
    </message>
    <message>
        <source>Relatórios em espera: %1</source>
        <translation>Informes en espera: %1</translation>
    </message>
    <message>
        <source>Relatórios de rastreabilidade deste terminal que falharam hoje; clique para enviá-los de novo</source>
        <translation>Informes de trazabilidad de este terminal que fallaron hoy; haga clic para enviarlos de nuevo</translation>
    </message>
    <message>
        <source>Nenhuma etiqueta deste terminal para reimprimir.</source>
        <translation>Ninguna etiqueta de este terminal para reimprimir.</translation>
    </message>
    <message>
        <source>Reimprimindo etiqueta: crachá %1, banda %2..</source>
        <translation>Reimprimiendo etiqueta: gafete %1, media canal %2..</translation>
    </message>
    <message>
        <source>Reenviando relatórios em espera..</source>
        <translation>Reenviando informes en espera..</translation>
    </message>
    <message>
        <source>O serviço de rastreabilidade não aceitou os relatórios: %1 enviados, %2 em espera.</source>
        <translation>El servicio de trazabilidad no aceptó los informes: %1 enviados, %2 en espera.</translation>
    </message>
    <message>
        <source>Relatórios em espera enviados: %1.</source>
        <translation>Informes en espera enviados: %1.</translation>
    </message>
    <message>
        <source>Neste terminal no dia de abate: %1 metades, %2 kg</source>
        <translation>En este terminal en el día de faena: %1 medias canales, %2 kg</translation>
    </message>
    <message>
        <source>&amp;Parar Pesagem</source>
        <translation>&amp;Detener Pesaje</translation>
    </message>
    <message>
        <source>Não Existem Endereços cadastrados para câmaras de sequestro. Por favor acessar o cadastro de câmaras, definir pelo menos uma câmara com o tipo &quot;Carcaça Sequestro&quot; e incluir os respectivos endereços</source>
        <translation>No existen Direcciones registradas para cámaras de secuestro. Por favor acceda al registro de cámaras, defina al menos una cámara con el tipo &quot;Carcaça Sequestro&quot; e incluya las respectivas direcciones</translation>
    </message>
    <message>
        <source>Pesagem DIF</source>
        <translation>Pesagem DIF</translation>
    </message>
    <message>
        <source>&amp;Iniciar Pesagem</source>
        <translation>&amp;Iniciar Pesaje</translation>
    </message>
    <message>
        <source>&amp;Estornar</source>
        <translation>&amp;Revertir</translation>
    </message>
    <message>
        <source>&amp;Configurar Balança</source>
        <translation>&amp;Configurar Balanza</translation>
    </message>
    <message>
        <source>&amp;Configurar &amp;Leitor</source>
        <translation>&amp;Configurar &amp;Lector</translation>
    </message>
    <message>
        <source>Etiqueta Crachá</source>
        <translation>Etiqueta Gafete</translation>
    </message>
    <message>
        <source>F2 - Manual </source>
        <translation>F2 - Manual </translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Motivo</translation>
    </message>
    <message>
        <source>Destino</source>
        <translation>Destino</translation>
    </message>
    <message>
        <source>Tipificação</source>
        <translation>Tipificación</translation>
    </message>
    <message>
        <source>Qualidade</source>
        <translation>Calidad</translation>
    </message>
    <message>
        <source>Endereço</source>
        <translation>Dirección</translation>
    </message>
    <message>
        <source>Banda</source>
        <translation>Media Canal</translation>
    </message>
    <message>
        <source>Ocorrência</source>
        <translation>Ocurrencia</translation>
    </message>
    <message>
        <source>Lote</source>
        <translation>Lote</translation>
    </message>
    <message>
        <source>Pecuarista</source>
        <translation>Ganadero</translation>
    </message>
    <message>
        <source>Seq. Abate</source>
        <translation>Sec. Faena</translation>
    </message>
    <message>
        <source>Gênero</source>
        <translation>Género</translation>
    </message>
    <message>
        <source>Bruto</source>
        <translation>Bruto</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>Líquido</source>
        <translation>Neto</translation>
    </message>
    <message>
        <source>CONFIRMAR</source>
        <translation>CONFIRMAR</translation>
    </message>
    <message>
        <source>Estabilizando Peso..</source>
        <translation>Estabilizando Peso..</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Sequência</source>
        <translation>Secuencia</translation>
    </message>
    <message>
        <source>Peso</source>
        <translation>Peso</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Confirmación</translation>
    </message>
    <message>
        <source>Estornar Pesagem</source>
        <translation>Revertir Pesaje</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaBase</name>
    <message>
        <source>Pesquisa </source>
        <translation>Búsqueda </translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancela</translation>
    </message>
    <message>
        <source>&amp;Tabela</source>
        <translation>&amp;Tabla</translation>
    </message>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Buscar</translation>
    </message>
    <message>
        <source>Pesquisar</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancela</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaColunas</name>
    <message>
        <source>Contendo</source>
        <translation>Contiene</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Iniciado</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Finalizado</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Mayúsculas</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>Mi&amp;núsculas</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Idéntico</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaGlobal</name>
    <message>
        <source>Conteúdo</source>
        <translation>Contenido</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Iniciado por</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Finalizado por</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>¡Error en el filtro!</translation>
    </message>
</context>
<context>
    <name>dialogs::TF_PesquisaGlobal5Report</name>
    <message>
        <source>Selecionar Todos</source>
        <translation>Seleccionar Todos</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Desmarcar Todos</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invertir Selección</translation>
    </message>
    <message>
        <source>Ativos</source>
        <translation>Activos</translation>
    </message>
    <message>
        <source>Inativos</source>
        <translation>Inactivos</translation>
    </message>
    <message>
        <source>Informe uma das situações, &quot;Ativo&quot; ou &quot;Inativo&quot; !</source>
        <translation>Informe una de las situaciones, &quot;Activo&quot; o &quot;Inactivo&quot; !</translation>
    </message>
    <message>
        <source>Informação</source>
        <translation>Información</translation>
    </message>
</context>
<context>
    <name>station::LacoPesagem</name>
    <message>
        <source>Estabilizando Peso..</source>
        <translation>Estabilizando Peso..</translation>
    </message>
    <message>
        <source>Aguardando Pesagem..</source>
        <translation>Esperando Pesaje..</translation>
    </message>
    <message>
        <source>Confirmando Pesagem..</source>
        <translation>Confirmando Pesaje..</translation>
    </message>
    <message>
        <source>Erro na Rotina de Pesagem Genérica. Erro:</source>
        <translation>Error en la Rutina de Pesaje Genérica. Error:</translation>
    </message>
    <message>
        <source>Sem comunicação com a balança: %1</source>
        <translation>Sin comunicación con la balanza: %1</translation>
    </message>
    <message>
        <source>Comunicação com a balança restabelecida</source>
        <translation>Comunicación con la balanza restablecida</translation>
    </message>
</context>
<context>
    <name>station::TF_PesagemDIFConfiguracao</name>
    <message>
        <source>Configurações</source>
        <translation>Configuraciones</translation>
    </message>
    <message>
        <source>&amp;Confirmar</source>
        <translation>&amp;Confirmar</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>Pesagem Automática</source>
        <translation>Pesaje Automático</translation>
    </message>
    <message>
        <source>Sim</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>Não</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Pesagem</source>
        <translation>Pesaje</translation>
    </message>
    <message>
        <source>Entrada</source>
        <translation>Entrada</translation>
    </message>
    <message>
        <source>Saída</source>
        <translation>Salida</translation>
    </message>
</context>
<context>
    <name>station::DialogoPortaSerial</name>
    <message>
        <source>Configuração da porta %1</source>
        <translation>Configuración del puerto %1</translation>
    </message>
    <message>
        <source>Nenhuma</source>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>Par</source>
        <translation>Par</translation>
    </message>
    <message>
        <source>Ímpar</source>
        <translation>Impar</translation>
    </message>
    <message>
        <source>Marca</source>
        <translation>Marca</translation>
    </message>
    <message>
        <source>Espaço</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>Nenhum</source>
        <translation>Ninguno</translation>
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
        <translation>Puerto</translation>
    </message>
    <message>
        <source>Velocidade</source>
        <translation>Velocidad</translation>
    </message>
    <message>
        <source>Bits de dados</source>
        <translation>Bits de datos</translation>
    </message>
    <message>
        <source>Paridade</source>
        <translation>Paridad</translation>
    </message>
    <message>
        <source>Bits de parada</source>
        <translation>Bits de parada</translation>
    </message>
    <message>
        <source>Controle de fluxo</source>
        <translation>Control de flujo</translation>
    </message>
</context>
<context>
    <name>station::PainelPeso</name>
    <message>
        <source>ESTÁVEL</source>
        <translation>ESTABLE</translation>
    </message>
    <message>
        <source>EM MOVIMENTO</source>
        <translation>EN MOVIMIENTO</translation>
    </message>
    <message>
        <source>ABAIXO DO MÍNIMO</source>
        <translation>BAJO EL MÍNIMO</translation>
    </message>
    <message>
        <source>SEM LEITURA</source>
        <translation>SIN LECTURA</translation>
    </message>
</context>
<context>
    <name>peripherals::VigiaBalanca</name>
    <message>
        <source>a ligação falhou</source>
        <translation>la conexión falló</translation>
    </message>
    <message>
        <source>a balança não envia leituras há %1 s</source>
        <translation>la balanza no envía lecturas hace %1 s</translation>
    </message>
    <message>
        <source>ligação encerrada</source>
        <translation>conexión cerrada</translation>
    </message>
</context>
<context>
    <name>PortasDispositivo</name>
    <message>
        <source>A balança recusou a conexão. Confira o endereço e a porta parametrizados e se a balança está ligada.</source>
        <translation>La balanza rechazó la conexión. Verifique la dirección y el puerto parametrizados y si la balanza está encendida.</translation>
    </message>
    <message>
        <source>O endereço da balança não foi encontrado na rede. Confira o endereço parametrizado.</source>
        <translation>La dirección de la balanza no se encontró en la red. Verifique la dirección parametrizada.</translation>
    </message>
    <message>
        <source>A balança não respondeu a tempo.</source>
        <translation>La balanza no respondió a tiempo.</translation>
    </message>
    <message>
        <source>Não foi possível comunicar com a balança pela rede. Confira a rede do terminal.</source>
        <translation>No fue posible comunicarse con la balanza por la red. Verifique la red del terminal.</translation>
    </message>
</context>
</TS>
