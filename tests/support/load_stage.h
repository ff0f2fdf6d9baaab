#pragma once
// The stage of the screen kit's load tests: a screen's view in a window (the screen is shown until hide()),
// and the session read and the backend's answer, played by waits on the settable clock.
#include "kit/screen_state.h"
#include "support/await.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <memory>

namespace tavrin::test {

// The session read of the tests' store, and the backend's usual answer.
inline constexpr std::chrono::milliseconds kSessionRead{100};
inline constexpr std::chrono::milliseconds kAnswerDelay{200};

class LoadStage {
public:
    // Once the application exists.
    void build() { m_window = std::make_unique<QQuickWindow>(); }

    // A new screen with its view in the window.
    template <typename Screen>
    std::unique_ptr<Screen> open() {
        auto screen = std::make_unique<Screen>();
        m_view = std::make_unique<QQuickItem>();
        m_view->setParentItem(m_window->contentItem());
        screen->setView(m_view.get());
        return screen;
    }
    // The view out of the window: the screen is no longer shown.
    void hide() { m_view->setParentItem(nullptr); }
    // The view gone (the screen's model stays).
    void dropView() { m_view.reset(); }

    // Lets the session read end.
    static void sessionRead() {
        advanceClock(kSessionRead);
        settle();
    }
    static void answered(std::chrono::milliseconds delay = kAnswerDelay) {
        advanceClock(delay);
        settle();
    }

private:
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_view;
};

}  // namespace tavrin::test
