/*
 * Turns push, pop and clear into signals for the view that holds the pages. The only state here is
 * whether that view is shown and the depth it last reported. The view must call setHostShown(true)
 * before a push is accepted, and depth changes only when it reports back, not when a signal is
 * sent.
 */
#include "routing/page_stack.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace tavrin {

PageStack& PageStack::instance() {
    static PageStack* stack = new PageStack();
    return *stack;
}

PageStack* PageStack::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine could delete the instance that C++ callers share.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QUrl PageStack::modulePage(const QString& relativePath) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/") + relativePath);
}

bool PageStack::push(const QVariant& page, const QVariantMap& properties) {
    if (!m_hostShown) {
        qWarning("PageStack: no page stack is shown; the page is not pushed");
        return false;
    }
    if (auto* component = qvariant_cast<QQmlComponent*>(page)) {
        Q_EMIT pushRequested(QVariant::fromValue(component), properties);
        return true;
    }
    QUrl url;
    // The types are compared exactly, so a number or a null component leaves the URL empty and is
    // refused below.
    if (page.metaType() == QMetaType::fromType<QUrl>())
        url = page.toUrl();
    else if (page.metaType() == QMetaType::fromType<QString>())
        url = QUrl(page.toString());
    // A bare "StudentDetail.qml" has no scheme and is refused; callers resolve it first.
    if (!url.isValid() || url.scheme() != QLatin1String("qrc") || url.path().isEmpty()) {
        qWarning("PageStack: refused page %s (only a Component or a qrc: URL of the app)",
                 qPrintable(page.toString()));
        return false;
    }
    Q_EMIT pushRequested(QVariant::fromValue(url), properties);
    return true;
}

bool PageStack::pop() {
    if (m_depth <= 0) return false;
    Q_EMIT popRequested();
    return true;
}

void PageStack::clear() {
    if (m_depth > 0) Q_EMIT clearRequested();
}

void PageStack::setHostShown(bool shown) {
    m_hostShown = shown;
    // A hidden view has no pushed pages, so pop() then returns false.
    if (!shown) setHostDepth(0);
}

void PageStack::setHostDepth(int pushedPages) {
    pushedPages = std::max(0, pushedPages);
    if (pushedPages == m_depth) return;
    m_depth = pushedPages;
    Q_EMIT depthChanged();
}

}  // namespace tavrin
