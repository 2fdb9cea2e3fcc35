-- Triggers of the suite on SQLite; the routines they call are registered on
-- each connection (SqliteRoutines.cpp).
CREATE TRIGGER velko_pcp.trg_lote_entrada_cancelado AFTER DELETE ON velko_pcp.lote_entrada
WHEN coalesce(velko_pcp_pkg_lote_entrada_get_cancelando_impressao(), 0) = 1
BEGIN
  INSERT INTO velko_pcp.lote_entrada_cancelado (id_lote_entrada, numero_caixa, motivo, data_cancelamento, usuario)
  VALUES (old.id_lote_entrada, old.numero_caixa, velko_pcp_pkg_lote_entrada_get_motivo_nao_impressao(),
          datetime('now', 'localtime'), suite_user());
END;
