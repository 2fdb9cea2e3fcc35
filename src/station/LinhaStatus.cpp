/*
 * Paints a label's text itself on a fixed number of lines, ending in an ellipsis when it does not
 * fit. The height is computed from the font, at construction and again on a font change, and the
 * size hints report it with zero width. A long message therefore does not push the surrounding
 * layout wider.
 */
#include "LinhaStatus.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace station {

namespace {
constexpr int margem = 4;
}

LinhaStatus::LinhaStatus(int linhas, QWidget *parent) : QLabel(parent), m_linhas(std::max(1, linhas))
{
    // Its width comes from the layout alone; its height from the font.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ajustaAltura();
}

QSize LinhaStatus::sizeHint() const
{
    return {0, height()};
}

QSize LinhaStatus::minimumSizeHint() const
{
    return {0, height()};
}

void LinhaStatus::ajustaAltura()
{
    // With two lines and a line spacing of 20 this gives 2 * 20 + 2 * 4 = 48 pixels.
    setFixedHeight(fontMetrics().lineSpacing() * m_linhas + 2 * margem);
}

void LinhaStatus::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ajustaAltura();
}

void LinhaStatus::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (autoFillBackground())
        p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect area = rect().adjusted(margem, margem, -margem, -margem);
    if (area.width() <= 0)
        return;
    const QFontMetrics fm = fontMetrics();
    QTextLayout layout(text(), font());
    layout.beginLayout();
    int y = area.top();
    // The layout only finds the line breaks; the painter draws each piece. A text that ends early
    // yields an invalid line, which stops the loop.
    for (int n = 0; n < m_linhas; ++n) {
        QTextLine linha = layout.createLine();
        if (!linha.isValid())
            break;
        linha.setLineWidth(area.width());
        if (n == m_linhas - 1) {
            // The last line takes the rest of the text, cut to the width.
            const QString resto = text().mid(linha.textStart());
            // drawText takes the baseline, hence the ascent added to the line's top.
            p.drawText(QPoint(area.left(), y + fm.ascent()), fm.elidedText(resto, Qt::ElideRight, area.width()));
            break;
        }
        p.drawText(QPoint(area.left(), y + fm.ascent()), text().mid(linha.textStart(), linha.textLength()));
        y += fm.lineSpacing();
    }
    layout.endLayout();
}

} // namespace station
