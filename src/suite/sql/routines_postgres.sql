-- Server routines of the suite on PostgreSQL. A routine written
-- SCHEMA.PACKAGE.ROUTINE lives as SCHEMA.PACKAGE_ROUTINE. Package variables are
-- session settings (set_config with session scope).

CREATE FUNCTION velko.set_nls_parameters() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  -- Dates and numbers travel as typed values; the session needs no settings.
  RETURN;
END $$;

CREATE FUNCTION velko.pkg_velko_set_empresa(p_empresa numeric) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velko.empresa', coalesce(p_empresa::text, ''), false);
END $$;

CREATE FUNCTION velko.pkg_velko_get_empresa() RETURNS integer LANGUAGE sql AS $$
  SELECT NULLIF(current_setting('velko.empresa', true), '')::numeric::integer
$$;

CREATE FUNCTION velko.pkg_velko_set_tela(p_tela varchar) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velko.tela', upper(trim(coalesce(p_tela, ''))), false);
END $$;

CREATE FUNCTION velko.pkg_velko_get_tela() RETURNS varchar LANGUAGE sql AS $$
  SELECT NULLIF(current_setting('velko.tela', true), '')::varchar
$$;

-- The permission row of the session user on the current screen; rows for
-- every screen ('*') or every user ('*') count when there is no exact one.
CREATE FUNCTION velko.pkg_velko_permissao(p_coluna varchar) RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
  r velko_rh.permissao_tela%ROWTYPE;
BEGIN
  SELECT * INTO r
    FROM velko_rh.permissao_tela p
   WHERE upper(p.usuario) IN (upper(session_user::text), '*')
     AND upper(p.tela) IN (coalesce(NULLIF(current_setting('velko.tela', true), ''), '*'), '*')
   ORDER BY (p.tela = '*'), (p.usuario = '*')
   LIMIT 1;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  RETURN CASE p_coluna WHEN 'I' THEN r.no_insert WHEN 'U' THEN r.no_update ELSE r.no_delete END;
END $$;

CREATE FUNCTION velko.pkg_velko_get_no_insert() RETURNS integer LANGUAGE sql AS $$
  SELECT velko.pkg_velko_permissao('I')
$$;

CREATE FUNCTION velko.pkg_velko_get_no_update() RETURNS integer LANGUAGE sql AS $$
  SELECT velko.pkg_velko_permissao('U')
$$;

CREATE FUNCTION velko.pkg_velko_get_no_delete() RETURNS integer LANGUAGE sql AS $$
  SELECT velko.pkg_velko_permissao('D')
$$;

CREATE FUNCTION velko.pkg_erro_mensagem_erro(p_mensagem text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  r record;
  m text[];
BEGIN
  IF p_mensagem IS NULL THEN
    RETURN NULL;
  END IF;
  FOR r IN SELECT padrao, mensagem FROM velko.mensagem_erro_padrao ORDER BY ordem LOOP
    m := regexp_match(p_mensagem, r.padrao, 'i');
    IF m IS NOT NULL THEN
      RETURN replace(r.mensagem, '%1', coalesce(m[1], ''));
    END IF;
  END LOOP;
  RETURN p_mensagem;
END $$;

-- Inconsistencies found by the accounting routines of this session wait in a
-- temporary table until grava_inconsistencia writes them for the report.
CREATE FUNCTION velko_fis.pkg_inconsistencia_contabil_pendentes() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF to_regclass('pg_temp.velko_inconsistencia_pendente') IS NULL THEN
    CREATE TEMPORARY TABLE velko_inconsistencia_pendente (
      codigo_empresa numeric, data date, chave varchar(100), especie varchar(60),
      documento varchar(100), descricao_erro varchar(4000));
  END IF;
END $$;

CREATE FUNCTION velko_fis.pkg_inconsistencia_contabil_registra_inconsistencia(
    p_codigo_empresa numeric, p_data date, p_chave varchar, p_especie varchar,
    p_documento varchar, p_descricao_erro varchar) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM velko_fis.pkg_inconsistencia_contabil_pendentes();
  INSERT INTO pg_temp.velko_inconsistencia_pendente
    VALUES (p_codigo_empresa, p_data, p_chave, p_especie, p_documento, p_descricao_erro);
END $$;

CREATE FUNCTION velko_fis.pkg_inconsistencia_contabil_grava_inconsistencia() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM velko_fis.pkg_inconsistencia_contabil_pendentes();
  INSERT INTO velko_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro, usuario)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro, upper(session_user::text)
    FROM pg_temp.velko_inconsistencia_pendente;
  DELETE FROM pg_temp.velko_inconsistencia_pendente;
END $$;

CREATE FUNCTION velko_fis.pkg_inconsistencia_contabil_zera_inconsistencia() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM velko_fis.pkg_inconsistencia_contabil_pendentes();
  DELETE FROM pg_temp.velko_inconsistencia_pendente;
  DELETE FROM velko_fis.inconsistencia_contabilizacao WHERE usuario = upper(session_user::text);
END $$;

CREATE FUNCTION velko_ven.pkg_layout_exp_setar_data_utilizacao(p_id_layout_exp numeric) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  UPDATE velko_ven.layout_exp SET data_utilizacao = LOCALTIMESTAMP(0) WHERE id_layout_exp = p_id_layout_exp;
END $$;

CREATE FUNCTION velko_pcp.pkg_historico_horas_tabela_pcp_situacao_tabela_pcp(p_id_tabela_pcp numeric)
    RETURNS varchar LANGUAGE sql AS $$
  SELECT CAST(CASE (SELECT h.evento
                      FROM velko_pcp.historico_horas_tabela_pcp h
                     WHERE h.id_tabela_pcp = p_id_tabela_pcp
                     ORDER BY h.data_hora DESC, h.id_historico_horas_tabela_pcp DESC
                     LIMIT 1)
              WHEN 'I' THEN 'Iniciada'
              WHEN 'R' THEN 'Iniciada'
              WHEN 'P' THEN 'Pausada'
              WHEN 'F' THEN 'Finalizada'
              ELSE 'Não Iniciada' END AS varchar)
$$;

CREATE FUNCTION velko_pcp.pkg_lote_entrada_set_cancelando_impressao(p_valor numeric) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velko_pcp.cancelando_impressao', coalesce(p_valor::text, ''), false);
END $$;

CREATE FUNCTION velko_pcp.pkg_lote_entrada_get_cancelando_impressao() RETURNS integer LANGUAGE sql AS $$
  SELECT NULLIF(current_setting('velko_pcp.cancelando_impressao', true), '')::numeric::integer
$$;

CREATE FUNCTION velko_pcp.pkg_lote_entrada_set_motivo_nao_impressao(p_motivo varchar) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velko_pcp.motivo_nao_impressao', coalesce(p_motivo, ''), false);
END $$;

CREATE FUNCTION velko_pcp.pkg_lote_entrada_get_motivo_nao_impressao() RETURNS varchar LANGUAGE sql AS $$
  SELECT NULLIF(current_setting('velko_pcp.motivo_nao_impressao', true), '')::varchar
$$;

-- An input lot deleted while its label is being cancelled keeps its reason.
CREATE FUNCTION velko_pcp.trg_lote_entrada_cancelado() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF coalesce(velko_pcp.pkg_lote_entrada_get_cancelando_impressao(), 0) = 1 THEN
    INSERT INTO velko_pcp.lote_entrada_cancelado (id_lote_entrada, numero_caixa, motivo, data_cancelamento, usuario)
    VALUES (OLD.id_lote_entrada, OLD.numero_caixa, velko_pcp.pkg_lote_entrada_get_motivo_nao_impressao(),
            LOCALTIMESTAMP(0), upper(session_user::text));
  END IF;
  RETURN OLD;
END $$;

CREATE TRIGGER trg_lote_entrada_cancelado AFTER DELETE ON velko_pcp.lote_entrada
  FOR EACH ROW EXECUTE FUNCTION velko_pcp.trg_lote_entrada_cancelado();

CREATE FUNCTION velko_pcp.pkg_conta_corrente_lote_incluir(
    p_id_lote_entrada numeric, p_id_nota_fiscal numeric, p_id_item_nota_fiscal numeric,
    p_id_ordem_venda numeric, p_sequencial_pedido numeric, p_id_romaneio numeric,
    p_sequencial_produto numeric, p_codigo_almoxarifado numeric, p_numero_caixa varchar,
    p_data_movimento date, p_peso numeric, p_id_lote_origem numeric, p_tipo_movimento numeric,
    p_especie_movimento varchar, p_observacao varchar, p_entrada_saida varchar, p_quantidade numeric)
    RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO velko_pcp.conta_corrente_lote
         (id_conta_corrente_lote, id_lote_entrada, id_nota_fiscal, id_item_nota_fiscal, id_ordem_venda,
          sequencial_pedido, id_romaneio, sequencial_produto, codigo_almoxarifado, numero_caixa,
          data_movimento, peso, id_lote_origem, tipo_movimento, especie_movimento, observacao,
          entrada_saida, quantidade, data_criacao, usuario_criacao)
  VALUES (nextval('velko_pcp.sq_conta_corrente_lote'), p_id_lote_entrada, p_id_nota_fiscal, p_id_item_nota_fiscal,
          p_id_ordem_venda, p_sequencial_pedido, p_id_romaneio, p_sequencial_produto, p_codigo_almoxarifado,
          p_numero_caixa, p_data_movimento, p_peso, p_id_lote_origem, p_tipo_movimento, p_especie_movimento,
          p_observacao, p_entrada_saida, p_quantidade, LOCALTIMESTAMP(0), upper(session_user::text));
END $$;

-- datahora arrives as the workstation wrote it ("dd/mm/yyyy  hh:mm:ss"); a text
-- that cannot be read is logged with the server clock instead.
CREATE FUNCTION velko_mat.pkg_integracao_log_inserir_log_ecotrace(
    p_id_integracao_recurso numeric, p_datahora varchar, p_identificador varchar, p_chave numeric,
    p_situacao varchar, p_json_envio text, p_json_retorno text, p_mensagem_retorno text)
    RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  v_texto text := regexp_replace(trim(coalesce(p_datahora, '')), '\s+', ' ', 'g');
  v_data timestamp(0);
BEGIN
  BEGIN
    IF v_texto ~ '^\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}(:\d{2})?$' THEN
      v_data := to_timestamp(v_texto, 'DD/MM/YYYY HH24:MI:SS')::timestamp(0);
    ELSIF v_texto ~ '^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}' THEN
      v_data := v_texto::timestamp(0);
    END IF;
  EXCEPTION WHEN others THEN
    v_data := NULL;
  END;
  INSERT INTO velko_mat.integracao_log
         (id_integracao_log, id_integracao_recurso, data_hora, identificador, chave, situacao,
          json_envio, json_retorno, mensagem_retorno, usuario, data_registro)
  VALUES (nextval('velko_mat.sq_integracao_log'), p_id_integracao_recurso, coalesce(v_data, LOCALTIMESTAMP(0)),
          p_identificador, p_chave, p_situacao, p_json_envio, p_json_retorno, p_mensagem_retorno,
          upper(session_user::text), LOCALTIMESTAMP(0));
END $$;

-- The station's list finds its terminal's weighings in any case. The index
-- also gives the planner the spread of that expression; without it the server
-- takes the filter for one row and evaluates UPPER on every weighing row.
CREATE INDEX ix_carcaca_pesagem_terminal_up ON velko_pec.carcaca_pesagem (UPPER(nome_terminal));
