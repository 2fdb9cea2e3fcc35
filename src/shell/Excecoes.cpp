/*
 * Keeps one replaceable handler and one fallback presenter and routes exceptions through them: the
 * handler first, then the presenter, then qCritical().
 */
#include "Excecoes.h"

#include <QtGlobal>

namespace shell {

namespace {
ExceptionHandler &current()
{
    // Created at first use, so a setter that runs during another file's static initialisation
    // finds it ready.
    static ExceptionHandler h;
    return h;
}

FallbackPresenter &fallback()
{
    static FallbackPresenter p;
    return p;
}

void present(const QString &text)
{
    if (fallback())
        fallback()(text);
    else
        qCritical("%s", qUtf8Printable(text));
}
} // namespace

void setExceptionHandler(ExceptionHandler handler)
{
    current() = std::move(handler);
}

bool hasExceptionHandler()
{
    return bool(current());
}

void setFallbackPresenter(FallbackPresenter presenter)
{
    fallback() = std::move(presenter);
}

void handleException(const std::exception &e)
{
    if (current()) {
        try {
            current()(e);
            return;
        } catch (const std::exception &inner) {
            // The handler itself failed: fall through and show both texts.
            present(QString::fromUtf8(e.what()) + QStringLiteral("\n\n") + QString::fromUtf8(inner.what()));
            return;
        } catch (...) {
        }
    }
    // Also reached when the handler threw something that is not a std::exception, which has no
    // text to add.
    present(QString::fromUtf8(e.what()));
}

} // namespace shell
