/*
 * Lays out the toolbar's children by looking for tag 0, 1, 2 and so on, up to the number of child
 * widgets less one, and placing each match after the last.
 */
#include "OrdenaBotoesToolBar.h"

#include <QWidget>

void OrdenaBotoesToolBar(QWidget *toolbar)
{
    if (!toolbar)
        return;
    QList<QWidget *> controles;
    for (QObject *o : toolbar->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            controles << w;
    int esquerda = 0;
    for (int tag = 0; tag < controles.size(); ++tag) {
        for (QWidget *w : std::as_const(controles)) {
            bool ok = false;
            // An untagged child converts to 0, so without the ok test it would be taken for tag 0.
            if (w->property("tag").toInt(&ok) != tag || !ok)
                continue;
            if (!w->isHidden()) {
                w->move(esquerda, w->y());
                esquerda += w->width();
            }
            break;
        }
    }
}
