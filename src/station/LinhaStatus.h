#pragma once

#include <QLabel>

namespace station {

// The station's status line: a fixed place of `linhas` lines whatever the
// text. A long text wraps and its last line is cut with an ellipsis, so it
// never widens or heightens the layout around it; text() keeps it whole.
class LinhaStatus : public QLabel {
    Q_OBJECT
public:
    explicit LinhaStatus(int linhas, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ajustaAltura();
    int m_linhas;
};

} // namespace station
