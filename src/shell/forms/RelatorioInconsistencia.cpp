/*
 * Collects inconsistency rows from a query and paints them as a paged table. linhasDe turns the
 * rows into display text; renderRelatorio measures a row before drawing it and starts a new page
 * when the row would run into the footer. Pagina supplies the geometry, and the lambdas in
 * renderRelatorio share the painter, the running y and the page counter.
 */
#include "RelatorioInconsistencia.h"
#include "shell/FormatoData.h"

#include "DisplayFormat.h"
#include "db/Query.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <array>

namespace shell {

// An inactive query gives an empty list. The texts fill LinhaInconsistencia by position, so their
// order here must follow the order of its members.
std::vector<LinhaInconsistencia> RelatorioInconsistencia::linhasDe(db::Query &q)
{
    std::vector<LinhaInconsistencia> linhas;
    if (!q.isActive())
        return linhas;
    auto texto = [&q](int row, const char *field) {
        const int f = q.fieldIndex(QLatin1String(field));
        // A field the query does not have yields empty text, so the rest of the row still prints.
        if (f < 0)
            return QString();
        return formatValue(q.value(row, f), q.fieldDefs()[size_t(f)].type, QString());
    };
    for (int r = 0; r < q.recordCount(); ++r)
        linhas.push_back({texto(r, "CODIGO_EMPRESA"), texto(r, "ESPECIE"), texto(r, "DATA"), texto(r, "CHAVE"),
                          texto(r, "DOCUMENTO"), texto(r, "DESCRICAO_ERRO")});
    return linhas;
}

namespace {

// Column titles and their share of the printable width.
struct Coluna {
    const char *titulo;
    double largura;
};
// The shares add up to 1.00 (0.09 + 0.10 + 0.11 + 0.14 + 0.14 + 0.42), so changing one means
// adjusting another. Their order must match the valores array in renderRelatorio, which is paired
// with them by index.
const std::array<Coluna, 6> kColunas{{{"Empresa", 0.09},
                                      {"Espécie", 0.10},
                                      {"Data", 0.11},
                                      {"Chave", 0.14},
                                      {"Documento", 0.14},
                                      {"Descrição", 0.42}}};

class Pagina {
public:
    explicit Pagina(const QPagedPaintDevice *device)
    {
        // Device units per millimetre: at 300 dpi this is about 11.81, making the 10 mm margin 118
        // units and the 1.5 mm gap 17.
        const double mm = device->logicalDpiY() / 25.4;
        m_margem = int(10 * mm);
        m_area = QRect(m_margem, m_margem, device->width() - 2 * m_margem, device->height() - 2 * m_margem);
        m_espaco = int(1.5 * mm);
    }

    const QRect &area() const { return m_area; }
    int espaco() const { return m_espaco; }

    QFont fonte(double pontos, bool negrito = false) const
    {
        QFont f(QStringLiteral("Helvetica"));
        f.setPointSizeF(pontos);
        f.setBold(negrito);
        return f;
    }

    // x and width of column i.
    std::pair<int, int> coluna(size_t i) const
    {
        // The position is summed as a double and cut to int once, so rounding does not build up
        // across columns. The width gives up one gap to keep neighbours apart: in an area 1000
        // wide starting at 100 with a gap of 17, column 2 starts at 290 and is 110 - 17 = 93 wide.
        double x = m_area.left();
        for (size_t k = 0; k < i; ++k)
            x += kColunas[k].largura * m_area.width();
        return {int(x), int(kColunas[i].largura * m_area.width()) - m_espaco};
    }

private:
    int m_margem = 0;
    QRect m_area;
    int m_espaco = 0;
};

} // namespace

int renderRelatorio(QPagedPaintDevice *device, const RelatorioInconsistencia &rel)
{
    QPainter p(device);
    // A painter that could not start on the device counts as zero pages.
    if (!p.isActive())
        return 0;
    const Pagina pg(device);
    const QRect &area = pg.area();
    const int espaco = pg.espaco();
    const QFont titulo = pg.fonte(14, true);
    const QFont cabecalho = pg.fonte(9, true);
    const QFont normal = pg.fonte(8);

    p.setFont(normal);
    const int alturaRodape = p.fontMetrics().height() + 2 * espaco;
    // The lowest y a row may reach; it leaves one gap above the footer's line and another between
    // that line and the text.
    const int limite = area.bottom() - alturaRodape;
    const int flagsDetalhe = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

    int pagina = 0;
    int y = 0;
    int inicioDetalhe = 0;

    // Leaves the painter on the normal font and does not touch y, so it can run in the middle of
    // laying out a page.
    auto rodape = [&] {
        p.setFont(normal);
        const int h = p.fontMetrics().height();
        const int topo = area.bottom() - h;
        p.drawLine(area.left(), topo - espaco, area.right(), topo - espaco);
        const QRect faixa(area.left(), topo, area.width(), h);
        p.drawText(faixa, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velko - Sistemas Corporativos - RB"));
        p.drawText(faixa, Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("Emissão: ") + rel.emissao.toString(shell::kFormatoDataCurta));
        p.drawText(faixa, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Pag.: ") + QString::number(pagina));
    };

    // Draws the fixed parts of a page and leaves y at the first detail position, also kept in
    // inicioDetalhe. It does not call newPage itself, since the first page already exists once the
    // painter has started. The counter is raised before the footer prints it.
    auto cabecalhoPagina = [&] {
        ++pagina;
        y = area.top();
        p.setFont(titulo);
        const int ht = p.fontMetrics().height();
        p.drawText(QRect(area.left(), y, area.width(), ht), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("Relação Inconsistências Contabilização"));
        y += ht + espaco;
        p.setFont(cabecalho);
        const int hc = p.fontMetrics().height();
        p.drawText(QRect(area.left(), y, area.width(), hc), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Empresa: ") + rel.empresa);
        y += hc;
        p.drawText(QRect(area.left(), y, area.width(), hc), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Período: ") + rel.periodo);
        y += hc + espaco;
        p.drawLine(area.left(), y, area.right(), y);
        y += espaco;
        for (size_t i = 0; i < kColunas.size(); ++i) {
            const auto [x, w] = pg.coluna(i);
            p.drawText(QRect(x, y, w, hc), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kColunas[i].titulo));
        }
        y += hc + espaco;
        p.drawLine(area.left(), y, area.right(), y);
        y += espaco;
        inicioDetalhe = y;
        rodape();
    };

    // Drawn before the loop, so a report without rows still has one page with headers and footer.
    cabecalhoPagina();
    p.setFont(normal);
    for (const LinhaInconsistencia &l : rel.linhas) {
        const std::array<const QString *, 6> valores{&l.empresa, &l.especie, &l.data, &l.chave, &l.documento,
                                                     &l.descricaoErro};
        p.setFont(normal);
        int altura = p.fontMetrics().height();
        for (size_t i = 0; i < valores.size(); ++i) {
            const auto [x, w] = pg.coluna(i);
            // The row becomes as tall as its tallest wrapped cell. Measuring uses the same widths,
            // font and flags as the drawing below; if they differed, text could overlap the next
            // row. The height of 1 << 20 just leaves ample room for wrapping.
            altura = qMax(altura, p.boundingRect(QRect(x, 0, w, 1 << 20), flagsDetalhe, *valores[i]).height());
        }
        // A line that does not fit goes to the next page (unless the page is still empty).
        if (y + altura > limite && y > inicioDetalhe) {
            device->newPage();
            cabecalhoPagina();
            p.setFont(normal);
        }
        for (size_t i = 0; i < valores.size(); ++i) {
            const auto [x, w] = pg.coluna(i);
            p.drawText(QRect(x, y, w, altura), flagsDetalhe, *valores[i]);
        }
        y += altura + espaco;
    }
    p.end();
    return pagina;
}

} // namespace shell
