#pragma once
// The pages pushed over a route's page: a tile's screen opened over a role's shell, a detail over a list.
// They go on the app's one page stack (the router's StackView in TavrinApp.qml), above the route's page,
// which stays alive underneath with its tab and its state. The back arrow of the pushed page's title bar
// (TavAppBar), the Escape key, the keyboard's Back key and the mouse's back button pop the top page; a
// change of route clears every pushed page.
//
// From QML:
//     PageStack.push(Qt.resolvedUrl("StudentDetail.qml"), { studentId: id })
//     PageStack.push(detailComponent, { studentId: id })      // a Component of the calling file
//     PageStack.pop()
//
// From a C++ screen model: call the singleton, after the model's own checks (the view still shown, the
// answer still the newest), with a page of the app's module:
//     PageStack::instance().push(PageStack::modulePage(u"screens/parent/ParentChildScreen.qml"_s),
//                                {{u"childId"_s, childId}});
// Tests of a model watch `pushRequested` with a QSignalSpy; no view is needed.
//
// A page is a QQmlComponent or the URL of a QML file compiled into the app (qrc:); anything else (a file
// on disk, a remote address, an empty URL) is refused, so no QML from outside the app is ever loaded.
// The stack only asks; TavrinApp.qml does the pushing and popping and reports the depth back.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class PageStack : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The number of pages pushed over the route's page (0: the route's page is on top).
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    static PageStack& instance();
    static PageStack* create(QQmlEngine*, QJSEngine*);

    // The URL of a QML file of the app's module by its path below app/ ("screens/shared/ProfileScreen.qml").
    static QUrl modulePage(const QString& relativePath);

    // Asks for `page` (a QQmlComponent, a QUrl or a URL text) with its initial properties to be pushed.
    // Returns false, with a warning, when the page is refused (see above) or no page stack is shown.
    Q_INVOKABLE bool push(const QVariant& page, const QVariantMap& properties = {});
    // Asks for the top pushed page to be popped; false when nothing is pushed.
    Q_INVOKABLE bool pop();
    // Asks for every pushed page to be popped.
    Q_INVOKABLE void clear();

    int depth() const { return m_depth; }

    // The page stack's view (TavrinApp.qml) only: whether it is shown, and its pushed depth after a change.
    Q_INVOKABLE void setHostShown(bool shown);
    Q_INVOKABLE void setHostDepth(int pushedPages);

Q_SIGNALS:
    void depthChanged();
    // To the view: push `page` (a QQmlComponent* or a qrc QUrl) with `properties`; pop the top page; pop all.
    void pushRequested(const QVariant& page, const QVariantMap& properties);
    void popRequested();
    void clearRequested();

private:
    PageStack() = default;
    int m_depth = 0;
    bool m_hostShown = false;
};

}  // namespace tavrin
