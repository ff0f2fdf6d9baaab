#pragma once
// The base of every screen model. It holds:
//  - the view it serves (the page item; notices asked by the model belong to it), and whether the model is
//    still alive after a wait (alive());
//  - start-once: the view declares the model, and when QML has completed it the model starts (onStart);
//    tests call start() themselves;
//  - the loading and busy flags with their signals;
//  - the request token of "latest answer wins": take a number before a wait (newRequest), and after it only
//    the newest request may change what is shown (isLatest); an older answer may still save its own copy.
//
// A coroutine of a screen model takes its guard before its first wait and checks it after every wait:
//
//     auto guard = alive();
//     auto asking = ApiClient::instance().rpc(...);
//     const Json reply = co_await std::move(asking);
//     if (!guard) co_return;  // closed meanwhile: nothing changes
//
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class ScreenState;

// Taken before a wait; false after it when the screen (or the view it was bound to) is gone.
class ScreenGuard {
public:
    explicit ScreenGuard(ScreenState* screen);
    explicit operator bool() const;

private:
    QPointer<ScreenState> m_screen;
    QPointer<QObject> m_view;
    bool m_hadView = false;
};

// Numbers requests of one kind; only the newest may show its answer.
class RequestToken {
public:
    quint64 next() { return ++m_latest; }
    bool isLatest(quint64 request) const { return request == m_latest; }
    // Makes every request under way stale (e.g. when the screen's subject changes).
    void invalidate() { ++m_latest; }

private:
    quint64 m_latest = 0;
};

class ScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    // The view the notices belong to (the page); while unset, the model itself.
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ScreenState(QObject* parent = nullptr);
    ~ScreenState() override;

    QObject* view() const { return m_view; }
    void setView(QObject* view);
    // What notices are asked for: the view once one was set (even when it is gone: the notice is dropped),
    // else the model itself.
    QObject* noticeView() const;
    // The screen is still shown: the model exists, and its view (when one was set) is still part of a window.
    bool isShown() const;

    // Starts the screen once; later calls do nothing.
    Q_INVOKABLE void start();
    bool started() const { return m_started; }

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }

    ScreenGuard alive() { return ScreenGuard(this); }

    // The screen's request token ("latest answer wins").
    quint64 newRequest() { return m_requests.next(); }
    bool isLatest(quint64 request) const { return m_requests.isLatest(request); }

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void viewChanged();
    void loadingChanged();
    void busyChanged();

protected:
    // The screen's own start (runs once).
    virtual void onStart() {}
    void setLoading(bool loading);
    void setBusy(bool busy);
    bool hasView() const { return m_viewSet; }

private:
    friend class ScreenGuard;
    QPointer<QObject> m_view;
    bool m_viewSet = false;
    bool m_started = false;
    bool m_loading = false;
    bool m_busy = false;
    RequestToken m_requests;
};

}  // namespace tavrin
