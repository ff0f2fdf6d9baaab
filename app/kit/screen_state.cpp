/*
 * Holds what a screen model tracks about its view, its start and its loading and busy flags.
 * Setters return early on an unchanged value, so a signal means a real change. m_viewSet remembers
 * that a view was given even after the QPointer has gone null, and the guard, noticeView and
 * isShown all rest on that difference.
 */
#include "kit/screen_state.h"

#include "kit/notice_host.h"
#include "platform/heap_trim.h"

namespace tavrin {

// A view already gone when the guard is taken leaves m_hadView false, so only the model's own life
// counts.
ScreenGuard::ScreenGuard(ScreenState* screen)
    : m_screen(screen), m_view(screen ? screen->m_view : nullptr), m_hadView(screen && screen->m_viewSet && screen->m_view) {}

ScreenGuard::operator bool() const { return m_screen && (!m_hadView || m_view); }

ScreenState::ScreenState(QObject* parent) : QObject(parent) {}

ScreenState::~ScreenState() = default;

void ScreenState::setView(QObject* view) {
    // A first setView(nullptr) gets past this test, as m_viewSet is still false; isShown then
    // turns false.
    if (m_viewSet && m_view == view) return;
    m_view = view;
    m_viewSet = true;
    Q_EMIT viewChanged();
}

QObject* ScreenState::noticeView() const { return m_viewSet ? m_view.data() : const_cast<ScreenState*>(this); }

bool ScreenState::isShown() const {
    if (!m_viewSet) return true;
    return m_view && NoticeHost::isShown(m_view);
}

void ScreenState::start() {
    if (m_started) return;
    // Set before onStart, so a start() made from inside it returns at once.
    m_started = true;
    onStart();
}

void ScreenState::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
    // What the load freed (its reply, the decoded rows) goes back to the system.
    if (!loading) handBackFreeHeapSoon();
}

void ScreenState::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

}  // namespace tavrin
