#pragma once

class QWidget;

namespace shell {

// How the form frames tell controls apart for the Enter key and the read-only
// mode. A data-aware grid is a QTableView bound to a DatasetModel (an editing
// grid); the grid pack's grid is a DatasetGrid; a memo is a multi-line text
// edit (QPlainTextEdit or QTextEdit).
bool isMemo(const QWidget *w);
bool isDataAwareGrid(const QWidget *w);
bool isPackGrid(const QWidget *w);
// A cell editor open inside an item view.
bool isInsideItemView(const QWidget *w);

} // namespace shell
