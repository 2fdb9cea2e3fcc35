#include "Idioma.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>
#include <memory>

namespace shell {

namespace {

int g_language = 1;

std::unique_ptr<QTranslator> &installed()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}

} // namespace

void setLanguage(int idx)
{
    if (idx < 1 || idx > 3)
        idx = 1;
    auto *app = QCoreApplication::instance();
    if (installed()) {
        if (app)
            QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    if (idx != 1) {
        auto t = std::make_unique<QTranslator>();
        const QString file = idx == 2 ? QStringLiteral(":/i18n/pesagemdif_es.qm") : QStringLiteral(":/i18n/pesagemdif_en.qm");
        if (t->load(file)) {
            if (app)
                QCoreApplication::installTranslator(t.get());
            installed() = std::move(t);
        } else {
            qWarning("Translation %s not found; texts stay in Portuguese", qPrintable(file));
        }
    }
    g_language = idx;
    // The change reaches the forms as posted events; deliver them now so the
    // caller sees every form in the new language (the application first, which
    // then posts the event to every window).
    if (app) {
        QCoreApplication::sendPostedEvents(app, QEvent::LanguageChange);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
}

int language()
{
    return g_language;
}

} // namespace shell
