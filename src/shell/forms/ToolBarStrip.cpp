/*
 * Builds the strip at the top of a form and places the controls on its toolbar. buildToolBarStrip
 * creates the panels, layOutBelowStrip puts the strip above the form's client area, and the two
 * add functions append buttons and separators. Only the panels are in layouts; the toolbar's
 * controls get their position and tag from placeLast, which works both out from the children
 * already there.
 */
#include "ToolBarStrip.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 26;

// Puts a new control after the visible ones and gives it the next tag.
void placeLast(QWidget *toolBar, QWidget *control)
{
    int left = 0;
    int tag = 0;
    for (QObject *o : toolBar->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // The new control is already a child of the toolbar, so it is left out of its own count.
        if (!w || w == control)
            continue;
        // Hidden controls keep their tag but take no room. isHidden() is used because isVisible()
        // would be false for all of them while the form itself is not yet shown.
        ++tag;
        if (!w->isHidden())
            left = qMax(left, w->x() + w->width());
    }
    // With the 1-pixel separator at 0 (tag 0), the first button gets tag 1 at x = 1 and the second
    // tag 2 at x = 71.
    control->setProperty("tag", tag);
    control->move(left, 0);
}

} // namespace

QWidget *layOutBelowStrip(QWidget *form, QFrame *panelToolBar)
{
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panelToolBar);
    auto *client = new QWidget(form);
    client->setObjectName(QStringLiteral("Panel_Client"));
    layout->addWidget(client, 1);
    // The toolbar places its buttons by hand and asks for no width: start from
    // a usable size until the derived form sets its own.
    form->resize(600, 400);
    return client;
}

ToolBarStrip buildToolBarStrip(QWidget *form)
{
    ToolBarStrip s;
    s.Panel_ToolBar = new QFrame(form);
    s.Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    s.Panel_ToolBar->setFixedHeight(37);
    // Without this the child panel would not paint its own background, and the white set below
    // would not show.
    s.Panel_ToolBar->setAutoFillBackground(true);
    QPalette pal = s.Panel_ToolBar->palette();
    pal.setColor(QPalette::Window, Qt::white);
    s.Panel_ToolBar->setPalette(pal);

    auto *layout = new QVBoxLayout(s.Panel_ToolBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    s.Panel_TopToolBar = new QWidget(s.Panel_ToolBar);
    s.Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    s.Panel_TopToolBar->setFixedHeight(5);
    layout->addWidget(s.Panel_TopToolBar);

    s.ToolBar1 = new QWidget(s.Panel_ToolBar);
    s.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    s.ToolBar1->setFixedHeight(kButtonHeight);
    layout->addWidget(s.ToolBar1);

    auto *sep = new QFrame(s.ToolBar1);
    sep->setObjectName(QStringLiteral("Panel_Separator_1"));
    sep->setFixedSize(1, kButtonHeight);
    placeLast(s.ToolBar1, sep);
    s.Panel_Separator_1 = sep;

    // The two fixed rows take 5 + 26 = 31 of the 37 pixels; the stretch pushes the line to the
    // bottom of the remaining 6.
    layout->addStretch(1);
    s.Bevel_Panel = new QFrame(s.Panel_ToolBar);
    s.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    s.Bevel_Panel->setFrameShape(QFrame::HLine);
    s.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(s.Bevel_Panel);
    return s;
}

QToolButton *addToolButton(QWidget *toolBar, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(toolBar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // A click leaves the focus in the field being edited, so that field gets no focus-out event
    // from it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(kButtonWidth, kButtonHeight);
    placeLast(toolBar, b);
    return b;
}

QFrame *addToolSeparator(QWidget *toolBar, const QString &name)
{
    auto *f = new QFrame(toolBar);
    f->setObjectName(name);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedSize(8, kButtonHeight);
    placeLast(toolBar, f);
    return f;
}

} // namespace shell
