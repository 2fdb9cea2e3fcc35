#pragma once

class QWidget;

// Packs the toolbar's children from the left in the order of their "tag"
// property; hidden ones leave no gap.
void OrdenaBotoesToolBar(QWidget *toolbar);
