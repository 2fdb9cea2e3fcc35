#include "Idioma.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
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

// Qt's own texts (standard buttons, dialogs) in the same language, from Qt's
// translations as installed with it.
std::unique_ptr<QTranslator> &installedQt()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}

void loadQt(int idx, QCoreApplication *app)
{
    if (installedQt()) {
        if (app)
            QCoreApplication::removeTranslator(installedQt().get());
        installedQt().reset();
    }
    const QString name = idx == 2 ? QStringLiteral("qtbase_es")
                         : idx == 3 ? QStringLiteral("qtbase_en")
                                    : QStringLiteral("qtbase_pt_BR");
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto t = std::make_unique<QTranslator>();
    if (!t->load(name, dir)) {
        qWarning("Qt's translation %s not found in %s; its standard buttons stay in English", qPrintable(name),
                 qPrintable(dir));
        return;
    }
    if (app)
        QCoreApplication::installTranslator(t.get());
    installedQt() = std::move(t);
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
    loadQt(idx, app);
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
